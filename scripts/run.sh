#!/usr/bin/env bash
# Installs what is missing, builds Quorvane, installs it under your home (~/.local, or the prefix in
# QUORVANE_PREFIX) and starts the installed program, passing on any arguments (a file to open).
# Your inventories live in your data folder, never in the build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
prefix=${QUORVANE_PREFIX:-$HOME/.local}
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DQUORVANE_TESTS=OFF -DQUORVANE_BENCH=OFF \
    -DCMAKE_INSTALL_PREFIX="$prefix" >/dev/null
cmake --build build -j"$(nproc)"
cmake --install build >/dev/null
# Earlier versions of this command kept the inventories in build/DataFiles: the program moves them
# out of the build folder it is told of here.
QUORVANE_BUILD_FOLDER="$PWD/build" exec "$prefix/bin/quorvane" "$@"
