#!/usr/bin/env bash
# Starts the Linux program on a virtual display with a data folder of its own
# and checks its start-up: the log in the XDG state folder with the start-up
# lines in order, the first page loaded (or failed, without a network), a web
# process that crashes loaded again up to the renderer failures' limit, Help >
# View log file (the desktop's editor for plain text given the log; without
# one, a log line that says so), and File > Exit from the keyboard ending it with "window closed", "exit" and
# code 0. Run twice: with XDG_STATE_HOME set, and with a relative one, which
# the XDG rules ignore (the log then goes under $HOME/.local/state).
# With QUORVAN_RUN_AS=USER (the test itself running as root) the program runs
# as that ordinary user, its web process sandboxed in a user namespace of its
# own, as every real user runs it.
#
#   start_test.sh PROGRAM
set -euo pipefail
program=$(realpath "$1")
work=$(mktemp -d)
run_as=()
if [[ -n ${QUORVAN_RUN_AS:-} ]]; then
  run_as=(setpriv --reuid="$(id -u "$QUORVAN_RUN_AS")" --regid="$(id -g "$QUORVAN_RUN_AS")" --clear-groups --)
  # The user's own copy of the display's key, and a work folder that is theirs.
  if [[ -n ${XAUTHORITY:-} ]]; then
    cp -- "$XAUTHORITY" "$work/Xauthority"
    export XAUTHORITY=$work/Xauthority
  fi
  chmod 0755 "$work"
fi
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

# wait_for SECONDS COMMAND...
source "$(dirname "${BASH_SOURCE[0]}")/../script_support.sh"

messages() { cut -c 26- "$log" | tr -d '\r'; }
has_line() { messages | grep -qxF -- "$1"; }

descendants() {
  local child
  for child in $(pgrep -P "$1"); do
    echo "$child"
    descendants "$child"
  done
}

count() { messages | grep -cxF -- "$1" || true; }

# Ends the program's web process three times: the first two are loaded
# again, the third within the minute is left alone.
crash_web_process() {
  local expected=(
    "page renderer exited: reloading the page"
    "page renderer exited: reloading the page"
    "page renderer exited: 3 renderer failures within 1m0s, leaving the error page"
  )
  local round web loads
  for round in 0 1 2; do
    web=
    wait_for 30 eval 'web=$(for p in $(descendants "$pid"); do [[ $(cat /proc/$p/comm 2>/dev/null) == WebKitWebProces* ]] && echo "$p"; done | head -1); [[ -n $web ]]' ||
      fail "no web process (round $round)"
    loads=$(count "navigation completed")
    kill -KILL "$web"
    wait_for 30 has_line "${expected[round]}" || fail "no \"${expected[round]}\" after the web process ended"
    ((round == 2)) && break
    wait_for 30 eval '(($(count "navigation completed") > loads))' || fail "the page was not loaded again"
  done
  [[ $(count "${expected[0]}") == 2 ]] || fail "reloaded other than twice"
}

# The program runs as the ordinary user, and its web process in a user
# namespace of its own (the sandbox).
check_ordinary_user() {
  local p program_pid= web=
  for p in $pid $(descendants "$pid"); do
    case $(cat /proc/$p/comm 2>/dev/null) in
      quorvan3) program_pid=$p ;;
      WebKitWebProces*) web=$p ;;
    esac
  done
  [[ -n $program_pid && -n $web ]] || fail "no program or web process found"
  [[ $(stat -c %U "/proc/$program_pid") == "$QUORVAN_RUN_AS" ]] || fail "the program does not run as $QUORVAN_RUN_AS"
  [[ $(readlink "/proc/$web/ns/user") != $(readlink "/proc/$program_pid/ns/user") ]] ||
    fail "the web process shares the program's user namespace"
}

# A text editor of the test's own, the desktop's default for plain text in
# runs with $work/apps: it writes down the file it was given.
mkdir -p "$work/apps/applications" "$work/config" "$work/home" "$work/state" "$work/cache"
cat >"$work/apps/editor.sh" <<EDITOR
#!/bin/sh
printf '%s\n' "\$1" >"$work/edited"
EDITOR
chmod +x "$work/apps/editor.sh"
cat >"$work/apps/applications/quorvan-test-editor.desktop" <<DESKTOP
[Desktop Entry]
Type=Application
Name=Test editor
Exec=$work/apps/editor.sh %f
MimeType=text/plain;
DESKTOP
printf '[Default Applications]\ntext/plain=quorvan-test-editor.desktop\n' >"$work/config/mimeapps.list"

# Help > View log file from the keyboard.
view_log_file() {
  xdotool mousemove --window "$window" 300 42 click 1
  xdotool key alt+h
  sleep 0.3
  xdotool key v
}

# One run: $1 is XDG_STATE_HOME, $2 the folder the log must be in, $3 1 to
# end the web process on the way and have the test's editor, 0 for a
# desktop with no application for plain text.
run_once() {
  local state=$1 folder=$2 crash=${3:-0} data_home=$work/empty
  ((crash)) && data_home=$work/apps
  log=$folder/quorvan.log
  (cd "$work" && HOME=$work/home XDG_STATE_HOME=$state XDG_CACHE_HOME=$work/cache \
    XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$data_home XDG_DATA_DIRS=$work/empty \
    http_proxy= https_proxy= "${run_as[@]}" "$program" >"$work/stderr" 2>&1) &
  pid=$!
  wait_for 60 has_line "navigation completed" || fail "no page loaded within 60 s (state $state)"

  local expected=(
    "---- Quorvan v3 starting"
    "screen dpi 96"
    "WebKitGTK runtime version"
    "main window shown"
    "page drawing: "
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
  # Every line ends in CR LF, as on Windows: counted in one copy of the log,
  # since the program goes on writing (the page's summary follows its load),
  # and a line added between two reads of the log would look like a fault.
  cp -- "$log" "$work/log-now"
  [[ $(grep -c $'\r$' "$work/log-now") == $(wc -l <"$work/log-now") ]] || fail "a line does not end in CR LF"

  [[ -n ${QUORVAN_RUN_AS:-} ]] && check_ordinary_user
  ((crash)) && crash_web_process
  # No window manager: a click gives the window the keyboard.
  window=$(xdotool search --pid "$pid" --name '^Quorvan v3' | head -1)
  [[ -n $window ]] || fail "no main window"
  view_log_file
  if ((crash)); then
    wait_for 20 test -s "$work/edited" || fail "View log file did not start the text editor"
    [[ $(cat "$work/edited") == "$log" ]] || fail "the editor was given $(cat "$work/edited"), not $log"
  else
    wait_for 20 has_line "view log file: the text editor could not be started: no application is set for text/plain" ||
      fail "no line that says why the log could not be shown"
  fi
  # Then Alt+F, X.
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

[[ -n ${QUORVAN_RUN_AS:-} ]] && chown -R "$QUORVAN_RUN_AS" "$work"
run_once "$work/state" "$work/state/Belmoth/Quorvan3" 1
run_once "relative/state" "$work/home/.local/state/Belmoth/Quorvan3"
[[ ! -e $work/relative ]] || fail "a relative XDG_STATE_HOME was used"
echo "PASS"
