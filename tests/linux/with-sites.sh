#!/usr/bin/env bash
# Runs a command against the local test sites, as the Linux end-to-end rig
# does (rig.js, rig.py): the sites under the engines' real host names with a
# certificate signed by an authority made for this run, behind a proxy that
# reaches nothing else. The command runs with https_proxy and http_proxy set
# to that proxy, in a mount namespace of its own where the system's bundle of
# authorities is replaced by one that adds the test authority: only its
# process tree trusts the test sites, and its certificate checking stays on.
#
#   tests/linux/with-sites.sh COMMAND [ARGUMENTS...]
#
# Needs root, for the mount namespace (unshare --mount). Ends the sites, the
# proxy and the command when the command ends or this script is ended.
set -euo pipefail

root=$(cd -- "$(dirname -- "$0")/../.." && pwd)
system_bundle=/etc/ssl/certs/ca-certificates.crt

(($#)) || { echo "usage: $0 COMMAND [ARGUMENTS...]" >&2; exit 2; }
if [[ $(id -u) != 0 ]]; then
  echo "with-sites: the local test sites need root: the program runs in a mount namespace of its own" \
       "(unshare --mount) where only it trusts the sites' test authority; run this as root" >&2
  exit 2
fi

folder=$(mktemp -d "${TMPDIR:-/tmp}/quorvan-sites.XXXXXX")
child=
finish() {
  if [[ -n $child ]]; then kill "$child" 2>/dev/null || true; fi
  # Closing its standard input ends rig.js, with the sites and the proxy.
  if [[ -n ${RIG[1]:-} ]]; then eval "exec ${RIG[1]}>&-"; fi
  [[ -n ${RIG_PID:-} ]] && { wait "$RIG_PID" 2>/dev/null || true; }
  rm -rf -- "$folder"
}
trap finish EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

# Its standard input is a pipe that only this script holds: should the script
# die without its trap, rig.js still ends.
coproc RIG { exec node "$root/tests/linux/rig.js" "$folder" >/dev/null 2>"$folder/rig.log"; }
deadline=$((SECONDS + 60))
until [[ -f $folder/rig.json ]]; do
  if ! kill -0 "$RIG_PID" 2>/dev/null || ((SECONDS >= deadline)); then
    echo "with-sites: the test sites did not start:" >&2
    cat "$folder/rig.log" >&2
    exit 1
  fi
  sleep 0.1
done
read -r proxy bundle < <(python3 -c 'import json, sys; i = json.load(open(sys.argv[1])); print(i["proxy"], i["bundle"])' \
  "$folder/rig.json")

unset HTTPS_PROXY HTTP_PROXY ALL_PROXY NO_PROXY all_proxy no_proxy
export https_proxy=$proxy http_proxy=$proxy
unshare --mount --propagation private -- sh -c 'mount --bind "$0" "$1" && shift && exec "$@"' \
  "$bundle" "$system_bundle" "$@" &
child=$!
status=0
wait "$child" || status=$?
child=
exit "$status"
