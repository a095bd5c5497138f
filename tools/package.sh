#!/usr/bin/env bash
# Builds the installable game: out/packages/office-hours_VERSION_ARCH.deb and a .tar.gz of the same
# tree (bin/, share/office-hours/content/, desktop entry and icon).
#
#   tools/package.sh              then: sudo apt-get install ./out/packages/office-hours_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
build=build/package
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DOH_WARNINGS_AS_ERRORS=ON -DOH_BUILD_TESTS=OFF \
  -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON --log-level=WARNING >/dev/null
cmake --build "$build" --target office-hours office-hours-save
mkdir -p out/packages
(cd "$build" && cpack -B "$(cd ../.. && pwd)/out/packages" >/dev/null)
rm -rf out/packages/_CPack_Packages
ls -1 out/packages/*.deb out/packages/*.tar.gz
