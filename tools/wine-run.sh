#!/usr/bin/env bash
# Runs a Windows program under Wine: ctest's cross-compiling emulator for the
# Windows test programs, and usable by hand.
#
#   tools/wine-run.sh PROGRAM.exe [ARGS...]
#
# The exit code is the program's own (124 when it ran out of time).
#
# Settings (environment):
#   QUORVAN_DPI=N           screen DPI written to the prefix's registry (default 96); one prefix per DPI
#   QUORVAN_TIMEOUT=S       seconds the program may run (default 300; 0: no limit, for running the
#                           program by hand)
#   QUORVAN_BUILD_DIR=DIR   build tree that caches the prefixes under DIR/wine (default: the build tree
#                           holding PROGRAM, found by its CMakeCache.txt)
#   QUORVAN_DLL_OVERRIDES=O added to WINEDLLOVERRIDES for the run, e.g. "notepad.exe=d": Wine reads
#                           it from the Unix environment that every process of the run inherits, so
#                           it cannot be set for one program from inside the run
#   QUORVAN_DESKTOP=WxH     run PROGRAM on a Wine virtual desktop of that size, so the screen metrics
#                           report it. The desktop's own exit code means nothing, so PROGRAM is told
#                           where to leave its exit code: QUORVAN_EXIT_CODE_FILE (a Windows path)
#   QUORVAN_SCREENSHOT=FILE wait until an X window whose name matches QUORVAN_SCREENSHOT_TITLE (an
#                           extended regular expression, default "^Quorvan v3") is shown and the screen
#                           has stopped changing, save the screen to FILE (PNG), end the program and
#                           exit 0; exit 1 when that does not happen within QUORVAN_TIMEOUT.
#                           With QUORVAN_SCREENSHOT_AFTER=FILE:TEXT (a Unix path) it also waits until
#                           FILE holds a line that begins with TEXT before it looks at the screen
#
# Without DISPLAY an Xvfb server is started for the run. Whatever this script
# started (the prefix's wineserver with every Windows process in it, and Xvfb)
# is ended when it exits, also on failure, timeout or interruption.
set -euo pipefail

die() { echo "wine-run: $*" >&2; exit 2; }

