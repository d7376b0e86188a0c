#!/usr/bin/env bash
# Runs a command with the bridge to headless Chromium running beside it:
# starts tests/live/bridge.js, waits until it listens, exports its port as
# QUORVAN_BRIDGE_PORT (what the stand-in's chromium mode connects to), runs
# the command and ends the bridge, with its browser and test sites, when the
# command ends, fails or is interrupted.
#
#   tests/live/with-bridge.sh [--offline [--refuse HOST]...] COMMAND [ARGS...]
#
# --offline maps every host name to the local test sites (tests/live/sites.js);
# --refuse HOST makes connections to HOST refused instead.
# The exit code is the command's own.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
bridge_args=()
while [[ ${1:-} == --offline || ${1:-} == --refuse ]]; do
  if [[ $1 == --refuse ]]; then
    [[ $# -ge 2 ]] || { echo "with-bridge: --refuse needs a host name" >&2; exit 2; }
    bridge_args+=(--refuse "$2")
    shift 2
  else
    bridge_args+=(--offline)
    shift
  fi
done
[[ $# -ge 1 ]] || { echo "usage: $0 [--offline [--refuse HOST]...] COMMAND [ARGS...]" >&2; exit 2; }
[[ -x /usr/bin/chromium ]] || { echo "with-bridge: /usr/bin/chromium is missing (Debian package chromium)" >&2; exit 2; }
[[ -d $root/node_modules/playwright-core ]] || {
  echo "with-bridge: playwright-core is not installed; run: npm ci (tests/page/run.sh does)" >&2
  exit 2
}

scratch=$(mktemp -d "${TMPDIR:-/tmp}/with-bridge.XXXXXX")
bridge_pid=
command_pid=
cleanup() {
  local rc=$?
  trap - EXIT INT TERM HUP
  if [[ -n $command_pid ]]; then
    kill "$command_pid" 2>/dev/null || true
    wait "$command_pid" 2>/dev/null || true
  fi
  if [[ -n $bridge_pid ]]; then
    kill "$bridge_pid" 2>/dev/null || true
    wait "$bridge_pid" 2>/dev/null || true
  fi
  rm -rf -- "$scratch"
  exit "$rc"
}
trap cleanup EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 node "$root/tests/live/bridge.js" --port-file "$scratch/port" "${bridge_args[@]}" \
  </dev/null 2> >(sed -u 's/^/[bridge] /' >&2) &
bridge_pid=$!

# The port file appears (renamed into place, so whole) once the bridge listens.
for ((tries = 0; tries < 600; tries++)); do
  [[ -s $scratch/port ]] && break
  kill -0 "$bridge_pid" 2>/dev/null || { echo "with-bridge: the bridge ended before it listened" >&2; exit 2; }
  sleep 0.1
done
[[ -s $scratch/port ]] || { echo "with-bridge: the bridge did not listen within 60 seconds" >&2; exit 2; }
QUORVAN_BRIDGE_PORT=$(tr -dc '0-9' <"$scratch/port")
export QUORVAN_BRIDGE_PORT

"$@" &
command_pid=$!
rc=0
wait "$command_pid" || rc=$?
command_pid=
exit "$rc"
