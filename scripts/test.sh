#!/usr/bin/env bash
# Installs what is missing, builds Quorvane and runs every test: the headless tests, the same tests
# under AddressSanitizer and UndefinedBehaviorSanitizer, and the real-desktop checks under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh --tests
jobs=$(nproc)

echo "== house rules"
# Connections use pointer-to-member syntax only.
if grep -rnE '\b(SIGNAL|SLOT)\(' --include='*.cpp' --include='*.h' app cli inventory reports store toolkit ui tests bench; then
    echo "string-based connections found" >&2
    exit 1
fi

echo "== build and headless tests"
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-test -j"$jobs"
ctest --test-dir build-test --output-on-failure -j"$jobs"

echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DQUORVANE_SANITIZE=ON -DQUORVANE_BENCH=OFF >/dev/null
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
LSAN_OPTIONS=suppressions="$PWD/tests/lsan.supp":print_suppressions=0 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-asan --output-on-failure -j"$jobs"

echo "== real desktop"
tests/desktop/run.sh build-test/quorvane build-test/tests/layout_probe

echo "All tests passed."