[[ $# -ge 1 ]] || die "usage: $0 PROGRAM.exe [ARGS...]"
program=$(realpath -e -- "$1") || die "no such program: $1"
shift

dpi=${QUORVAN_DPI:-96}
timeout_s=${QUORVAN_TIMEOUT:-300}
desktop=${QUORVAN_DESKTOP:-}
screenshot=${QUORVAN_SCREENSHOT:-}
screenshot_title=${QUORVAN_SCREENSHOT_TITLE:-^Quorvan v3}
screenshot_after=${QUORVAN_SCREENSHOT_AFTER:-}
[[ $dpi =~ ^[1-9][0-9]*$ ]] || die "QUORVAN_DPI must be a positive integer, not '$dpi'"
[[ $timeout_s =~ ^(0|[1-9][0-9]*)$ ]] || die "QUORVAN_TIMEOUT must be a number of seconds, not '$timeout_s'"
[[ -z $desktop || $desktop =~ ^[1-9][0-9]*x[1-9][0-9]*$ ]] || die "QUORVAN_DESKTOP must look like 1024x768, not '$desktop'"
if [[ -n $screenshot ]]; then
  screenshot=$(realpath -m -- "$screenshot")
  for tool in xwininfo xwd import; do
    command -v "$tool" >/dev/null || die "$tool is needed for screenshots (packages x11-utils, x11-apps, imagemagick)"
  done
fi

# The build tree: given, or the nearest folder above the program that holds a CMakeCache.txt.
find_build_dir() {
  local dir
  dir=$(dirname -- "$program")
  while [[ $dir != / ]]; do
    [[ -f $dir/CMakeCache.txt ]] && { echo "$dir"; return; }
    dir=$(dirname -- "$dir")
  done
  die "cannot tell the build tree of $program; set QUORVAN_BUILD_DIR"
}
build_dir=${QUORVAN_BUILD_DIR:-$(find_build_dir)}
wine_root=$(realpath -m -- "$build_dir/wine")
mkdir -p "$wine_root"

export WINEPREFIX=$wine_root/prefix-$dpi
export WINEARCH=win64
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=${QUORVAN_DLL_OVERRIDES:+;$QUORVAN_DLL_OVERRIDES}"

# A Windows path for a Unix path: Wine maps the drive Z: to the root folder.
windows_path() { local p=$1; echo "Z:${p//\//\\}"; }

# ---- what this run starts, and its clean-up ------------------------------------------------
scratch=$(mktemp -d "${TMPDIR:-/tmp}/wine-run.XXXXXX")
xvfb_pid=
run_pid=
wine_used=0

cleanup() {
  local rc=$?
  trap - EXIT INT TERM HUP
  if [[ -n $run_pid ]]; then
    kill "$run_pid" 2>/dev/null || true
    wait "$run_pid" 2>/dev/null || true
  fi
  if [[ $wine_used == 1 ]]; then
    # Ends every process of this prefix, then waits until the server itself is gone.
    wineserver -k 2>/dev/null || true
    timeout 30 wineserver -w 2>/dev/null || echo "wine-run: the wineserver of $WINEPREFIX did not end" >&2
  fi
  if [[ -n $xvfb_pid ]]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf -- "$scratch"
  exit "$rc"
}
trap cleanup EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# ---- display ---------------------------------------------------------------------------------
# Xvfb picks a free display number itself and writes it to the given descriptor once it
# accepts connections, so there is nothing to guess and nothing to poll.
if [[ -z ${DISPLAY:-} ]]; then
  command -v Xvfb >/dev/null || die "no DISPLAY and no Xvfb (package xvfb)"
  mkfifo "$scratch/display"
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset \
    3>"$scratch/display" </dev/null >"$scratch/xvfb.log" 2>&1 &
  xvfb_pid=$!
  exec {display_fd}<"$scratch/display"
  display_number=
  read -r -t 30 display_number <&"$display_fd" || true
  exec {display_fd}<&-
  if [[ ! $display_number =~ ^[0-9]+$ ]]; then
    cat "$scratch/xvfb.log" >&2
    die "Xvfb did not start within 30 seconds"
  fi
  export DISPLAY=:$display_number
fi

# ---- the prefix, prepared once per DPI and kept in the build tree -----------------------------
# The lock keeps two runs out of one prefix; Windows processes must not inherit it,
# or a lingering wineserver would hold it, hence the closing redirections below.
exec {lock_fd}>"$WINEPREFIX.lock"
if [[ $timeout_s == 0 ]]; then
  flock "$lock_fd"
else
  flock -w "$timeout_s" "$lock_fd" || die "$WINEPREFIX is in use by another run"
fi

in_wine() { wine_used=1; "$@" {lock_fd}>&-; }

if [[ ! -f $WINEPREFIX/.quorvan-ready ]]; then
  rm -rf -- "$WINEPREFIX"
  in_wine wineboot -i >"$scratch/prefix.log" 2>&1 || { cat "$scratch/prefix.log" >&2; die "wineboot failed"; }
  in_wine wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null
  in_wine wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null
  # The registry reaches the disk, and the DPI takes effect, when the server ends.
  wineserver -k 2>/dev/null || true
  timeout 60 wineserver -w || die "the wineserver of $WINEPREFIX did not end after preparing it"
  touch "$WINEPREFIX/.quorvan-ready"
fi

# ---- the run ---------------------------------------------------------------------------------
# Run in the background and waited for: bash acts on a signal only once its
# foreground command has ended, but it interrupts `wait` at once.
run_timed() {
  wine_used=1
  timeout --kill-after=10 "$timeout_s" "$@" {lock_fd}>&- &
  run_pid=$!
  local rc=0
  wait "$run_pid" || rc=$?
  run_pid=
  return "$rc"
}

report_timeout() {
  [[ $1 == 124 || $1 == 137 ]] && echo "wine-run: $(basename -- "$program") ran out of its ${timeout_s} seconds" >&2
  return 0
}

# The newest X window whose name matches the pattern and that is on screen, or nothing.
shown_window() {
  local id
  while read -r id; do
    xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable' && { echo "$id"; return; }
  done < <(xwininfo -root -tree 2>/dev/null |
           sed -n 's/^ *\(0x[0-9a-f]*\) "\(.*\)": .*/\1 \2/p' |
           while read -r id name; do [[ $name =~ $screenshot_title ]] && echo "$id"; done | tac)
}

if [[ -n $screenshot ]]; then
  deadline=$((timeout_s == 0 ? 1 << 62 : SECONDS + timeout_s))
  wine_used=1
  timeout --kill-after=10 "$timeout_s" wine "$program" "$@" {lock_fd}>&- &
  run_pid=$!
  until [[ -n $(shown_window) ]]; do
    if ! kill -0 "$run_pid" 2>/dev/null; then
      echo "wine-run: the program ended before a window matching '$screenshot_title' was shown" >&2
      exit 1
    fi
    ((SECONDS < deadline)) || { echo "wine-run: no window matching '$screenshot_title' was shown" >&2; exit 1; }
    sleep 0.2
  done
  if [[ -n $screenshot_after ]]; then
    after_file=${screenshot_after%%:*}
    after_text=${screenshot_after#*:}
    until awk -v t="$after_text" 'index($0, t) == 1 { found = 1; exit } END { exit !found }' "$after_file" 2>/dev/null; do
      kill -0 "$run_pid" 2>/dev/null || { echo "wine-run: the program ended before '$after_text'" >&2; exit 1; }
      ((SECONDS < deadline)) || { echo "wine-run: '$after_text' did not appear in $after_file" >&2; exit 1; }
      sleep 0.2
    done
  fi
  # Painting goes on after the window is mapped: wait until two grabs in a row are equal.
  xwd -root -silent >"$scratch/before.xwd"
  while :; do
    sleep 0.3
    xwd -root -silent >"$scratch/after.xwd"
    cmp -s "$scratch/before.xwd" "$scratch/after.xwd" && break
    ((SECONDS < deadline)) || { echo "wine-run: the screen did not settle" >&2; exit 1; }
    mv "$scratch/after.xwd" "$scratch/before.xwd"
  done
  import -window root "$screenshot"
  echo "wine-run: saved the screen to $screenshot"
  exit 0
fi

rc=0
if [[ -n $desktop ]]; then
  export QUORVAN_EXIT_CODE_FILE
  QUORVAN_EXIT_CODE_FILE=$(windows_path "$scratch/exit-code")
  run_timed wine explorer "/desktop=quorvan,$desktop" "$(windows_path "$program")" "$@" || rc=$?
  report_timeout "$rc"
  if [[ $rc == 0 ]]; then
    if [[ -s $scratch/exit-code ]]; then
      rc=$(tr -dc '0-9' <"$scratch/exit-code")
      rc=$((rc % 256))
    else
      echo "wine-run: $(basename -- "$program") left no exit code on the virtual desktop" >&2
      rc=1
    fi
  fi
else
  run_timed wine "$program" "$@" || rc=$?
  report_timeout "$rc"
fi
exit "$rc"
