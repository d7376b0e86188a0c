#!/usr/bin/env bash
# The Linux benchmark (bench/linux.py): the native program beside the engine's
# MiniBrowser on the end-to-end rig (tests/linux): start to the first page
# loaded, Enter to the results page loaded, and memory after loading, as
# medians over several rounds, with the ratios and their spread (bench/spread.py).
#
#   bench/linux.sh [rounds]   (default 15; needs root, like tests/linux/run.sh)
# BUILD_DIR names the Linux build tree (default build/linux); it is configured
# and built as needed.
set -euo pipefail

root=$(cd -- "$(dirname -- "$0")/.." && pwd)
build=$(realpath -m -- "${BUILD_DIR:-$root/build/linux}")
rounds=${1:-15}
[[ $rounds =~ ^[1-9][0-9]*$ ]] || { echo "usage: $0 [rounds]" >&2; exit 2; }
[[ $(id -u) == 0 ]] || { echo "bench/linux.sh: needs root for the mount namespace (unshare --mount)" >&2; exit 2; }

if [[ ! -f $build/CMakeCache.txt ]]; then
  cmake --preset linux -S "$root" -B "$build" >/dev/null
fi
cmake --build "$build" -j2 --target quorvan3 >/dev/null

# A runtime folder of the run's own: the accessibility bus's launcher puts its
# socket there (without one, at a fixed place in ~/.cache, where a session
# running beside this one would take it over or remove it).
runtime=$(mktemp -d "${TMPDIR:-/tmp}/quorvan-bench-runtime.XXXXXX")
trap 'rm -rf -- "$runtime"' EXIT
# The targets compare both programs with the engine's sandbox on: the
# program's web process always runs in it, MiniBrowser's only when asked.
export WEBKIT_FORCE_SANDBOX=${WEBKIT_FORCE_SANDBOX:-1}
status=0
XDG_RUNTIME_DIR=$runtime QUORVAN_LINUX_EXE=$build/quorvan3 dbus-run-session -- env PYTHONUNBUFFERED=1 \
  /usr/bin/python3 "$root/bench/linux.py" "$rounds" 2> >(grep -v -e '^dbus-daemon\[' -e '^SpiRegistry daemon' >&2) ||
  status=$?
exit "$status"
