#!/usr/bin/env bash
# The Debian package, made from this build with CPack and checked as a user of
# the system would meet it (run as root, on a virtual display under xvfb-run):
#   - lintian reports no error and no warning; the desktop entry validates;
#   - its dependencies name the libraries the program links (GTK, WebKitGTK);
#   - apt-get installs it; the program starts from the desktop entry's Exec
#     command and shows its main window, its log in its own XDG_STATE_HOME;
#   - apt-get purge leaves none of the package's files or folders behind.
#
#   deb_test.sh CPACK_CONFIG
set -euo pipefail

config=$(realpath -e "$1")
work=$(mktemp -d "${TMPDIR:-/tmp}/deb-test.XXXXXX")
program_pid=
installed=0
# A run that fails half-way still takes the package off the system.
cleanup() {
  [[ -n $program_pid ]] && kill -TERM -- "-$program_pid" 2>/dev/null
  ((installed)) && DEBIAN_FRONTEND=noninteractive apt-get purge -y quorvan3 >/dev/null 2>&1
  rm -rf -- "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }
step() { echo "--- $*"; }

# wait_for SECONDS COMMAND...
source "$(dirname "${BASH_SOURCE[0]}")/../script_support.sh"

[[ $(id -u) == 0 ]] || fail "installing the package needs root"

step "make the package"
cpack --config "$config" -B "$work/out" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log" >&2; fail "cpack failed"; }
deb=$(find "$work/out" -maxdepth 1 -name 'quorvan3_*_amd64.deb')
[[ -n $deb && $(wc -l <<<"$deb") == 1 ]] || fail "not one quorvan3_<version>_amd64.deb in $work/out"

step "lintian"
# Its tags go to standard output; standard error only says that it runs as root.
if ! lintian --no-cfg --fail-on error,warning --display-level '>=warning' "$deb" >"$work/lintian.log" \
     2>"$work/lintian.err" || [[ -s $work/lintian.log ]]; then
  cat "$work/lintian.log" "$work/lintian.err" >&2
  fail "lintian reports errors or warnings"
fi

step "contents"
dpkg-deb -x "$deb" "$work/root"
desktop-file-validate "$work/root/usr/share/applications/quorvan3.desktop" || fail "the desktop entry does not validate"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libgtk-3-0 libwebkit2gtk-4.1-0; do
  grep -qE "(^|, )$library( |,|$)" <<<"$depends" || fail "Depends lacks $library: $depends"
done
for path in usr/bin/quorvan3 usr/share/doc/quorvan3/copyright usr/share/doc/quorvan3/changelog.gz \
            usr/share/man/man1/quorvan3.1.gz usr/share/icons/hicolor/scalable/apps/quorvan3.svg \
            usr/share/icons/hicolor/16x16/apps/quorvan3.png usr/share/icons/hicolor/256x256/apps/quorvan3.png; do
  [[ -f $work/root/$path ]] || fail "the package has no /$path"
done

# Every path of the package, and which of them the system has before it.
dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./|/|; s|/$||' | grep -v '^/\?$' | sort >"$work/paths"
present() { while read -r path; do if [[ -e $path ]]; then echo "$path"; fi; done <"$work/paths"; }
dpkg-query -W -f='${Status}' quorvan3 2>/dev/null | grep -q "install ok installed" &&
  fail "quorvan3 is installed already; the test needs a system without it"
present >"$work/before"

step "install"
DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "$deb" >"$work/apt.log" 2>&1 ||
  { cat "$work/apt.log" >&2; fail "apt-get install failed"; }
installed=1
dpkg-query -W -f='${Status}' quorvan3 | grep -q "install ok installed" || fail "quorvan3 is not installed"
[[ $(command -v quorvan3) == /usr/bin/quorvan3 ]] || fail "quorvan3 is not on the PATH"

step "start it from its desktop entry"
exec_line=$(sed -n 's/^Exec=//p' /usr/share/applications/quorvan3.desktop)
[[ -n $exec_line ]] || fail "the installed desktop entry has no Exec line"
# The field codes (%f, %U, ...) stand for files and addresses, of which there are none here.
read -r -a command <<<"$(sed 's/ *%[a-zA-Z]//g' <<<"$exec_line")"
mkdir -p "$work/home" "$work/state"
HOME=$work/home XDG_STATE_HOME=$work/state setsid "${command[@]}" >"$work/program.out" 2>&1 &
program_pid=$!
log=$work/state/Belmoth/Quorvan3/quorvan.log
shown() { grep -q 'main window shown' "$log" 2>/dev/null; }
wait_for 60 shown || { cat "$work/program.out" "$log" >&2 2>/dev/null; fail "no \"main window shown\" in $log"; }
mapped() { xwininfo -root -tree | grep -q '"Quorvan v3'; }
wait_for 30 mapped || fail "no window titled Quorvan v3 on the display"
kill -TERM -- "-$program_pid"
ended() { ! kill -0 "$program_pid" 2>/dev/null; }
wait_for 30 ended || fail "the program did not end"
program_pid=

step "purge"
DEBIAN_FRONTEND=noninteractive apt-get purge -y quorvan3 >"$work/apt.log" 2>&1 ||
  { cat "$work/apt.log" >&2; fail "apt-get purge failed"; }
installed=0
! dpkg-query -W -f='${Status}' quorvan3 2>/dev/null | grep -q "installed" || fail "quorvan3 is still installed"
present >"$work/after"
if ! diff "$work/before" "$work/after" >&2; then
  fail "the purge left the package's paths behind (lines with >)"
fi
echo "PASS"
