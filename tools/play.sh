#!/usr/bin/env bash
# Builds and plays Office Hours: installs what is missing, builds the release preset and runs the
# game with the given flags (see README.md or `tools/play.sh --help`).
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup.sh
cmake --preset release --log-level=WARNING >/dev/null
cmake --build --preset release --target office-hours office-hours-save

# Without a display there is no window to open: say how to play anyway.
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [[ " $* " != *" --headless "* ]]; then
  echo "play.sh: no display found; run under a desktop session, or e.g. 'xvfb-run -a tools/play.sh'," >&2
  echo "         or headless: 'tools/play.sh --headless --frames 600 --screenshot shot.png'" >&2
fi
exec build/release/app/office-hours "$@"
