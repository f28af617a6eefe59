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

scratch=$(mktemp -d)
release_build=""
finish() {
    # A release build still running in the background when a stage fails stops with the script.
    [[ -z "$release_build" ]] || kill -- "-$release_build" 2>/dev/null || true
    rm -rf "$scratch"
}
trap finish EXIT

stage "install what is missing"
# What the builds need first; what only the checks need installs in the background while they build.
scripts/deps.sh --test-builds
scripts/deps.sh --tests >"$scratch/deps.log" 2>&1 &
test_deps=$!

stage "house rules"
# Connections, the layers' include rule, no SQL in the windows, no backend outside the store, format.
scripts/house-rules.sh

stage "build under AddressSanitizer and UndefinedBehaviorSanitizer"
# lld links its thirty-odd test programs, each with the whole program's debugging information, in a
# third of the time the default linker takes.
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DQUORVANE_SANITIZE=ON -DQUORVANE_BENCH=OFF \
    -DQUORVANE_WERROR=ON -DQUORVANE_UNITY_BUILD=ON -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld >/dev/null
cmake --build build-asan -j"$jobs"

stage "headless tests under AddressSanitizer and UndefinedBehaviorSanitizer"
wait "$test_deps" || { cat "$scratch/deps.log" >&2; echo "installing what the tests need failed" >&2; exit 1; }
cat "$scratch/deps.log"
# The release build runs beside the tests at the lowest priority: the tests wait a good deal (for
# timers, other processes and the server), and it takes only the processor time they leave. Only
# what is installed and what the real-desktop checks drive: the program and the layout probe;
# installing and packaging take the build as it is, without building every test first. It is built
# as the package is, without debugging information.
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DQUORVANE_BENCH=OFF -DQUORVANE_WERROR=ON \
    -DQUORVANE_UNITY_BUILD=ON -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >/dev/null
setsid nice -n 19 cmake --build build-release -j"$jobs" --target quorvane quorvane_changelog layout_probe \
    >"$scratch/release.log" 2>&1 &
release_build=$!
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
LSAN_OPTIONS=suppressions="$PWD/tests/lsan.supp":print_suppressions=0 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-asan --output-on-failure -j"$jobs"

stage "release build (what the tests left of it)"
# What is left of it has the processor to itself now (raising a priority again needs root).
renice -n 0 -g "$release_build" >/dev/null 2>&1 || true
status=0
wait "$release_build" || status=$?
release_build=""
cat "$scratch/release.log"
[[ $status -eq 0 ]] || { echo "the release build failed" >&2; exit 1; }

stage "real desktop"
tests/desktop/run.sh build-release/quorvane build-release/tests/layout_probe

stage "install tree and package"
# What "cmake --install" puts on the system, validated as the desktop and AppStream see it; then the
# Debian package of the same build, checked by lintian, installed with apt-get and run.
stage_dir="$scratch/install"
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
