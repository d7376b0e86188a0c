#!/usr/bin/env bash
# The Linux program's end-to-end suite (test_linux.py) on its own rig: a
# virtual display, a D-Bus session with the accessibility bus, the HTTPS test
# sites behind a proxy, and the program in a mount namespace of its own where
# the run's test authority is trusted. Needs root (the mount namespace).
# With QUORVAN_E2E_USER=NAME the suite and every program run as that ordinary
# user instead, in a session of their own (see below).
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
# A runtime folder of the run's own: the accessibility bus's launcher puts its
# socket there (without one, at a fixed place in ~/.cache, where a session
# running beside this one would take it over or remove it).
runtime=$(mktemp -d "${TMPDIR:-/tmp}/quorvan-linux-runtime.XXXXXX")
trap 'rm -rf -- "$runtime"' EXIT
# Debian's python, which has pyatspi; unbuffered, so a failing run shows its last lines.
suite=(env PYTHONUNBUFFERED=1 /usr/bin/python3 -W ignore::DeprecationWarning -m unittest -v "$@")
quiet_bus() { grep -v -e '^dbus-daemon\[' -e '^SpiRegistry daemon' >&2; }
status=0
if [[ -z ${QUORVAN_E2E_USER:-} ]]; then
  XDG_RUNTIME_DIR=$runtime dbus-run-session -- "${suite[@]}" 2> >(quiet_bus) || status=$?
  exit "$status"
fi

# As an ordinary user, as real users run the program: the suite itself runs as
# that user, in a D-Bus session that user starts, since the accessibility bridge
# in each program answers only its own user (as a screen reader runs beside a
# user's programs). Root only prepares the run: the user's folders, a copy of
# the program and the suite the user can reach, and a mount namespace for the
# suite where the system's bundle of authorities is a copy the user may write,
# which the rig extends with its test authority; only the suite's processes see it.
user=$QUORVAN_E2E_USER
id -- "$user" >/dev/null || { echo "tests/linux/run.sh: there is no user $user to run the suite as" >&2; exit 2; }
uid=$(id -u -- "$user")
gid=$(id -g -- "$user")
system_bundle=/etc/ssl/certs/ca-certificates.crt
program=$(realpath -- "${QUORVAN_LINUX_EXE:-$here/../../build/linux/quorvan3}")
# The user's runtime folder and home, theirs alone, in the run's folder, which they may pass through.
chmod 0711 "$runtime"
mkdir -m 0700 "$runtime/runtime" "$runtime/home"
chown "$uid:$gid" "$runtime/runtime" "$runtime/home"
install -m 0644 -o "$uid" -g "$gid" "$system_bundle" "$runtime/ca-certificates.crt"
# The program and the suite where the user can reach them, wherever the
# checkout is (a root's home is not theirs to enter), as an installed program is.
mkdir -p "$runtime/tree/tests"
cp -r -- "$here" "$runtime/tree/tests/linux"
cp -r -- "$here/../live" "$runtime/tree/tests/live"
install -m 0755 -- "$program" "$runtime/tree/quorvan3"
chmod -R a+rX "$runtime/tree"
# An X server's socket folder as the system makes it (root's, for everyone),
# not made by the first server the user starts.
[[ -d /tmp/.X11-unix ]] || install -d -m 1777 /tmp/.X11-unix
cd "$runtime/tree/tests/linux"
unshare --mount --propagation private -- sh -c 'mount --bind "$0" "$1" && shift && exec "$@"' \
  "$runtime/ca-certificates.crt" "$system_bundle" \
  setpriv --reuid="$uid" --regid="$gid" --init-groups -- \
  env HOME="$runtime/home" USER="$user" LOGNAME="$user" XDG_RUNTIME_DIR="$runtime/runtime" \
  QUORVAN_LINUX_EXE="$runtime/tree/quorvan3" \
  dbus-run-session -- "${suite[@]}" 2> >(quiet_bus) || status=$?
exit "$status"
