#!/usr/bin/env bash
# The benchmark: the stripped size of Quorvan3.exe and the DLLs it imports, the
# share of it that the public suffix table takes, its start-up time under Wine beside a bare Win32 window (the floor), and the round
# trip of a message to its main window while the browser starts against the same
# after start-up (the start-up wait must block in the message queue, not sleep).
# Targets: under 256 KB, a start-up ratio of at most 1.15, a round-trip ratio of
# at most 1.5. The start-up is timed in rounds, each running both programs, the
# first of them alternating; the ratio is given with the spread of the rounds'
# own ratios and a 95 % interval (bench/spread.py), and the target is "met" only
# when the whole interval is at or under it. Then the Linux program beside
# MiniBrowser (bench/linux.sh), where it can run (as root, with WebKitGTK's
# development files).
#
#   bench/run.sh [rounds [samples]]   (default 15 rounds, 200 round trips each)
# BUILD_DIR names the Windows build tree (default build/windows); it is
# configured and built as needed.
set -euo pipefail

root=$(cd -- "$(dirname -- "$0")/.." && pwd)
build=$(realpath -m -- "${BUILD_DIR:-$root/build/windows}")
rounds=${1:-15}
samples=${2:-200}
[[ $rounds =~ ^([2-9]|[1-9][0-9]+)$ && $samples =~ ^[1-9][0-9]*$ ]] ||
  { echo "usage: $0 [rounds (2 or more) [samples]]" >&2; exit 2; }

if [[ ! -f $build/CMakeCache.txt ]]; then
  cmake --preset windows -S "$root" -B "$build" >/dev/null
fi
cmake --build "$build" -j2 --target Quorvan3 standin_runtime bare_window bench_measure >/dev/null

exe=$build/Quorvan3.exe
bare=$build/bench/bare_window.exe
/usr/bin/python3 - "$exe" "$bare" <<'PY'
import os, sys
import pefile

for path in sys.argv[1:]:
    pe = pefile.PE(path, fast_load=True)
    pe.parse_data_directories(directories=[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_IMPORT"]])
    dlls = sorted(entry.dll.decode("ascii").lower() for entry in getattr(pe, "DIRECTORY_ENTRY_IMPORT", []))
    size = os.path.getsize(path)
    print("%-16s %8d bytes (%.1f KB) stripped; imports %s" % (os.path.basename(path), size, size / 1024, " ".join(dlls)))
size = os.path.getsize(sys.argv[1])
print("%-16s %s (target: under 256 KB)" % ("size", "met" if size < 256 * 1024 else "NOT MET"))
PY

# The table is constant data in sections of its own (-fdata-sections), all
# named after it; their sizes in its object are what it adds to the program.
table_object=$build/CMakeFiles/quorvan_search.dir/generated/public_suffix_table.cpp.obj
table=$(x86_64-w64-mingw32-size -A "$table_object" | awk '$1 ~ /^\.rdata\$publicSuffix/ { sum += $2 } END { print sum + 0 }')
((table > 0)) || { echo "no public suffix table in $table_object" >&2; exit 1; }
awk -v table="$table" -v exe="$(stat -c %s "$exe")" 'BEGIN {
  printf "%-16s %8d bytes (%.1f KB), %.1f%% of Quorvan3.exe\n", "suffix table", table, table / 1024, 100 * table / exe }'

measured=$(mktemp)
trap 'rm -f -- "$measured"' EXIT
QUORVAN_EXE=$exe QUORVAN_STANDIN_DLL=$build/standin/WebView2Loader.dll QUORVAN_BARE_EXE=$bare \
  QUORVAN_BUILD_DIR=$build "$root/tools/wine-run.sh" "$build/bench/bench_measure.exe" "$rounds" "$samples" |
  tee "$measured"
# The rounds' pairs (Quorvan3, bare window) summed up as the Linux benchmark does.
/usr/bin/python3 - "$root/bench" "$measured" <<'PY'
import re, sys
sys.path.insert(0, sys.argv[1])
import spread

pairs = [(float(a), float(b)) for a, b in
         re.findall(r"^round \d+: ([0-9.]+) ([0-9.]+)$", open(sys.argv[2]).read(), re.M)]
if len(pairs) < 2:
    sys.exit("start-up: fewer than two rounds measured")
print(spread.Summary(pairs, 1.15).line("start-up"))
PY

echo
if [[ $(id -u) == 0 ]] && pkg-config --exists webkit2gtk-4.1 2>/dev/null; then
  "$root/bench/linux.sh"
else
  echo "linux: not measured (bench/linux.sh needs root and libwebkit2gtk-4.1-dev)"
fi
