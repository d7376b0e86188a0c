#!/usr/bin/env bash
# Builds Quorvan3.exe and starts it under Wine with the stand-in browser
# runtime beside it, in its chromium mode: the page area shows real pages,
# rendered by Debian's headless Chromium behind the bridge (tests/live/).
#
#   tools/run.sh [--offline] [SCREENSHOT.png]
#
# With internet the pages are the engines' own; with --offline, or when the
# engines cannot be reached, every host name leads to the local test sites.
# On a display it runs until you close the window; without one it runs on a
# virtual display, waits until the first page is painted in the window, saves
# a screenshot to SCREENSHOT.png (default quorvan-screenshot.png) and ends the
# program.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

offline=0
if [[ ${1:-} == --offline ]]; then
  offline=1
  shift
fi
screenshot=$(realpath -m -- "${1:-quorvan-screenshot.png}")
cd "$root"

bash tools/install-deps.sh
cmake --preset windows >/dev/null
cmake --build --preset windows --target Quorvan3 standin_runtime

if ((!offline)) && ! timeout 5 bash -c 'exec 3<>/dev/tcp/www.google.com/443' 2>/dev/null; then
  echo "run: the engines cannot be reached from here; showing the local test sites instead (--offline)" >&2
  offline=1
fi
bridge=(tests/live/with-bridge.sh)
((offline)) && bridge+=(--offline)

# A folder of its own, like a user's: the program and the loader beside it.
stage=build/windows/run
mkdir -p "$stage"
cp build/windows/Quorvan3.exe "$stage/"
cp build/windows/standin/WebView2Loader.dll "$stage/"

export QUORVAN_BUILD_DIR=$root/build/windows
export QUORVAN_STANDIN_MODE=chromium
if [[ -n ${DISPLAY:-} ]]; then
  QUORVAN_TIMEOUT=${QUORVAN_TIMEOUT:-0} exec "${bridge[@]}" tools/wine-run.sh "$stage/Quorvan3.exe"
fi
# The screenshot waits for the title that start-up leaves once the first page
# has loaded, and for the stand-in's journal to tell that a picture of the
# page has reached the window.
journal=$stage/journal.txt
rm -f -- "$journal"
QUORVAN_STANDIN_JOURNAL="Z:${root//\//\\}\\${stage//\//\\}\\journal.txt" \
  QUORVAN_SCREENSHOT=$screenshot QUORVAN_SCREENSHOT_TITLE='^Quorvan v3 - Multi-Engine Search$' \
  QUORVAN_SCREENSHOT_AFTER="$root/$journal:event picture " \
  QUORVAN_TIMEOUT=${QUORVAN_TIMEOUT:-120} exec "${bridge[@]}" tools/wine-run.sh "$stage/Quorvan3.exe"
