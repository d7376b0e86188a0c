#!/usr/bin/env bash
# The long fuzzing campaign: every fuzz target of the fuzz preset (see
# cmake/fuzz.cmake) for a number of executions each, starting from its seed
# corpus in tests/fuzz/corpus/. Prints each target's executions and findings;
# what a run finds is kept under build/fuzz/fuzz-long/<target>/ (crash-* and
# the grown corpus). The exit status is not zero when any target found something.
#
#   bench/fuzz.sh [executions]   (default 10000000 each)
set -uo pipefail

root=$(cd -- "$(dirname -- "$0")/.." && pwd)
runs=${1:-10000000}
[[ $runs =~ ^[1-9][0-9]*$ ]] || { echo "usage: $0 [executions]" >&2; exit 2; }

cd "$root"
cmake --preset fuzz >/dev/null && cmake --build --preset fuzz >/dev/null || exit 1

failed=0
for target in build/fuzz/fuzz_*; do
  [[ -x $target && -f $target ]] || continue
  name=${target##*/fuzz_}
  start=$SECONDS
  bash tools/fuzz-run.sh "$target" "tests/fuzz/corpus/$name" "build/fuzz/fuzz-long/$name" -runs="$runs" | head -n 1
  status=${PIPESTATUS[0]}
  echo "  ($((SECONDS - start)) s)"
  ((status == 0)) || failed=1
done
exit "$failed"
