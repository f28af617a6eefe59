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

echo "== install tree and package"
# What "cmake --install" puts on the system, validated as the desktop and AppStream see it; then the
# Debian package of the same build, checked by lintian, installed with apt-get and run.
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
DESTDIR="$stage" cmake --install build-test --prefix /usr >/dev/null
desktop-file-validate "$stage/usr/share/applications/org.quorvane.Quorvane.desktop"
appstreamcli validate --no-net "$stage/usr/share/metainfo/org.quorvane.Quorvane.metainfo.xml"
for icon in scalable/apps/org.quorvane.Quorvane.svg 16x16/apps/org.quorvane.Quorvane.png \
    48x48/apps/org.quorvane.Quorvane.png 256x256/apps/org.quorvane.Quorvane.png; do
    [[ -s "$stage/usr/share/icons/hicolor/$icon" ]] || { echo "the icon $icon is not installed" >&2; exit 1; }
done
"$stage/usr/bin/quorvane" --version
package=$(scripts/package.sh build-test)
lintian --fail-on error "$package"
sudo=()
[[ $(id -u) -ne 0 ]] && sudo=(sudo)
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "$package" >/dev/null
installed=$(/usr/bin/quorvane --version)
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get remove -y -qq quorvane >/dev/null
[[ "$installed" == "Quorvane "* ]] || { echo "the installed quorvane printed: $installed" >&2; exit 1; }
echo "installed from the package: $installed"

echo "== real desktop"
tests/desktop/run.sh build-test/quorvane build-test/tests/layout_probe

echo "All tests passed."
