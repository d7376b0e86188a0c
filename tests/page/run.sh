#!/usr/bin/env bash
# Runs the page script's tests in headless Chromium. Installs the pinned npm
# packages first when they are missing or older than the lock file; never
# downloads a browser (the system's chromium is used).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$root"

export PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1

if [ ! -x /usr/bin/chromium ]; then
  echo "run.sh: /usr/bin/chromium is missing (Debian package chromium)" >&2
  exit 1
fi

installed=node_modules/.package-lock.json
if [ ! -f "$installed" ] || [ package-lock.json -nt "$installed" ]; then
  npm ci --no-audit --no-fund --prefer-offline
fi

# Test files named by the shell, which every node version with a test runner
# takes alike.
exec node --test tests/page/*.test.js
