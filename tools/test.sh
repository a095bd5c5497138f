#!/usr/bin/env bash
# Builds Office Hours with a preset (release, dev or asan; default release) and runs every test
# (tools/ctest_run.sh: a failing test runs once more, and an intermittent one is reported loudly).
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-release}

bash tools/setup.sh
cmake --preset "$preset" --log-level=WARNING >/dev/null
cmake --build --preset "$preset"
# Rendering tests need a display; without one (CI) they get a virtual one. Under the sanitizers
# they draw offscreen instead: LeakSanitizer's exit scan crashes in its own thread tracer while the
# X11 GL driver's threads are alive (the tests pass; the tracer takes the process down). Offscreen
# it still happens now and then with the software rasteriser's threads ("Tracer caught signal 11",
# "LeakSanitizer has encountered a fatal error" after the test has passed): the run once more that
# tools/ctest_run.sh gives a failed test absorbs it, and reports it.
if [ -z "${DISPLAY:-}" ] && [ "$preset" != asan ] && command -v xvfb-run >/dev/null; then
  exec xvfb-run -a bash tools/ctest_run.sh "$preset"
fi
exec bash tools/ctest_run.sh "$preset"
