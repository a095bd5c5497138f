#!/usr/bin/env bash
# Measures the game's CPU use in a window that is visible, then minimised, then restored, 10 s each,
# on a virtual display with a window manager (Xvfb + openbox; installed when missing). A minimised
# game must not draw or mix sound, so its CPU use should drop to near zero and come back after.
#
#   tools/measure-minimised.sh [build dir]     (default build/release)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
seconds=${SECONDS_PER_PHASE:-10}
for tool in Xvfb openbox xdotool; do
  command -v "$tool" >/dev/null || { echo "installing $tool"; apt-get install -y -qq xvfb openbox xdotool >/dev/null; }
done
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x1400x24 >/dev/null 2>&1 &
xvfb=$!
trap 'kill $game $wm $xvfb 2>/dev/null || true' EXIT
sleep 1
DISPLAY=$display openbox >/dev/null 2>&1 &
wm=$!
sleep 1
data=$(mktemp -d)
DISPLAY=$display SDL_AUDIODRIVER=dummy "$build/app/office-hours" --data-dir "$data" >/dev/null 2>&1 &
game=$!
sleep 3
window=$(DISPLAY=$display xdotool search --sync --pid "$game" | head -n 1)
ticks=$(getconf CLK_TCK)
cpu() { awk '{print $14 + $15}' "/proc/$game/stat"; }
phase() {
  local before after
  before=$(cpu); sleep "$seconds"; after=$(cpu)
  awk -v b="$before" -v a="$after" -v t="$ticks" -v s="$seconds" -v n="$1" \
    'BEGIN { printf "%-10s %6.1f %% of one core over %d s\n", n, 100 * (a - b) / t / s, s }'
}
phase visible
DISPLAY=$display xdotool windowminimize "$window"
sleep 1
phase minimised
DISPLAY=$display xdotool windowactivate "$window" 2>/dev/null || DISPLAY=$display xdotool windowmap "$window"
sleep 1
phase restored
kill -0 "$game" || { echo "the game exited"; exit 1; }
