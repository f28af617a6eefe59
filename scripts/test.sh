#!/usr/bin/env bash
# Installs what is missing, builds Quorvane and runs every test: the headless tests once, under
# AddressSanitizer and UndefinedBehaviorSanitizer; then one release build for the install tree, the
# Debian package and the real-desktop checks under Xvfb. Each stage prints how long it took.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

started=$(date +%s)
stage_name=""
stage_start=$started
stage() {
    local now
    now=$(date +%s)
    [[ -z "$stage_name" ]] || echo "== time: $stage_name took $((now - stage_start)) s"
    stage_name=$1
    stage_start=$now
    [[ -z "$stage_name" ]] || echo "== $stage_name"
}

stage "install what is missing"
scripts/deps.sh --tests

stage "house rules"
# Connections use pointer-to-member syntax only.
if grep -rnE '\b(SIGNAL|SLOT)\(' --include='*.cpp' --include='*.h' app cli inventory reports store toolkit ui tests bench; then
    echo "string-based connections found" >&2
    exit 1
fi

stage "build under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DQUORVANE_SANITIZE=ON -DQUORVANE_BENCH=OFF \
    -DQUORVANE_WERROR=ON >/dev/null
cmake --build build-asan -j"$jobs"

stage "headless tests under AddressSanitizer and UndefinedBehaviorSanitizer"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
LSAN_OPTIONS=suppressions="$PWD/tests/lsan.supp":print_suppressions=0 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-asan --output-on-failure -j"$jobs"

stage "release build"
# Only what is installed and what the real-desktop checks drive: the program and the layout probe.
# Installing and packaging take the build as it is, without building every test first.
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVANE_BENCH=OFF -DQUORVANE_WERROR=ON \
    -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >/dev/null
cmake --build build-release -j"$jobs" --target quorvane quorvane_changelog layout_probe

stage "real desktop"
tests/desktop/run.sh build-release/quorvane build-release/tests/layout_probe

stage "install tree and package"
# What "cmake --install" puts on the system, validated as the desktop and AppStream see it; then the
# Debian package of the same build, checked by lintian, installed with apt-get and run.
stage_dir=$(mktemp -d)
trap 'rm -rf "$stage_dir"' EXIT
DESTDIR="$stage_dir" cmake --install build-release --prefix /usr >/dev/null
desktop-file-validate "$stage_dir/usr/share/applications/org.quorvane.Quorvane.desktop"
appstreamcli validate --no-net "$stage_dir/usr/share/metainfo/org.quorvane.Quorvane.metainfo.xml"
for icon in scalable/apps/org.quorvane.Quorvane.svg 16x16/apps/org.quorvane.Quorvane.png \
    48x48/apps/org.quorvane.Quorvane.png 256x256/apps/org.quorvane.Quorvane.png; do
    [[ -s "$stage_dir/usr/share/icons/hicolor/$icon" ]] || { echo "the icon $icon is not installed" >&2; exit 1; }
done
"$stage_dir/usr/bin/quorvane" --version
package=$(scripts/package.sh build-release)
lintian --fail-on error "$package"
sudo=()
[[ $(id -u) -ne 0 ]] && sudo=(sudo)
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "$package" >/dev/null
installed=$(/usr/bin/quorvane --version)
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get remove -y -qq quorvane >/dev/null
[[ "$installed" == "Quorvane "* ]] || { echo "the installed quorvane printed: $installed" >&2; exit 1; }
echo "installed from the package: $installed"

stage ""
echo "== time: all of it took $(($(date +%s) - started)) s"
echo "All tests passed."
