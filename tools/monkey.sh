#!/usr/bin/env bash
# The monkey player (tools/monkey/monkey.cpp) over every scene: the game loop once from each level of
# the level list (content/scenes/Core.json), and each scene that runs on its own (the showcases), all
# with random taps, holds, drags and keys, checking that each level has one outcome, the save loads,
# the stage never goes down and (in builds without AddressSanitizer) memory stays flat over the last
# half of each run.
# Usage: tools/monkey.sh [FRAMES] [PRESET]   (default 1,000,000 frames in all, release; asan also works)
# Prints each run's summary and "monkey: TOTAL frames in all, V violations, worst drift D kB"; exits
# non-zero on any violation.
set -euo pipefail
cd "$(dirname "$0")/.."
total=${1:-1000000}
preset=${2:-release}
build="build/$preset"
if [ -z "${OH_MONKEY_NO_BUILD:-}" ]; then
  cmake --preset "$preset" --log-level=WARNING >/dev/null
  cmake --build --preset "$preset" --target office-hours-monkey >/dev/null
fi
monkey="$PWD/$build/tools/monkey/office-hours-monkey"
rss_limit=1024
if [[ $(ldd "$monkey") == *libasan* ]]; then  # not `| grep -q`: SIGPIPE under pipefail
  # AddressSanitizer keeps freed memory in quarantine: the resident set says nothing there.
  rss_limit=100000000
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0" LSAN_OPTIONS="suppressions=$PWD/tools/lsan.supp:print_suppressions=0"
fi

levels=$(sed -n '/"levels"/,/]/p' content/scenes/Core.json | grep -c '"scenePath"')
runs=()
for ((i = 0; i < levels; i++)); do runs+=("--stage $i"); done
runs+=("--scene Showcase" "--scene Showcase3D")
per_run=$((total / ${#runs[@]} + 1))

work=$(mktemp -d "${TMPDIR:-/tmp}/oh-monkey-XXXXXX")
trap 'rm -rf "$work"' EXIT
pids=()
for n in "${!runs[@]}"; do
  # shellcheck disable=SC2086
  "$monkey" --frames "$per_run" --seed $((n + 1)) --data-dir "$work/data$n" --rss-limit-kb "$rss_limit" \
    ${runs[$n]} >"$work/out$n" 2>&1 &
  pids+=($!)
  # At most three at a time on a shared machine.
  if [ ${#pids[@]} -ge 3 ]; then wait "${pids[0]}" || true; pids=("${pids[@]:1}"); fi
done
for p in "${pids[@]}"; do wait "$p" || true; done

violations=0 frames=0 worst=0 status=0
for n in "${!runs[@]}"; do
  echo "${runs[$n]}: $(tail -1 "$work/out$n")"
  summary=$(grep '^monkey: [0-9]* frames' "$work/out$n" || true)
  if [ -z "$summary" ]; then
    sed 's/^/  /' "$work/out$n"
    status=1
    continue
  fi
  grep -v '^monkey: [0-9]* frames' "$work/out$n" | sed 's/^/  /' || true
  frames=$((frames + $(sed -n 's/^monkey: \([0-9]*\) frames.*/\1/p' <<<"$summary")))
  v=$(sed -n 's/.* \([0-9]*\) violations.*/\1/p' <<<"$summary")
  d=$(sed -n 's/.*drift \([0-9]*\) kB.*/\1/p' <<<"$summary")
  violations=$((violations + v))
  [ "$d" -le "$worst" ] || worst=$d
  if grep -q "ERROR: AddressSanitizer\|runtime error:\|ERROR: LeakSanitizer" "$work/out$n"; then status=1; fi
done
echo "monkey: $frames frames in all, $violations violations, worst drift $worst kB over the last half of a run"
[ "$violations" -eq 0 ] && [ "$status" -eq 0 ]
