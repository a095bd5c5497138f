#!/usr/bin/env bash
# Runs a preset's tests. A test that fails is run once more on its own; if it passes then, the run
# passes, but the first failure's whole output is printed at the very end (and kept in
# build/PRESET/flaky-tests.log) so that an intermittent fault stays visible instead of hidden. A
# test that fails twice fails the run, and its output is repeated at the end as well, where a
# truncated log still shows it.
# Usage: tools/ctest_run.sh PRESET [ctest arguments...]
set -uo pipefail
cd "$(dirname "$0")/.."
preset=$1
shift
dir=build/$preset/Testing/Temporary

# The output of every test named in $dir/LastTestsFailed.log, taken from $dir/LastTest.log.
failed_output() {
  local failed=$dir/LastTestsFailed.log
  [ -f "$failed" ] || return 0
  while IFS= read -r line; do
    name=${line#*:}
    echo "---------------- $name ----------------"
    awk -v n="$name" '
      index($0, " Testing: ") && substr($0, index($0, " Testing: ") + 10) == n { on = 1 }
      on { print }
      on && index($0, "\"" n "\" end time:") == 1 { on = 0 }' "$dir/LastTest.log" | tail -n 200
  done <"$failed"
}

ctest --preset "$preset" "$@"
rc=$?
[ "$rc" -eq 0 ] && exit 0
if [ ! -s "$dir/LastTestsFailed.log" ]; then
  exit "$rc"  # ctest itself failed (no tests ran), nothing to run again
fi

first=$(failed_output)
firstNames=$(cut -d: -f2- "$dir/LastTestsFailed.log")
echo
echo "== $(echo "$firstNames" | wc -l) test(s) failed; running them once more =="
ctest --preset "$preset" --rerun-failed "$@"
rc=$?
if [ "$rc" -eq 0 ]; then
  printf '%s\n' "$first" >"build/$preset/flaky-tests.log"
  echo
  echo "== INTERMITTENT: failed once, then passed on their own. First run's output: =="
  printf '%s\n' "$first"
  echo "== INTERMITTENT tests (output above, also in build/$preset/flaky-tests.log): =="
  printf '  %s\n' $firstNames
  exit 0
fi
echo
echo "== FAILED twice. Output of the second run: =="
failed_output
exit "$rc"
