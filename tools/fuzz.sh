#!/usr/bin/env bash
# Runs the libFuzzer targets of tests/fuzz (the fuzz preset: Clang 14 with AddressSanitizer and
# UndefinedBehaviorSanitizer): the binary and JSON save readers, the scene loader, the script parser.
# Usage: tools/fuzz.sh [SECONDS] [TARGET...]   (default 20 seconds each, every target)
# Each target starts from its seeds in tests/fuzz/corpus/<target> and keeps what it finds in
# build/fuzz/corpus/<target> for the next run (the seeds in tests/ are never written). A crash leaves
# its input in build/fuzz/artifacts/ and fails the run. One line per target gives the executions.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(save_bin save_json scene script)

bash tools/setup.sh
cmake --preset fuzz --log-level=WARNING >/dev/null
# Only the fuzz targets and what they link: the rest of the tree is built and tested by the other
# presets, and on a small CI machine a fourth whole build is time the fuzzing does not need.
cmake --build --preset fuzz --target fuzz_targets

status=0
for t in "${targets[@]}"; do
  case "$t" in
    scene) max_len=32768 ;;
    script) max_len=8192 ;;
    *) max_len=4096 ;;
  esac
  work="build/fuzz/corpus/$t"
  artifacts="build/fuzz/artifacts/$t/"
  mkdir -p "$work" "$artifacts"
  log="build/fuzz/$t.log"
  if ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" UBSAN_OPTIONS="print_stacktrace=1" \
     "build/fuzz/tests/fuzz/fuzz_$t" -max_total_time="$seconds" -max_len="$max_len" -timeout=10 \
       -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$artifacts" "$work" "tests/fuzz/corpus/$t" \
       >"$log" 2>&1; then
    runs=$(sed -n 's/^Done \([0-9]*\) runs.*/\1/p' "$log" | tail -1)
    echo "fuzz $t: ${runs:-?} executions in ${seconds} s, corpus $(ls "$work" | wc -l) inputs, no crash"
  else
    echo "fuzz $t: FAILED, see $log and $artifacts" >&2
    grep -m1 -A30 "ERROR\|runtime error\|deadly signal" "$log" >&2 || tail -30 "$log" >&2
    status=1
  fi
done
exit $status
