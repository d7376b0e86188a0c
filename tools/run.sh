#!/usr/bin/env bash
# Builds Quorvan3.exe and starts it under Wine with the stand-in browser
# runtime beside it. On a display it runs until you close the window; without
# one it runs on a virtual display, waits for the main window, saves a
# screenshot to the file named by the first argument (default
# quorvan-screenshot.png) and ends the program.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
screenshot=$(realpath -m -- "${1:-quorvan-screenshot.png}")
cd "$root"

bash tools/install-deps.sh
cmake --preset windows >/dev/null
cmake --build --preset windows --target Quorvan3 standin_runtime

# A folder of its own, like a user's: the program and the loader beside it.
stage=build/windows/run
mkdir -p "$stage"
cp build/windows/Quorvan3.exe "$stage/"
cp build/windows/standin/WebView2Loader.dll "$stage/"

export QUORVAN_BUILD_DIR=$root/build/windows
if [[ -n ${DISPLAY:-} ]]; then
  QUORVAN_TIMEOUT=${QUORVAN_TIMEOUT:-0} exec tools/wine-run.sh "$stage/Quorvan3.exe"
fi
# The stand-in's page area shows the address the browser was sent to; the
# screenshot waits for the title that start-up sets once the browser is ready.
QUORVAN_SCREENSHOT=$screenshot QUORVAN_SCREENSHOT_TITLE='^Quorvan v3 - Multi-Engine Search$' \
  QUORVAN_TIMEOUT=${QUORVAN_TIMEOUT:-120} exec tools/wine-run.sh "$stage/Quorvan3.exe"
