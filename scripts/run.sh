#!/usr/bin/env bash
# Installs what is missing, builds Quorvane, installs it under your home (~/.local, or the prefix in
# QUORVANE_PREFIX) and starts the installed program, passing on any arguments (a file to open). Under
# a prefix of your own it says whether the desktop's menu will show Quorvane.
# Your inventories live in your data folder, never in the build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
source scripts/desktop-entry.sh
prefix=$(realpath -m -s -- "${QUORVANE_PREFIX:-$HOME/.local}")
# The desktop entry names the program by its path when the prefix's bin is not on PATH (and by its
# name again when it is, whatever an earlier run left in the build's cache).
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DQUORVANE_TESTS=OFF -DQUORVANE_BENCH=OFF \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DQUORVANE_DESKTOP_EXEC="$(desktop_entry_exec "$prefix")" >/dev/null
cmake --build build -j"$(nproc)"
cmake --install build >/dev/null
# A prefix of your own may lie where the desktop does not look.
[[ -z "${QUORVANE_PREFIX:-}" ]] || desktop_entry_notes "$prefix"
# Earlier versions of this command kept the inventories in build/DataFiles: the program moves them
# out of the build folder it is told of here.
QUORVANE_BUILD_FOLDER="$PWD/build" exec "$prefix/bin/quorvane" "$@"
