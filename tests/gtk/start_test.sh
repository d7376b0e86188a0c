#!/usr/bin/env bash
# Starts the Linux program on a virtual display with a data folder of its own
# and checks its start-up: the log in the XDG state folder with the start-up
# lines in order, the first page loaded (or failed, without a network), and
# File > Exit from the keyboard ending it with "window closed", "exit" and
# code 0. Run twice: with XDG_STATE_HOME set, and with a relative one, which
# the XDG rules ignore (the log then goes under $HOME/.local/state).
#
#   start_test.sh PROGRAM
set -euo pipefail
program=$(realpath "$1")
work=$(mktemp -d)
pid=
cleanup() {
  [[ -n $pid ]] && kill "$pid" 2>/dev/null
  rm -rf -- "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  [[ -f ${log:-} ]] && { echo "--- log:" >&2; cat "$log" >&2; }
  exit 1
}

# Waits up to $1 seconds for the command after it to succeed.
wait_for() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.1
  done
}

messages() { cut -c 26- "$log" | tr -d '\r'; }
has_line() { messages | grep -qxF -- "$1"; }

# One run: $1 is XDG_STATE_HOME, $2 the folder the log must be in.
run_once() {
  local state=$1 folder=$2
  log=$folder/quorvan.log
  (cd "$work" && HOME=$work/home XDG_STATE_HOME=$state XDG_CACHE_HOME=$work/cache XDG_DATA_HOME=$work/data \
    XDG_CONFIG_HOME=$work/config http_proxy= https_proxy= "$program" >"$work/stderr" 2>&1) &
  pid=$!
  wait_for 60 has_line "navigation completed" || fail "no page loaded within 60 s (state $state)"

  local expected=(
    "---- Quorvan v3 starting"
    "screen dpi 96"
    "WebKitGTK runtime version"
    "main window shown"
    "embed: starting browser (data folder $folder)"
    "embed: browser ready after "
    "browser bounds &{Left:0 Top:"
    "show tab Google -> https://www.google.com/"
  )
  local i=0 line
  while IFS= read -r line && ((i < ${#expected[@]})); do
    [[ $line == "${expected[i]}"* ]] || fail "line $((i + 1)) is \"$line\", expected \"${expected[i]}...\""
    i=$((i + 1))
  done < <(messages)
  ((i == ${#expected[@]})) || fail "only $i start-up lines"
  # Every line ends in CR LF, as on Windows.
  [[ $(grep -c $'\r$' "$log") == $(wc -l <"$log") ]] || fail "a line does not end in CR LF"

  # No window manager: a click gives the window the keyboard, then Alt+F, X.
  local window
  window=$(xdotool search --pid "$pid" --name '^Quorvan v3' | head -1)
  [[ -n $window ]] || fail "no main window"
  xdotool mousemove --window "$window" 300 42 click 1
  xdotool key alt+f
  sleep 0.3
  xdotool key x
  wait_for 20 bash -c "! kill -0 $pid 2>/dev/null" || fail "File > Exit did not end the program"
  local rc=0
  wait "$pid" || rc=$?
  pid=
  ((rc == 0)) || fail "exit code $rc"
  [[ $(messages | tail -2 | paste -sd '|') == "window closed|exit" ]] || fail "the log does not end with window closed, exit"
}

run_once "$work/state" "$work/state/Belmoth/Quorvan3"
run_once "relative/state" "$work/home/.local/state/Belmoth/Quorvan3"
[[ ! -e $work/relative ]] || fail "a relative XDG_STATE_HOME was used"
echo "PASS"
