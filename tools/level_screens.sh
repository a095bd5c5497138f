#!/usr/bin/env bash
# Screenshots of the slingshot and stock-chart levels into docs/screens, from the scripts in
# tests/e2e (*_win_screens.script, *_lose_screens.script), each played from the level's first stage
# as the core scene's level list now has it, so the shots stay right as levels are added. Needs a
# release build.
set -euo pipefail
cd "$(dirname "$0")/.."
game=build/release/app/office-hours
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

stage_of() {
    local index
    index=$(grep -o 'scenes/levels/[A-Za-z0-9_]*\.json' content/scenes/Core.json | grep -n "/$1\.json" | cut -d: -f1)
    [ -n "$index" ] || { echo "tools/level_screens.sh: $1 is not in the level list" >&2; exit 1; }
    echo $((index - 1))
}

for level in Slingshot:slingshot StockChart:stock_chart; do
    name=${level%%:*} prefix=${level##*:}
    for script in tests/e2e/${prefix}_win_screens.script tests/e2e/${prefix}_lose_screens.script; do
        SDL_AUDIODRIVER=dummy "$game" --headless --release --data-dir "$scratch/$(basename "$script")" \
            --stage "$(stage_of "$name")" --script "$script" --frames 600 >/dev/null
        echo "$script: $(grep -o 'docs/screens/[a-z_]*\.png' "$script" | tr '\n' ' ')"
    done
done
