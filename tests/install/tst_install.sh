#!/usr/bin/env bash
# What an install puts on the system beyond the program: the desktop entry scripts/run.sh asks for
# under a prefix of the user's own (scripts/desktop-entry.sh: which program it starts, and whether
# the desktop's menu finds it), the entry and the manual page as CMake configures them.
#   tests/install/tst_install.sh SOURCE_DIR [CMAKE]
set -euo pipefail
source_dir=$(realpath "$1")
cmake=${2:-cmake}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0

check() { # what, expected, actual
    if [[ "$2" == "$3" ]]; then
        echo "PASS: $1"
    else
        printf 'FAIL: %s\n  expected: %s\n  actual:   %s\n' "$1" "$2" "$3"
        failures=$((failures + 1))
    fi
}

# shellcheck source=scripts/desktop-entry.sh
source "$source_dir/scripts/desktop-entry.sh"

home=$scratch/home
mkdir -p "$home" "$scratch/real/bin" "$scratch/real/share"
ln -s "$scratch/real" "$scratch/link"
system_path=/usr/bin:/bin

# One install: prefix, PATH, XDG_DATA_DIRS ("unset" for none), XDG_DATA_HOME ("unset" for none);
# prints the Exec the entry gets, then the notes, a line each.
entry() {
    (
        export HOME=$home PATH=$2
        if [[ $3 == unset ]]; then unset XDG_DATA_DIRS; else export XDG_DATA_DIRS=$3; fi
        if [[ $4 == unset ]]; then unset XDG_DATA_HOME; else export XDG_DATA_HOME=$4; fi
        desktop_entry_exec "$1"
        desktop_entry_notes "$1" 2>&1
    )
}

not_shown() { echo "The desktop's menu will not show Quorvane: add $1/share to XDG_DATA_DIRS for your desktop session."; }
shown() { echo "The desktop's menu shows Quorvane from $1/share/applications."; }
absolute() { echo "$1/bin is not on PATH: the menu entry starts $1/bin/quorvane."; }

check "a prefix of its own, nowhere the desktop looks" \
    "$(printf '%s\n' /opt/quorvane/bin/quorvane "$(not_shown /opt/quorvane)" "$(absolute /opt/quorvane)")" \
    "$(entry /opt/quorvane "$system_path" unset unset)"
check "a prefix named in XDG_DATA_DIRS (with a trailing slash) and on PATH" \
    "$(printf '%s\n' quorvane "$(shown /opt/quorvane)")" \
    "$(entry /opt/quorvane "/opt/quorvane/bin/:$system_path" /usr/share:/opt/quorvane/share/ unset)"
check "the applications folder itself in XDG_DATA_DIRS is not where the desktop looks" \
    "$(printf '%s\n' quorvane "$(not_shown /opt/quorvane)")" \
    "$(entry /opt/quorvane "$system_path:/opt/quorvane/bin" /opt/quorvane/share/applications unset)"
check "/usr/local, found in the default XDG_DATA_DIRS, its bin not on PATH" \
    "$(printf '%s\n' /usr/local/bin/quorvane "$(shown /usr/local)" "$(absolute /usr/local)")" \
    "$(entry /usr/local "$system_path" unset unset)"
check "an empty XDG_DATA_DIRS counts as the default" \
    "$(printf '%s\n' quorvane "$(shown /usr/local)")" \
    "$(entry /usr/local "/usr/local/bin:$system_path" "" unset)"
check "XDG_DATA_DIRS set without /usr/local/share" \
    "$(printf '%s\n' quorvane "$(not_shown /usr/local)")" \
    "$(entry /usr/local "/usr/local/bin:$system_path" /usr/share unset)"
check "the home's own ~/.local, read whatever XDG_DATA_DIRS says" \
    "$(printf '%s\n' "$home/.local/bin/quorvane" "$(shown "$home/.local")" "$(absolute "$home/.local")")" \
    "$(entry "$home/.local" "$system_path" /usr/share unset)"
check "the user's data folder moved by XDG_DATA_HOME" \
    "$(printf '%s\n' quorvane "$(shown "$scratch/real")")" \
    "$(entry "$scratch/real" "$scratch/real/bin:$system_path" /usr/share "$scratch/real/share")"
check "the home's .local is not the user's data folder when XDG_DATA_HOME moved it" \
    "$(printf '%s\n' quorvane "$(not_shown "$home/.local")")" \
    "$(entry "$home/.local" "$home/.local/bin:$system_path" /usr/share "$scratch/real/share")"
check "a prefix reached through a link is the folder it links to" \
    "$(printf '%s\n' quorvane "$(shown "$scratch/link")")" \
    "$(entry "$scratch/link" "$scratch/real/bin:$system_path" "$scratch/real/share" unset)"

# The install rules as CMake configures them: the entry names the program given, quoted when its
# path needs it; the manual page goes compressed to share/man/man1.
build=$scratch/build
if ! "$cmake" -S "$source_dir" -B "$build" -DQUORVANE_TESTS=OFF -DQUORVANE_BENCH=OFF \
    -DQUORVANE_DESKTOP_EXEC="/opt/my apps/bin/quorvane" >"$scratch/cmake.log" 2>&1; then
    cat "$scratch/cmake.log"
    exit 1
fi
desktop=$build/packaging/org.quorvane.Quorvane.desktop
check "Exec of a path with a blank" 'Exec="/opt/my apps/bin/quorvane" %f' "$(grep '^Exec=' "$desktop")"
check "TryExec of a path with a blank" 'TryExec=/opt/my apps/bin/quorvane' "$(grep '^TryExec=' "$desktop")"
validate() {
    if command -v desktop-file-validate >/dev/null; then
        check "desktop-file-validate: $1" "" "$(desktop-file-validate "$desktop" 2>&1)"
    fi
}
validate "an absolute path"
check "the configured entry is the one installed" "1" \
    "$(grep -c "applications\" TYPE FILE FILES \"$desktop\"" "$build/packaging/cmake_install.cmake")"
"$cmake" -S "$source_dir" -B "$build" -DQUORVANE_DESKTOP_EXEC=quorvane >/dev/null
check "Exec from PATH, as the package has it" 'Exec=quorvane %f' "$(grep '^Exec=' "$desktop")"
check "TryExec from PATH" 'TryExec=quorvane' "$(grep '^TryExec=' "$desktop")"
validate "quorvane from PATH"

version=$(sed -n 's/^project(Quorvane VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
page=$build/packaging/quorvane.1.gz
check "the manual page carries the version" "\"Quorvane $version\"" \
    "$(gzip -dc "$page" | sed -n 's/^\.TH QUORVANE 1 "[^"]*" \("[^"]*"\).*/\1/p')"
check "the manual page is installed compressed" "1" \
    "$(grep -c "share/man/man1\" TYPE FILE FILES \"$page\"" "$build/packaging/cmake_install.cmake")"
if command -v groff >/dev/null; then
    check "groff reads the manual page without a warning" "" \
        "$(gzip -dc "$page" | LC_ALL=C.UTF-8 groff -man -Tutf8 -ww -z 2>&1)"
fi

[[ $failures -eq 0 ]] || { echo "$failures failed"; exit 1; }
echo "All passed."
