#!/usr/bin/env bash
# Screenshots of the whack-a-slacker level on the screen shapes it is checked at, into docs/screens:
# a portrait phone (720x1280), a tall notched phone (1170x2532, 141 px notch), a landscape window
# (1280x720), and the won screen with its confetti. The stage is the level's place in the core
# scene's level list, so the shots stay right as levels are added. Needs a release build.
set -euo pipefail
cd "$(dirname "$0")/.."
game=build/release/app/office-hours
index=$(grep -o '"scenePath": *"scenes/levels/[A-Za-z]*\.json"' content/scenes/Core.json | grep -v -n '^$' |
        grep 'WhackASlacker' | cut -d: -f1)
stage=$((index - 1))
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

shot() {  # name size [safe area] script frames
    local name=$1 size=$2 safe=$3 script=$4 frames=$5
    local extra=()
    [ -n "$safe" ] && extra=(--safe-area "$safe")
    sed "s|SHOT|docs/screens/$name.png|" "$script" >"$scratch/$name.script"
    "$game" --headless --data-dir "$scratch/$name" --stage "$stage" --size "$size" "${extra[@]}" \
        --script "$scratch/$name.script" --frames "$frames" >/dev/null 2>&1
    echo "docs/screens/$name.png"
}

shot whack_720x1280 720x1280 "" tests/e2e/whack_look.script 200
shot whack_1170x2532_notch 1170x2532 0,141,1170,2391 tests/e2e/whack_look.script 200
shot whack_1280x720 1280x720 "" tests/e2e/whack_look.script 200
shot whack_won_confetti 720x1280 "" tests/e2e/whack_won_look.script 1400
