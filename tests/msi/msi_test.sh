#!/usr/bin/env bash
# The Windows package under Wine, in a Wine prefix of the test's own on a
# virtual display (run under xvfb-run):
#   - the package asks for no elevation and installs for the user only;
#   - msiexec /i /qn puts the program under the user's AppData\Local\Programs,
#     the shortcut in the user's Start menu, the product's registration (with
#     its icon) under HKCU, and an uninstall entry with version and publisher;
#   - the installed program starts from its shortcut, with the stand-in runtime
#     installed in the prefix as the browser runtime, and shows its main window;
#   - a package of a higher version replaces the installed one;
#   - msiexec /x /qn leaves nothing behind but the program's log folder.
# Each state is waited for with a deadline, as it is read through processes of
# Wine's that start a session of their own (see the prefix's set-up below).
#
#   msi_test.sh PACKAGE NEWER_PACKAGE STANDIN_DLL
set -euo pipefail

package=$(realpath -e "$1")
newer=$(realpath -e "$2")
standin=$(realpath -e "$3")

work=$(mktemp -d "${TMPDIR:-/tmp}/msi-test.XXXXXX")
# Without Wine's menu builder, which would copy the shortcut into the host's own menus.
export WINEPREFIX=$work/prefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
cleanup() {
  if [[ -d $WINEPREFIX ]]; then
    wineserver -k 2>/dev/null || true
    timeout 30 wineserver -w 2>/dev/null || true
  fi
  rm -rf -- "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }
step() { echo "--- $*"; }

# wait_for SECONDS COMMAND...
source "$(dirname "${BASH_SOURCE[0]}")/../script_support.sh"

# The package's summary information and Property table, read on the host.
property() { msiinfo export "$1" Property | tr -d '\r' | awk -F'\t' -v n="$2" '$1 == n { print $2 }'; }

step "the package needs no elevation"
# The word count (msiinfo calls it Source), bit 3: elevated privileges are not required.
word_count=$(msiinfo suminfo "$package" | sed -n "s/^Source: *\([0-9]*\).*/\1/p")
[[ -n $word_count ]] || fail "no word count in the summary information"
((word_count & 8)) || fail "the package asks for elevated privileges (word count $word_count)"
[[ -z $(property "$package" ALLUSERS) ]] || fail "the package sets ALLUSERS: a machine-wide install"
version=$(property "$package" ProductVersion)
newer_version=$(property "$newer" ProductVersion)
[[ $(basename "$package") == "Quorvan3-$version.msi" ]] || fail "$(basename "$package") holds version $version"
old_code=$(property "$package" ProductCode)
new_code=$(property "$newer" ProductCode)
[[ $(property "$package" UpgradeCode) == "$(property "$newer" UpgradeCode)" ]] || fail "the packages' upgrade codes differ"
[[ $old_code != "$new_code" ]] || fail "the packages share a product code"

step "a prefix of the test's own"
wineboot -i >"$work/wineboot.log" 2>&1 || { cat "$work/wineboot.log" >&2; fail "wineboot failed"; }
users=$WINEPREFIX/drive_c/users
user_home=$(find "$users" -mindepth 1 -maxdepth 1 -type d ! -name Public | head -1)
[[ -n $user_home ]] || fail "no user folder in the prefix"
local_appdata=$user_home/AppData/Local
install_dir=$local_appdata/Programs/Quorvan3
shortcut="$user_home/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Quorvan v3.lnk"
log_dir=$local_appdata/Belmoth/Quorvan3

# The stand-in, installed as the browser runtime the program finds by itself,
# so nothing is put beside the installed program.
runtime_version=120.0.0.0
mkdir -p "$WINEPREFIX/drive_c/webview-runtime/$runtime_version/EBWebView/x64"
cp "$standin" "$WINEPREFIX/drive_c/webview-runtime/$runtime_version/EBWebView/x64/EmbeddedBrowserWebView.dll"
runtime_key='HKCU\Software\Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}'
wine reg add "$runtime_key" /v pv /t REG_SZ /d "$runtime_version" /f >/dev/null
wine reg add "$runtime_key" /v location /t REG_SZ /d 'C:\webview-runtime' /f >/dev/null
# wineboot -i returns while the session it started is still booting (a second
# wineboot, the services and the device manager go on for seconds, longer on a
# machine whose disk cache is cold); ending its server then, as the snapshot
# below does, cuts that boot short. The prefix is ready once that first
# session (the values above were written in it) has ended by itself.
timeout 120 wineserver -w || fail "the prefix's first session did not end within 120 s"

uninstall_key='Software\Microsoft\Windows\CurrentVersion\Uninstall'
# One registry key's values, "name=data" a line; empty when the key is missing.
reg_values() {
  { wine reg query "$1" 2>/dev/null || true; } | tr -d '\r' |
    sed -n 's/^ \{4\}\([^ ].*\) \{4\}REG_[A-Z_]* \{4\}\(.*\)$/\1=\2/p'
}
# Every file and folder of the prefix's drive but the program's log folder, and
# every registry key and value naming the program or its maker. Folders that
# are not the program's are left out while empty: the installer service's
# caches, and the user's folder for programs, which Windows has and other
# per-user programs share.
snapshot() {
  (cd "$WINEPREFIX/drive_c" &&
    find . ! -path "./users/*/AppData/Local/Belmoth*" ! \( -type d -empty \( -path ./windows/Installer -o \
      -path "./users/*/AppData/Roaming/Microsoft/Installer" -o -path "./users/*/AppData/Local/Programs" \) \) | sort)
  wineserver -k; timeout 30 wineserver -w  # the registry files are written when the server ends
  grep -ihE "quorvan|belmoth|${old_code//[\{\}]/}|${new_code//[\{\}]/}|$(packed "$old_code")|$(packed "$new_code")" \
    "$WINEPREFIX"/*.reg | sort || true
}

# Windows Installer's packed form of a GUID, as in its registry keys.
packed() {
  local g=${1//[\{\}-]/} out i
  out=$(rev <<<"${g:0:8}")$(rev <<<"${g:8:4}")$(rev <<<"${g:12:4}")
  for ((i = 16; i < 32; i += 2)); do out+=${g:i+1:1}${g:i:1}; done
  echo "$out"
}

# The product installed for this user, with its uninstall entry. Windows keeps
# a per-user product's uninstall entry under HKCU; Wine's installer service
# keeps every uninstall entry under HKLM, whatever the scope, so the entry is
# looked for in both, and the user's scope is read from the product's
# registration, which both keep under HKCU. False, with what is wrong in
# $problem, until it all holds.
problem=
installed_as() {  # PRODUCT_CODE VERSION
  local entry registration icon
  problem=
  registration=$(reg_values "HKCU\\Software\\Microsoft\\Installer\\Products\\$(packed "$1")")
  [[ -n $registration ]] || { problem="$1 is not registered for the user under HKCU"; return 1; }
  grep -qxF "ProductName=Quorvan v3 - Multi-Engine Search" <<<"$registration" ||
    { problem="registration without the name: $registration"; return 1; }
  icon=$(sed -n 's/^ProductIcon=//p' <<<"$registration")
  [[ $icon == *quorvan3.ico ]] || { problem="the product has no icon: $registration"; return 1; }
  [[ -s $(winepath -u "$icon" 2>/dev/null) ]] || { problem="the product's icon $icon is missing"; return 1; }
  entry=$(reg_values "HKCU\\$uninstall_key\\$1")
  [[ -n $entry ]] || entry=$(reg_values "HKLM\\$uninstall_key\\$1")
  [[ -n $entry ]] || { problem="no uninstall entry for $1"; return 1; }
  grep -qxF "DisplayName=Quorvan v3 - Multi-Engine Search" <<<"$entry" ||
    { problem="uninstall entry without the name: $entry"; return 1; }
  grep -qxF "DisplayVersion=$2" <<<"$entry" || { problem="uninstall entry without version $2: $entry"; return 1; }
  grep -qxF "Publisher=Belmoth" <<<"$entry" || { problem="uninstall entry without the publisher: $entry"; return 1; }
  [[ -f $install_dir/Quorvan3.exe ]] || { problem="Quorvan3.exe is not in $install_dir"; return 1; }
  [[ -f $shortcut ]] || { problem="no Start menu shortcut at $shortcut"; return 1; }
  grep -qa 'Quorvan3.exe' "$shortcut" || { problem="the shortcut does not point at Quorvan3.exe"; return 1; }
}
# Waits for the installation to be complete and seen so; fails with what is
# still wrong at the deadline. Nothing of the program may go to Program Files.
expect_installed() {  # PRODUCT_CODE VERSION
  wait_for 60 installed_as "$1" "$2" || fail "after 60 s: $problem"
  [[ -z $(find "$WINEPREFIX/drive_c/Program Files" "$WINEPREFIX/drive_c/Program Files (x86)" -iname '*quorvan*') ]] ||
    fail "something of the program went to Program Files"
}
# The older version, replaced: neither its uninstall entry nor its registration is left.
old_version_gone() {
  [[ -z $(reg_values "HKCU\\$uninstall_key\\$old_code")$(reg_values "HKLM\\$uninstall_key\\$old_code") ]] &&
    [[ -z $(reg_values "HKCU\\Software\\Microsoft\\Installer\\Products\\$(packed "$old_code")") ]]
}
program_gone() { [[ ! -e $install_dir && ! -e $shortcut ]]; }

before=$(snapshot)

step "install $version"
wine msiexec /i "$package" /qn || fail "msiexec /i failed"
expect_installed "$old_code" "$version"

step "the installed program starts from its shortcut and shows its window"
log=$log_dir/quorvan.log
# start returns once the program has started; on a shortcut it cannot follow it
# shows an error and waits, hence the deadline.
timeout 60 wine start /unix "$shortcut" >"$work/start.out" 2>&1 ||
  { cat "$work/start.out" >&2; fail "the shortcut did not start the program"; }
logged() { [[ -f $log ]] && cut -c 26- "$log" | tr -d '\r' | grep -qxF -- "$1"; }
wait_for 60 logged "main window shown" || fail "no \"main window shown\" in $log"
mapped() { xwininfo -root -tree | grep -q '"Quorvan v3'; }
wait_for 30 mapped || fail "no window titled Quorvan v3 on the display"
# Wine's taskkill without /f asks the program's windows to close.
wine taskkill /im Quorvan3.exe >/dev/null 2>&1 || fail "taskkill could not ask the program to close"
wait_for 30 logged "exit" || fail "the program did not end when asked to close"

step "install $newer_version over it"
wine msiexec /i "$newer" /qn || fail "msiexec /i of the newer package failed"
expect_installed "$new_code" "$newer_version"
wait_for 60 old_version_gone || fail "the older version's uninstall entry or registration stayed"

step "uninstall"
wine msiexec /x "$new_code" /qn || fail "msiexec /x failed"
wait_for 60 program_gone || fail "$install_dir or the shortcut stayed"
[[ -f $log ]] || fail "the program's log went with the program"
after=$(snapshot)
if [[ $before != "$after" ]]; then
  diff <(echo "$before") <(echo "$after") >&2 || true
  fail "the uninstall left something behind"
fi
echo "PASS"
