#!/usr/bin/env bash
# No heap allocation in a steady frame of any scene the game ships: steady_allocations.sh SCENE
# plays SCENE headless, drawing every frame offscreen, with --bench, and fails when any steady
# frame (BenchReport.h: the second half of the run, a second or more after the last scene load)
# counted an allocation. OH_BIN names the runner; the working directory is the repo root.
#
#   menu          the main menu, left alone
#   shop          the main menu with the watch shop open
#   level-NAME    the level NAME of the core scene's level list, played: the tapping player of
#                 tests/e2e/whack_win.script, a drag moving in every frame (the signing level's
#                 bench/level_bench_SigningPapers.script, the calendar's steady/calendar_drag.script),
#                 the holds of tests/e2e/assign_tasks_win_screens.script (screenshots left out), or
#                 bench/level_bench.script where the level plays by itself
#   won, lost     the won screen (the stock-chart level won) and the lost screen (a worker of the
#                 whack-a-slacker level asleep), left up
set -uo pipefail

: "${OH_BIN:?}"
WORK=$(mktemp -d "${TMPDIR:-/tmp}/oh-steady-XXXXXX")
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# A level's stage is its place in the level list.
stage_of() {
  local i
  i=$(grep -o 'scenes/levels/[A-Za-z0-9_]*\.json' content/scenes/Core.json | grep -nx "scenes/levels/$1\.json" | cut -d: -f1)
  [ -n "$i" ] || fail "$1 is not in the level list of content/scenes/Core.json"
  echo $((i - 1))
}
# A screenshot script of tests/e2e without its screenshots (they would write into docs/).
played() { grep -v '^screenshot' "tests/e2e/$1.script" >"$WORK/$1.script"; echo "$WORK/$1.script"; }

scene=${1:-}
frames=300
args=()
case "$scene" in
  menu) ;;
  shop) args=(--script tests/app/steady/shop.script) ;;
  level-AssignTasks) args=(--stage "$(stage_of AssignTasks)" --script "$(played assign_tasks_win_screens)") ;;
  level-Calendar) frames=540 args=(--stage "$(stage_of Calendar)" --script tests/app/steady/calendar_drag.script) ;;
  level-SigningPapers) args=(--stage "$(stage_of SigningPapers)" --script bench/level_bench_SigningPapers.script) ;;
  level-Slingshot) args=(--stage "$(stage_of Slingshot)" --script bench/level_bench.script) ;;
  level-StockChart) args=(--stage "$(stage_of StockChart)" --script bench/level_bench.script) ;;
  level-WhackASlacker) args=(--stage "$(stage_of WhackASlacker)" --script tests/e2e/whack_win.script) ;;
  # The won screen is up about 4 s in, the lost one about 4.3 s in: the second half is the screen.
  won) frames=540 args=(--stage "$(stage_of StockChart)" --script tests/app/steady/won.script) ;;
  lost) frames=540 args=(--stage "$(stage_of WhackASlacker)" --script tests/app/steady/lost.script) ;;
  *) fail "unknown scene '$scene'" ;;
esac

SDL_AUDIODRIVER=dummy "$OH_BIN" --strict --headless --release --no-analytics --data-dir "$WORK/data" \
  --frames "$frames" --bench --screenshot "$WORK/last.png" "${args[@]}" >"$WORK/out" 2>"$WORK/err" ||
  { cat "$WORK/out" "$WORK/err"; fail "the run exited with $?"; }
line=$(grep '^bench allocations:' "$WORK/out") || { cat "$WORK/out"; fail "no allocations line"; }
echo "$scene: $line"
if [ "$line" = "bench allocations: not counted" ]; then
  echo "ok: skipped, this build does not count allocations (a sanitizer's allocator)"
  exit 0
fi
[[ $line =~ steady\ frames:\ median\ ([0-9]+),\ max\ ([0-9]+)\ over\ ([0-9]+) ]] || fail "cannot read '$line'"
steadyMax=${BASH_REMATCH[2]} steadyFrames=${BASH_REMATCH[3]}
[ "$steadyFrames" -ge $((frames / 3)) ] || fail "only $steadyFrames steady frames of $frames"
[ "$steadyMax" -eq 0 ] || fail "$scene: a steady frame allocated $steadyMax times (app/AllocationCounter.h tells how to find where)"
