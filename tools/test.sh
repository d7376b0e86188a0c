#!/usr/bin/env bash
# Builds everything and runs every test: the native unit tests (sanitizers on),
# a short run of each fuzz target, the Windows test programs under Wine, the
# native Linux program's tests, and the page script in headless Chromium.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh

# Every include in src/ points down the layers.
python3 tools/check-layers.py

cmake --preset native
cmake --build --preset native
ctest --preset native

# Each fuzz target for about 20 seconds from its seed corpus; a finding fails.
cmake --preset fuzz
cmake --build --preset fuzz
ctest --preset fuzz

cmake --preset windows
cmake --build --preset windows
ctest --preset windows

# The native Linux program (GTK 3, WebKitGTK) and its tests.
cmake --preset linux
cmake --build --preset linux
ctest --preset linux

bash tests/page/run.sh
