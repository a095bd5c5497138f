#!/usr/bin/env bash
# Frame cost of the glass: three panes shattered in the same frame (scenes/GlassBench.json, walked
# into by tests/e2e/glass_bench.script), side by side with the whack-a-slacker level played by its
# win script, in interleaved rounds of the same run. Headless; add --render to draw offscreen too.
#
#   tools/bench-glass.sh [rounds] [--render]      (default 3 rounds, build/release)
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-3}
render=()
[ "${2:-}" = "--render" ] && render=(--screenshot /dev/null)
bin=build/release/app/office-hours
# The whack-a-slacker level's stage is its place in the level list.
stage=$(grep -o '"scenePath": *"scenes/levels/[A-Za-z]*\.json"' content/scenes/Core.json |
        grep -n WhackASlacker | cut -d: -f1)
stage=$((stage - 1))
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
for ((r = 1; r <= rounds; r++)); do
  SDL_AUDIODRIVER=dummy "$bin" --headless --scene GlassBench --script tests/e2e/glass_bench.script --frames 540 \
    --bench "${render[@]}" --data-dir "$data/g$r" 2>/dev/null | sed -n 's/^bench: /glass (3 panes) round '"$r"': /p'
  SDL_AUDIODRIVER=dummy "$bin" --headless --stage "$stage" --script tests/e2e/whack_win.script --frames 540 \
    --bench "${render[@]}" --data-dir "$data/w$r" 2>/dev/null | sed -n 's/^bench: /whack-a-slacker round '"$r"': /p'
done
