#!/usr/bin/env bash
# Builds and plays Office Hours: installs what is missing, builds the release preset and runs the
# game with the given flags (see README.md or `tools/play.sh --help`).
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup.sh
cmake --preset release --log-level=WARNING >/dev/null
cmake --build --preset release --target office-hours office-hours-save

# No flags: until the game window lands, play one round headless and exit.
if [ $# -eq 0 ]; then set -- --headless --quit-after-level; fi
exec build/release/app/office-hours "$@"
