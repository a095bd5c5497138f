#!/usr/bin/env bash
# Per-frame cost of levels side by side in one run, against the whack-a-slacker level:
#   bench/levels.sh [BUILD_DIR] [LEVEL...]     (default build/release; SigningPapers Slingshot StockChart)
# Each level is played headless and rendered offscreen (the screenshot at exit makes the run
# draw every frame), from its first stage in the core scene's level list, for FRAMES frames
# (default 300) after pressing the work button, by bench/level_bench_LEVEL.script where the level
# has one (the signing level's drags in every frame) and bench/level_bench.script (no input)
# otherwise; the rounds alternate the levels so that the
# machine's load falls on all of them alike. Prints each level's median of the game thread's CPU
# time per frame over the rounds and its ratio to whack-a-slacker's.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
shift || true
levels=("$@")
[ ${#levels[@]} -gt 0 ] || levels=(SigningPapers Slingshot StockChart)
frames=${FRAMES:-300}
rounds=${ROUNDS:-3}
bin="$build/app/office-hours"
work=$(mktemp -d "${TMPDIR:-/tmp}/oh-level-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT

# The level list's order, from the core scene.
mapfile -t list < <(grep -o 'scenes/levels/[A-Za-z0-9_]*\.json' content/scenes/Core.json | sed 's#.*/##; s#\.json##')
stage_of() {
  for i in "${!list[@]}"; do [ "${list[$i]}" = "$1" ] && { echo "$i"; return; }; done
  echo "bench/levels.sh: $1 is not in the level list" >&2; exit 2
}

median_ms() {  # one run: the median of the game thread's CPU time per frame, in ms
  local script=bench/level_bench_$1.script
  [ -f "$script" ] || script=bench/level_bench.script
  SDL_AUDIODRIVER=dummy "$bin" --headless --release --data-dir "$work/data-$1" --stage "$(stage_of "$1")" \
    --script "$script" --frames "$frames" --bench --screenshot "$work/$1.png" |
    sed -n 's/^bench: .*median \([0-9.]*\) ms.*/\1/p'
}

declare -A samples
all=(WhackASlacker "${levels[@]}")
for ((r = 0; r < rounds; ++r)); do
  for level in "${all[@]}"; do samples[$level]+="$(median_ms "$level") "; done
done
mid() { tr ' ' '\n' <<<"$1" | grep . | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
base=$(mid "${samples[WhackASlacker]}")
printf '%-14s %10s %8s\n' level "median ms" ratio
for level in "${all[@]}"; do
  m=$(mid "${samples[$level]}")
  printf '%-14s %10s %8s\n' "$level" "$m" "$(awk -v a="$m" -v b="$base" 'BEGIN {printf "%.2f", a / b}')"
done
