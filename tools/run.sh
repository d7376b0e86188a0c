#!/usr/bin/env bash
# Builds Quorvan v3 and starts it.
#
#   tools/run.sh [--offline] [SCREENSHOT.png]            the native Linux program (GTK 3, WebKitGTK)
#   tools/run.sh --windows [--offline] [SCREENSHOT.png]  Quorvan3.exe under Wine
#
# The Linux program, build/linux/quorvan3, shows the engines' real pages; with
# --offline (also when the engines cannot be reached) it runs against the
# local test sites under the engines' names, through tests/linux/with-sites.sh
# (the end-to-end rig's sites, proxy and test authority; needs root). Its data goes to the usual
# ~/.local/state/Belmoth/Quorvan3 (or $XDG_STATE_HOME/Belmoth/Quorvan3).
#
# The Windows program runs with the stand-in browser runtime beside it, in its
# chromium mode: the page area shows real pages, rendered by Debian's headless
# Chromium behind the bridge (tests/live/). With internet the pages are the
# engines' own; with --offline, or when the engines cannot be reached, every
# host name leads to the local test sites.
#
# On a display either program runs until you close its window; without one it
# runs on a virtual display, waits until the first page has loaded (the
# Windows program: until it is painted in the window), saves a screenshot to
# SCREENSHOT.png (default quorvan-screenshot.png) and ends the program.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

windows=0
if [[ ${1:-} == --windows ]]; then
  windows=1
  shift
fi
offline=0
if [[ ${1:-} == --offline ]]; then
  offline=1
  shift
fi
screenshot=$(realpath -m -- "${1:-quorvan-screenshot.png}")
cd "$root"

run_windows() {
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
}

# The native program. Without a display: Xvfb, the program with a data folder
# of the run's own, a wait for its first completed load in its log (the load
# of a page that cannot be reached completes too, with the engine's error
# page), a screenshot of the screen, and the program ended.
run_linux() {
  cmake --preset linux >/dev/null
  cmake --build --preset linux --target quorvan3
  local program=(build/linux/quorvan3)
  if ((!offline)) && ! timeout 5 bash -c 'exec 3<>/dev/tcp/www.google.com/443' 2>/dev/null; then
    echo "run: the engines cannot be reached from here; showing the local test sites instead (--offline)" >&2
    offline=1
  fi
  if ((offline)); then
    if [[ $(id -u) != 0 ]]; then
      echo "run: --offline (the local test sites) needs root: the program runs in a mount namespace of its own" \
           "where only it trusts the sites' test authority; run this as root" >&2
      exit 2
    fi
    program=(tests/linux/with-sites.sh "${program[@]}")
  fi
  if [[ -n ${DISPLAY:-} ]]; then
    exec "${program[@]}"
  fi

  local display status=0
  # Global, for the trap that ends them once the function has returned.
  work=$(mktemp -d)
  display=:$((90 + RANDOM % 100))
  Xvfb "$display" -screen 0 1280x900x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  xvfb=$!
  trap 'kill "${pid:-}" "$xvfb" 2>/dev/null; rm -rf -- "$work"' EXIT
  local deadline=$((SECONDS + 30))
  until DISPLAY=$display xdpyinfo >/dev/null 2>&1; do
    ((SECONDS < deadline)) || { echo "run: the virtual display did not start" >&2; exit 1; }
    sleep 0.1
  done
  DISPLAY=$display XDG_STATE_HOME=$work/state XDG_CACHE_HOME=$work/cache XDG_DATA_HOME=$work/data \
    "${program[@]}" &
  pid=$!
  local log=$work/state/Belmoth/Quorvan3/quorvan.log
  deadline=$((SECONDS + ${QUORVAN_TIMEOUT:-120}))
  until grep -q "  navigation completed"$'\r' "$log" 2>/dev/null; do
    if ((SECONDS >= deadline)) || ! kill -0 "$pid" 2>/dev/null; then
      echo "run: no page loaded" >&2
      [[ -f $log ]] && cat "$log" >&2
      exit 1
    fi
    sleep 0.2
  done
  # The page's first frame comes some time after its load: until it is there,
  # the page area below the tab strip is one colour. On this screen the window
  # (1200 by 800 at 40, 50) has its page area from about y 160 down.
  deadline=$((SECONDS + 30))
  until [[ $(DISPLAY=$display import -window root -crop 1100x600+60+170 +repage -format %k info: 2>/dev/null) -gt 1 ]]; do
    if ((SECONDS >= deadline)); then
      echo "run: the page was not painted within 30 s; the screenshot shows what there is" >&2
      break
    fi
    sleep 0.2
  done
  DISPLAY=$display import -window root "$screenshot" || status=$?
  cat "$log"
  ((status == 0)) && echo "run: screenshot saved to $screenshot"
  return $status
}

bash tools/install-deps.sh
if ((windows)); then
  run_windows
else
  run_linux
fi
