#!/usr/bin/env bash
# The live benchmark: Quorvan3.exe under Wine with the stand-in runtime in
# chromium mode and the test sites, timing a search from Enter to the results
# page's load event against the bridge's Chromium loading the same address
# directly (target: a ratio of the medians of at most 1.10, which shows the
# program adds nothing noticeable), and a tab click to that engine's page loaded.
#
#   bench/live.sh [runs]   (default 9)
# BUILD_DIR names the Windows build tree (default build/windows); it is
# configured and built as needed.
set -euo pipefail

root=$(cd -- "$(dirname -- "$0")/.." && pwd)
build=$(realpath -m -- "${BUILD_DIR:-$root/build/windows}")
runs=${1:-9}
[[ $runs =~ ^[1-9][0-9]*$ ]] || { echo "usage: $0 [runs]" >&2; exit 2; }

if [[ ! -f $build/CMakeCache.txt ]]; then
  cmake --preset windows -S "$root" -B "$build" >/dev/null
fi
cmake --build "$build" -j2 --target Quorvan3 standin_runtime bench_live >/dev/null

QUORVAN_EXE=$build/Quorvan3.exe QUORVAN_STANDIN_DLL=$build/standin/WebView2Loader.dll QUORVAN_BUILD_DIR=$build \
  "$root/tests/live/with-bridge.sh" --offline "$root/tools/wine-run.sh" "$build/bench/bench_live.exe" "$runs"
