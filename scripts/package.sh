#!/usr/bin/env bash
# Builds Quorvane's Debian package (quorvane_VERSION_ARCH.deb) with CPack and prints its path.
#   scripts/package.sh             a release build in build-package
#   scripts/package.sh BUILD_DIR   packages an existing, built folder as it is (CI packages its release
#                                  build, which holds only the program, not every test)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh --package
build=${1:-build-package}
# The package's desktop entry starts quorvane from PATH, also from a build that scripts/run.sh made
# for a prefix of its own.
if [[ $# -eq 0 ]]; then
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUORVANE_TESTS=OFF -DQUORVANE_BENCH=OFF \
        -DQUORVANE_DESKTOP_EXEC=quorvane >/dev/null
    cmake --build "$build" -j"$(nproc)" >&2
else
    cmake -S . -B "$build" -DQUORVANE_DESKTOP_EXEC=quorvane >/dev/null
fi
rm -f "$build"/quorvane_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
ls "$PWD/$build"/quorvane_*.deb
