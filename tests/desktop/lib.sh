# Helpers for the real-desktop checks: a virtual X server with a window manager, and a real
# keyboard and mouse through xdotool. Sourced by run.sh.

now_ms() { date +%s%3N; }

fail() {
    echo "desktop: FAIL: $*" >&2
    import -display "$DISPLAY" -window root "$shots/failure.png" 2>/dev/null || true
    [[ -f "$work/app.log" ]] && sed 's/^/app: /' "$work/app.log" >&2
    exit 1
}

# Starts Xvfb and openbox on a free display; exports DISPLAY.
start_desktop() {
    local number
    for number in $(seq 90 99); do
        [[ -e /tmp/.X11-unix/X$number || -e /tmp/.X$number-lock ]] && continue
        break
    done
    export DISPLAY=":$number"
    Xvfb "$DISPLAY" -screen 0 1920x1440x24 -nolisten tcp >/dev/null 2>&1 &
    pids+=($!)
    for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
    xdpyinfo >/dev/null 2>&1 || fail "Xvfb did not start on $DISPLAY"
    openbox >/dev/null 2>&1 &
    pids+=($!)
    sleep 0.5
}

# Waits up to $2 seconds for a window titled exactly $1; prints its id.
wait_window() {
    local deadline=$(( $(now_ms) + ${2:-10} * 1000 )) id
    while (( $(now_ms) < deadline )); do
        id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1 || true)
        [[ -n "$id" ]] && { echo "$id"; return 0; }
        sleep 0.05
    done
    return 1
}

# Waits up to $3 seconds for a window titled exactly $1 other than the window $2; prints its id.
wait_other_window() {
    local deadline=$(( $(now_ms) + ${3:-10} * 1000 )) id
    while (( $(now_ms) < deadline )); do
        id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | grep -vx "$2" | head -n 1 || true)
        [[ -n "$id" ]] && { echo "$id"; return 0; }
        sleep 0.05
    done
    return 1
}

# Waits up to $2 seconds until the window $1 is no longer shown.
wait_closed() {
    local deadline=$(( $(now_ms) + ${2:-10} * 1000 ))
    while (( $(now_ms) < deadline )); do
        xdotool search --onlyvisible --name "" 2>/dev/null | grep -qx "$1" || return 0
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
    import -display "$DISPLAY" -frame -window "$1" "$shots/$2.png"
    echo "desktop: saved screenshots/$2.png"
}

keys() {
    xdotool key --delay 60 "$@"
    sleep 0.3
}

type_text() {
    xdotool type --delay 30 "$1"
    sleep 0.2
}

# The position of a control in its window, from the layout probe: position winMachines pshSave
position() {
    local name="${1}_${2}${3:+_$3}"
    [[ -n "${!name:-}" ]] || fail "the layout probe does not know $name"
    echo "${!name}"
}

# Shows the tab page that holds a control, if it is on one.
show_page() {
    local window=$1 class=$2 control=$3 page tabs
    page="${class}_${control}_page"
    [[ -n "${!page:-}" ]] || return 0
    tabs=$(compgen -v | grep -E "^${class}_tab[A-Za-z]+_tab${!page}\$" | head -n 1)
    # shellcheck disable=SC2086
    xdotool mousemove --window "$window" ${!tabs} click 1
    sleep 0.3
}

# Clicks a control by name: click WINDOW_ID winClass controlName
click() {
    show_page "$1" "$2" "$3"
    # shellcheck disable=SC2046
    xdotool mousemove --window "$1" $(position "$2" "$3") click 1
    sleep 0.3
}

# Clicks the first row of a list.
click_first_row() {
    show_page "$1" "$2" "$3"
    # shellcheck disable=SC2046
    xdotool mousemove --window "$1" $(position "$2" "$3" row0) click 1
    sleep 0.3
}

# Clicks a text field and types into it.
fill() {
    click "$1" "$2" "$3"
    keys ctrl+a
    type_text "$4"
}

# Dismisses the message box that must be showing now; $1 names what it was for.
dismiss_message() {
    local box
    box=$(wait_window "Quorvane" 5) || fail "no message appeared after $1"
    xdotool windowactivate --sync "$box" 2>/dev/null || true
    keys Return
    wait_gone "Quorvane" 5 || fail "the message after $1 stayed open"
}

# The pointer from where it is to a point of the screen, in steps of a few pixels, as a hand moves it.
glide() {
    local x0 y0 x1=$1 y1=$2 steps i
    eval "$(xdotool getmouselocation --shell)"
    x0=$X y0=$Y
    steps=$(( (x1 > x0 ? x1 - x0 : x0 - x1) / 12 + (y1 > y0 ? y1 - y0 : y0 - y1) / 12 + 1 ))
    for i in $(seq 1 "$steps"); do
        xdotool mousemove $(( x0 + (x1 - x0) * i / steps )) $(( y0 + (y1 - y0) * i / steps ))
        sleep 0.01
    done
}

# A point of a window, in screen coordinates: at WINDOW_ID X Y
at() {
    local X Y WINDOW WIDTH HEIGHT SCREEN
    eval "$(xdotool getwindowgeometry --shell "$1")"
    echo "$(( X + $2 )) $(( Y + $3 ))"
}

# Drags row 0 of one list onto another list with the real mouse, the way a user does: press on the
# row, and with the button held move continuously out of the source window, into the target window
# at the margin of the page beside the list, and on onto the list; release there.
drag_row() {
    local from=$1 fromClass=$2 fromList=$3 to=$4 toClass=$5 toList=$6 x y
    show_page "$to" "$toClass" "$toList"
    read -r x y <<<"$(position "$fromClass" "$fromList" row0)"
    xdotool mousemove --window "$from" "$x" "$y"
    sleep 0.2
    xdotool mousedown 1
    sleep 0.3
    for step in 4 8 12 16 20 24 28; do
        xdotool mousemove --window "$from" $((x + step)) $((y + step / 2))
        sleep 0.05
    done
    read -r x y <<<"$(position "$toClass" "$toList" beside)"
    # shellcheck disable=SC2046
    glide $(at "$to" "$x" "$y")
    sleep 0.2
    read -r x y <<<"$(position "$toClass" "$toList")"
    # shellcheck disable=SC2046
    glide $(at "$to" "$x" "$y")
    sleep 0.4
    xdotool mouseup 1
    sleep 0.6
}

sql() {
    sqlite3 "$database" "$1"
}

expect_sql() {
    local actual
    actual=$(sql "$1")
    [[ "$actual" == "$2" ]] || fail "$3: expected '$2', found '$actual'"
}
