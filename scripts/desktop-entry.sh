# shellcheck shell=bash
# What an install under a prefix means for the desktop: which program the menu entry starts, and
# whether the menu finds the entry at all. Sourced by scripts/run.sh; each function takes the install
# prefix, an absolute path.

# Whether $1 names the same folder as one of the colon-separated folders in $2.
_quorvane_folder_in() {
    local wanted entry
    wanted=$(realpath -m -- "$1")
    local IFS=:
    for entry in $2; do
        [[ -n "$entry" && "$(realpath -m -- "$entry")" == "$wanted" ]] && return 0
    done
    return 1
}

# Prints what the desktop entry's Exec names: plain "quorvane" when PREFIX/bin is on PATH, where the
# desktop finds it as the shell does, else the program's absolute path.
desktop_entry_exec() {
    if _quorvane_folder_in "$1/bin" "${PATH:-}"; then
        echo quorvane
    else
        echo "$1/bin/quorvane"
    fi
}

# Says on standard error, a line each, whether the desktop's menu will show the entry installed under
# PREFIX (it reads the applications folder of each folder in XDG_DATA_DIRS and of the user's own data
# folder), and which program the entry starts when that is not found on PATH.
desktop_entry_notes() {
    local share=$1/share
    local user_data=${XDG_DATA_HOME:-}
    [[ -n "$user_data" ]] || user_data=$HOME/.local/share
    local data_dirs=${XDG_DATA_DIRS:-}
    [[ -n "$data_dirs" ]] || data_dirs=/usr/local/share:/usr/share
    if _quorvane_folder_in "$share" "$user_data:$data_dirs"; then
        echo "The desktop's menu shows Quorvane from $share/applications." >&2
    else
        echo "The desktop's menu will not show Quorvane: add $share to XDG_DATA_DIRS for your desktop session." >&2
    fi
    local exec
    exec=$(desktop_entry_exec "$1")
    [[ "$exec" == quorvane ]] || echo "$1/bin is not on PATH: the menu entry starts $exec." >&2
}
