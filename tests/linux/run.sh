#!/usr/bin/env bash
# The Linux program's end-to-end suite (test_linux.py) on its own rig: a
# virtual display, a D-Bus session with the accessibility bus, the HTTPS test
# sites behind a proxy, and the program in a mount namespace of its own where
# the run's test authority is trusted. Needs root (the mount namespace).
#
#   tests/linux/run.sh [unittest arguments, e.g. test_linux.Keys]
# QUORVAN_LINUX_EXE names the program (default build/linux/quorvan3);
# QUORVAN_KEEP_RIG=1 keeps the run's folder (logs, homes) for a look after.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
[[ $(id -u) == 0 ]] || { echo "tests/linux/run.sh: needs root for the mount namespace (unshare --mount)" >&2; exit 2; }
for tool in Xvfb xdotool dbus-run-session openssl node unshare; do
  command -v "$tool" >/dev/null || { echo "tests/linux/run.sh: $tool is missing (tools/install-deps.sh)" >&2; exit 2; }
done
/usr/bin/python3 -c 'import pyatspi' || { echo "tests/linux/run.sh: python3-pyatspi is missing" >&2; exit 2; }

cd "$here"
(($#)) || set -- test_linux
# Debian's python, which has pyatspi; unbuffered, so a failing run shows its last lines.
# A runtime folder of the run's own: the accessibility bus's launcher puts its
# socket there (without one, at a fixed place in ~/.cache, where a session
# running beside this one would take it over or remove it).
runtime=$(mktemp -d "${TMPDIR:-/tmp}/quorvan-linux-runtime.XXXXXX")
trap 'rm -rf -- "$runtime"' EXIT
status=0
XDG_RUNTIME_DIR=$runtime dbus-run-session -- env PYTHONUNBUFFERED=1 \
  /usr/bin/python3 -W ignore::DeprecationWarning -m unittest -v "$@" \
  2> >(grep -v -e '^dbus-daemon\[' -e '^SpiRegistry daemon' >&2) || status=$?
exit "$status"
