#!/usr/bin/env bash
# Whether two builds draw the same pictures: the main menu, the watch shop, every level a moment
# into play (started from the menu by bench/level_bench.script, or the level's own bench script),
# the whack-a-slacker level won, and the showcase and glass scenes, each headless at 720x1280
# from a fresh data folder, screenshot at exit, compared pixel by pixel (bench/png_diff.py). The
# first build runs twice: what differs between its own two runs (a hint picked at random) is left
# out.
#   bench/screens_diff.sh BUILD_DIR_A BUILD_DIR_B       (FRAMES=240 frames a run)
# Exit code 0 when every picture is the same.
set -uo pipefail
cd "$(dirname "$0")/.."
[ $# -eq 2 ] || { echo "usage: bench/screens_diff.sh BUILD_DIR_A BUILD_DIR_B" >&2; exit 2; }
frames=${FRAMES:-240}
work=$(mktemp -d "${TMPDIR:-/tmp}/oh-screens-XXXXXX")
trap 'rm -rf "$work"' EXIT
export SDL_AUDIODRIVER=dummy
mapfile -t levels < <(grep -o 'scenes/levels/[A-Za-z0-9_]*\.json' content/scenes/Core.json | sed 's#.*/##; s#\.json##')

runs=("menu|" "shop|--script bench/shop_watch.script" "whack_won|--stage STAGE:WhackASlacker --script tests/e2e/whack_win.script")
for i in "${!levels[@]}"; do
  script=bench/level_bench_${levels[$i]}.script
  [ -f "$script" ] || script=bench/level_bench.script
  runs+=("${levels[$i]}|--stage $i --script $script")
done
for scene in Showcase Showcase3D GlassDemo; do runs+=("$scene|--scene $scene"); done

stage_of() { for i in "${!levels[@]}"; do [ "${levels[$i]}" = "$1" ] && echo "$i"; done; }
status=0
for run in "${runs[@]}"; do
  name=${run%%|*} args=${run#*|}
  args=${args//STAGE:WhackASlacker/$(stage_of WhackASlacker)}
  for side in a b a2; do
    build=$1; [ $side = b ] && build=$2
    # shellcheck disable=SC2086
    "$build/app/office-hours" --headless --release --no-analytics --data-dir "$work/data-$name-$side" \
      --frames "$frames" $args --screenshot "$work/$name-$side.png" >"$work/$name-$side.log" 2>&1 ||
      { echo "$name: the run with $build failed (see below)"; tail -3 "$work/$name-$side.log"; status=1; }
  done
  printf '%-14s ' "$name"
  python3 bench/png_diff.py "$work/$name-a.png" "$work/$name-b.png" "$work/$name-a2.png" || status=1
done
exit $status
