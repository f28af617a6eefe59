#!/usr/bin/env bash
# Real-desktop checks: the application under Xvfb with a window manager, driven by a real keyboard
# and mouse (xdotool). It checks the Welcome window hands over to the Control Panel about 1.5 s
# after start, walks a first session (create a database, add a location), checks the file with the
# sqlite3 tool, and saves a PNG screenshot of every window it opens into screenshots/.
#
#   tests/desktop/run.sh path/to/quorvane
set -euo pipefail

binary=$(realpath "$1")
root=$(cd "$(dirname "$0")/../.." && pwd)
shots="$root/screenshots"
mkdir -p "$shots"
work=$(mktemp -d)
display=":$((90 + RANDOM % 9))"
pids=()

cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "desktop: FAIL: $*" >&2
    import -display "$display" -window root "$shots/failure.png" 2>/dev/null || true
    exit 1
}

now_ms() { date +%s%3N; }

# Waits up to $2 seconds for a window named exactly $1; prints its id.
wait_window() {
    local deadline=$(( $(now_ms) + ${2:-10} * 1000 )) id
    while (( $(now_ms) < deadline )); do
        id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1 || true)
        [[ -n "$id" ]] && { echo "$id"; return 0; }
        sleep 0.05
    done
    return 1
}

wait_gone() {
    local deadline=$(( $(now_ms) + ${2:-10} * 1000 ))
    while (( $(now_ms) < deadline )); do
        xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 || return 0
        sleep 0.05
    done
    return 1
}

shot() {
    sleep 0.4 # let the window finish painting
    import -display "$display" -frame -window "$1" "$shots/$2.png"
    echo "desktop: saved screenshots/$2.png"
}

keys() {
    xdotool key --delay 60 "$@"
    sleep 0.3
}

# The application keeps its DataFiles beside itself: run a copy in a folder of its own.
cp "$binary" "$work/quorvane"
export DISPLAY="$display"
Xvfb "$display" -screen 0 1280x900x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
xdpyinfo >/dev/null 2>&1 || fail "Xvfb did not start"
openbox >/dev/null 2>&1 &
pids+=($!)
sleep 0.5

started=$(now_ms)
QT_QPA_PLATFORM=xcb "$work/quorvane" >"$work/app.log" 2>&1 &
app=$!
pids+=($app)

welcome=$(wait_window "Welcome" 10) || fail "the Welcome window did not appear"
shown=$(now_ms)
shot "$welcome" welcome
panel=$(wait_window "Control Panel" 10) || fail "the Control Panel did not appear"
handover=$(( $(now_ms) - shown ))
wait_gone "Welcome" 5 || fail "the Welcome window stayed open"
echo "desktop: Welcome shown $(( shown - started )) ms after start, Control Panel $handover ms later"
(( handover >= 1000 && handover <= 3500 )) || fail "the Control Panel came $handover ms after the Welcome window"
[[ -d "$work/DataFiles/DatabaseBackups" ]] || fail "DataFiles/DatabaseBackups was not made beside the application"
shot "$panel" control-panel

# A first session: cancel the open dialog, create a new database in the save dialog.
xdotool windowactivate --sync "$panel"
keys space
wait_window "Select a Database file" 10 >/dev/null || fail "the open dialog did not appear"
keys Escape
save=$(wait_window "Save New Database" 10) || fail "the save dialog did not appear"
shot "$save" save-dialog
keys ctrl+a
xdotool type --delay 40 "Demo.sqlite"
keys Return
wait_gone "Save New Database" 5 || fail "the save dialog stayed open"
sleep 0.5
keys Return # "Connection Success"
[[ -f "$work/DataFiles/Demo.sqlite" ]] || fail "Demo.sqlite was not created"
[[ $(stat -c %a "$work/DataFiles/Demo.sqlite") == 600 ]] || fail "Demo.sqlite is readable by others"
[[ $(sqlite3 "$work/DataFiles/Demo.sqlite" "SELECT count(*) FROM sqlite_master WHERE type='table' AND name <> 'sqlite_sequence'") == 10 ]] \
    || fail "Demo.sqlite does not hold the ten tables"
shot "$panel" control-panel-connected

# Location/Function is the sixth button: reach it with the keyboard, as a keyboard user does.
xdotool windowactivate --sync "$panel"
keys Tab Tab Tab Tab Tab space
lookups=$(wait_window "Locations and Functions" 10) || fail "the Locations and Functions window did not open"
xdotool windowactivate --sync "$lookups"
# Type a location into the field with a real mouse click, then press Save Location.
xdotool mousemove --window "$lookups" 190 48 click 1
sleep 0.3
xdotool type --delay 40 "Server room"
keys shift+Tab space
sleep 0.5
[[ $(sqlite3 "$work/DataFiles/Demo.sqlite" "SELECT Location FROM MachineLocations") == "Server room" ]] \
    || fail "the location was not saved"
shot "$lookups" locations-and-functions

keys ctrl+q
for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.05; done
kill -0 "$app" 2>/dev/null && fail "Ctrl+Q did not quit"
echo "desktop: all checks passed"
