#!/usr/bin/env bash
# Runs one fuzz target: fuzz-run.sh <target> <seed corpus> <work folder> [libFuzzer options...]
# The seeds kept in the repository are read, never written: what the run finds
# goes to <work folder>/corpus, and an input that breaks a property or crashes
# to <work folder>/ (crash-*, leak-*, timeout-*). Prints the executions and the
# findings; the exit status is not zero when there is a finding.
set -uo pipefail
target=$1 seeds=$2 work=$3
shift 3
mkdir -p "$work/corpus"
log="$work/last-run.log"
"$target" -artifact_prefix="$work/" -print_final_stats=1 "$@" "$work/corpus" "$seeds" >"$log" 2>&1
status=$?
executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
findings=$(grep -c 'Test unit written to' "$log")
echo "$(basename "$target"): ${executions:-0} executions, ${findings} findings, exit status ${status}"
if ((status != 0)); then
  tail -n 60 "$log"
fi
exit "$status"
