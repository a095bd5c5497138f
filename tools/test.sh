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
# they draw offscreen instead. The asan preset also sets intercept_tls_get_addr=0: this
# AddressSanitizer guesses where a library's dynamic TLS block starts from the glibc 2.19 layout, and
# on this glibc a block that happens to sit 16 bytes past a page boundary is taken for it, so
# LeakSanitizer's exit scan reads a made-up range and its thread tracer dies ("Tracer caught signal
# 11" after the tests passed). Dynamic TLS blocks are ordinary heap blocks reached through the
# thread's DTV, so the leak scan still sees what they point to.
if [ -z "${DISPLAY:-}" ] && [ "$preset" != asan ] && command -v xvfb-run >/dev/null; then
  exec xvfb-run -a bash tools/ctest_run.sh "$preset"
fi
exec bash tools/ctest_run.sh "$preset"
