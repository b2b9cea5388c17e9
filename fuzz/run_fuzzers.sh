#!/bin/bash
# Runs every fuzz target built in BUILD/fuzz one after another for SECONDS each, starting
# from its seed corpus in fuzz/corpus/<target>/ (never written: new inputs go to
# BUILD/fuzz/work/<target>/, findings to BUILD/fuzz/findings/). Prints the executions and
# the outcome of each target; fails when any target found a crash, a leak, a time-out or
# a broken rule.
#   fuzz/run_fuzzers.sh BUILD SECONDS [target...]
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:?build folder}" && pwd)"
seconds="${2:-60}"
shift 2 || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(settings_file symbols_avocet symbols_motorola listing expression dispatcher key_decoder
           float_text evm_monitor evm_srecord)
fi

bin="$build/fuzz"
work="$bin/work"
findings="$bin/findings"
mkdir -p "$work" "$findings"
failed=0
summary=""
for target in "${targets[@]}"; do
  if [ ! -x "$bin/$target" ]; then
    echo "fuzz: $bin/$target is not built" >&2
    failed=1
    continue
  fi
  mkdir -p "$work/$target"
  log="$bin/$target.log"
  echo "== fuzz $target for ${seconds}s"
  "$bin/$target" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
    -print_final_stats=1 -artifact_prefix="$findings/$target-" \
    "$work/$target" "$here/corpus/$target" >"$log" 2>&1
  status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  if [ $status -eq 0 ]; then
    outcome="no crash"
  else
    outcome="FAILED (status $status, log $log)"
    failed=1
    grep -E "ERROR|vok fuzz:|SUMMARY|Test unit written" "$log" | head -20
  fi
  summary+=$(printf '%-18s %10s executions  %s' "$target" "${runs:-?}" "$outcome")$'\n'
done
echo "== fuzz summary (${seconds}s a target)"
printf '%s' "$summary"
exit $failed
