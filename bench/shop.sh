#!/usr/bin/env bash
# What coins and the shop cost the main menu, side by side in one run:
#   bench/shop.sh BASE_BUILD_DIR [BUILD_DIR]     (BUILD_DIR default build/release; ROUNDS=5 FRAMES=600)
# BASE_BUILD_DIR is a release build of the game from before the economy (only its office-hours
# runner is needed). Three runs per round, each headless at 720x1280, drawing offscreen (the
# screenshot at exit makes the run draw every frame), from a fresh data folder:
#   base   the base build's main menu
#   menu   this build's main menu
#   shop   this build's main menu with the watch shop open (bench/shop_watch.script)
# This build starts on bench/shop_save.json (600 coins, nothing bought, the quick-buy hint not yet
# shown), so that the shop shows prices, affordable and dear items and the quick-buy offer with its
# hint; the base build starts fresh. The rounds alternate the runs so that the machine's load falls
# on all of them alike. Prints each run's median (over the rounds) of the game thread's CPU time per
# frame and its ratio to the base menu's. The last round's screenshots are kept in $SHOTS if set.
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -ge 1 ] || { echo "usage: bench/shop.sh BASE_BUILD_DIR [BUILD_DIR]" >&2; exit 2; }
base_bin="$1/app/office-hours"
build=${2:-build/release}
bin="$build/app/office-hours"
save_tool="$build/app/office-hours-save"
for b in "$base_bin" "$bin" "$save_tool"; do
  [ -x "$b" ] || { echo "bench/shop.sh: $b is missing; build it first" >&2; exit 2; }
done
frames=${FRAMES:-600}
rounds=${ROUNDS:-5}
work=$(mktemp -d "${TMPDIR:-/tmp}/oh-shop-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
shots=${SHOTS:-$work}
mkdir -p "$shots"
export SDL_AUDIODRIVER=dummy

median_ms() {  # one run: the median of the game thread's CPU time per frame, in ms
  local name=$1 data="$work/data-$1"
  rm -rf "$data"
  local cmd
  case $name in
    base) cmd=("$base_bin") ;;
    menu) cmd=("$bin") ;;
    shop) cmd=("$bin" --script bench/shop_watch.script) ;;
  esac
  if [ "$name" != base ]; then
    mkdir -p "$data/Persistent"
    "$save_tool" to-bin bench/shop_save.json "$data/Persistent/data.bin" >/dev/null
  fi
  "${cmd[@]}" --headless --release --no-analytics --data-dir "$data" --frames "$frames" --bench \
    --screenshot "$shots/$name.png" >"$work/$name.out" 2>&1 ||
    { echo "bench/shop.sh: the $name run failed:" >&2; cat "$work/$name.out" >&2; exit 1; }
  sed -n 's/^bench: .*median \([0-9.]*\) ms.*/\1/p' "$work/$name.out"
}

declare -A samples
runs=(base menu shop)
for ((r = 0; r < rounds; ++r)); do
  for run in "${runs[@]}"; do samples[$run]+="$(median_ms "$run") "; done
done
mid() { tr ' ' '\n' <<<"$1" | grep . | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
base=$(mid "${samples[base]}")
printf '%-6s %10s %8s   %s\n' run "median ms" ratio "per round"
for run in "${runs[@]}"; do
  m=$(mid "${samples[$run]}")
  printf '%-6s %10s %8s   %s\n' "$run" "$m" "$(awk -v a="$m" -v b="$base" 'BEGIN {printf "%.3f", a / b}')" "${samples[$run]}"
done
