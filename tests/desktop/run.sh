#!/usr/bin/env bash
# Real-desktop checks: the application under Xvfb with a window manager, driven by a real keyboard
# and mouse (xdotool). It checks that the Welcome window hands over to the Control Panel about
# 1.5 s after start, and survives a message box left open over it while it does, then walks one
# whole session a user would have: create a database, add a location and a function, a product with
# 2 seats, a person with an e-mail account and a machine, drag the person and the product onto the
# machine, first while browsing (refused), then while it is edited, each found through the filter
# above its list; every drag moves the pointer as a hand does, across the page's margin onto the
# list. Closing or quitting while a machine is edited asks first. Then it backs the file up from the
# File menu, changes it behind the application's back, restores the backup, and checks and repairs
# it; an over-installed product shows its mark, and the Licences report is previewed and saved as a
# PDF that pdftotext reads back. Last, it reads every window as a screen reader does (over AT-SPI),
# and attaches a person and installs a product with the keyboard alone. A mistaken change to a machine
# is found in its history and reverted. Then it copies the inventory
# to a throwaway PostgreSQL server, connects to it from the File menu, edits a machine there, and
# sees a machine another client adds appear in its list. The file is checked with the sqlite3 tool
# after each step (the server with psql), and a PNG screenshot of every window goes to screenshots/.
#
#   tests/desktop/run.sh path/to/quorvane path/to/layout_probe
set -euo pipefail

# A session bus of our own, for the accessibility bus the screen reader's view travels on.
if [[ -z "${QUORVANE_DESKTOP_BUS:-}" ]]; then
    QUORVANE_DESKTOP_BUS=1 exec dbus-run-session -- "$0" "$@"
fi

binary=$(realpath "$1")
probe=$(realpath "$2")
root=$(cd "$(dirname "$0")/../.." && pwd)
shots="$root/screenshots"
mkdir -p "$shots"
work=$(mktemp -d)
pids=()
server=""
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    [[ -z "$server" ]] || "$root/scripts/test-server.sh" stop "$server" || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
# shellcheck source=tests/desktop/lib.sh
source "$root/tests/desktop/lib.sh"

start_desktop
/usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
pids+=($!)
# Where each control sits in its window, read off the same windows by the probe.
QT_QPA_PLATFORM=xcb "$probe" >"$work/layout.sh" 2>/dev/null || fail "the layout probe failed"
# shellcheck disable=SC1091
source "$work/layout.sh"

# A portable copy keeps its DataFiles beside itself: run a copy in a folder of its own, beside one.
cp "$binary" "$work/quorvane"
mkdir "$work/DataFiles"

echo "== a message box over the Welcome window outlives its timer"
QT_QPA_PLATFORM=xcb "$work/quorvane" >"$work/app.log" 2>&1 &
app=$!
pids+=($app)
welcome=$(wait_window "Welcome" 10) || fail "the Welcome window did not appear"
xdotool windowactivate --sync "$welcome" 2>/dev/null || true
# Edit > Preferences before any database: "Choose a database to connect to first."
keys alt+e
keys Up Return
box=$(wait_window "Quorvane" 5) || fail "Preferences showed no message over the Welcome window"
sleep 2.5 # Timer1 fires meanwhile
kill -0 "$app" 2>/dev/null || fail "the application died while the message box was open"
wait_window "Welcome" 1 >/dev/null || fail "the Welcome window closed under its message box"
xdotool windowactivate --sync "$box" 2>/dev/null || true
keys Return
wait_window "Control Panel" 10 >/dev/null || fail "the Control Panel did not follow the answered message box"
wait_gone "Welcome" 5 || fail "the Welcome window stayed open after the message box"
keys ctrl+q
for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.05; done
kill -0 "$app" 2>/dev/null && fail "Ctrl+Q did not quit after the Welcome window"
wait "$app" 2>/dev/null || fail "the application ended with an error after the message box"

started=$(now_ms)
# The accessibility bridge is on from the start, as with a screen reader running.
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb "$work/quorvane" >"$work/app.log" 2>&1 &
app=$!
pids+=($app)

echo "== the Welcome window hands over to the Control Panel"
welcome=$(wait_window "Welcome" 10) || fail "the Welcome window did not appear"
shown=$(now_ms)
shot "$welcome" welcome
panel=$(wait_window "Control Panel" 10) || fail "the Control Panel did not appear"
handover=$(( $(now_ms) - shown ))
wait_gone "Welcome" 5 || fail "the Welcome window stayed open"
echo "desktop: Welcome shown $(( shown - started )) ms after start, Control Panel $handover ms later"
(( handover >= 1000 && handover <= 3500 )) || fail "the Control Panel came $handover ms after the Welcome window"
[[ -d "$work/DataFiles/DatabaseBackups" ]] || fail "DataFiles/DatabaseBackups was not made beside the application"
shot "$panel" control-panel-start

echo "== a new database"
click "$panel" winControlPanel bvlDBchooser
wait_window "Select a Database file" 10 >/dev/null || fail "the open dialog did not appear"
keys Escape
save=$(wait_window "Save New Database" 10) || fail "the save dialog did not appear"
shot "$save" save-dialog
keys ctrl+a
type_text "Demo.sqlite"
keys Return
wait_gone "Save New Database" 5 || fail "the save dialog stayed open"
dismiss_message "creating the database"
database="$work/DataFiles/Demo.sqlite"
[[ -f "$database" ]] || fail "Demo.sqlite was not created"
[[ $(stat -c %a "$database") == 600 ]] || fail "Demo.sqlite is readable by others"
expect_sql "SELECT count(*) FROM sqlite_master WHERE type='table' AND name <> 'sqlite_sequence'" 10 "the new file's tables"
shot "$panel" control-panel

echo "== a location and a function"
click "$panel" winControlPanel bevLocationFunction
lookups=$(wait_window "Locations and Functions" 10) || fail "the Locations and Functions window did not open"
fill "$lookups" winLocationFunction edfLocation "Server room"
click "$lookups" winLocationFunction pshSaveLocation
fill "$lookups" winLocationFunction edfFunction "Web server"
click "$lookups" winLocationFunction pshSaveFunction
dismiss_message "saving a function"
expect_sql "SELECT Location FROM MachineLocations" "Server room" "the saved location"
expect_sql "SELECT Function FROM MachineFunctions" "Web server" "the saved function"
shot "$lookups" locations-and-functions
click "$lookups" winLocationFunction bvlClose

echo "== a product with 2 seats"
click "$panel" winControlPanel bevSoftware
software=$(wait_window "Software" 10) || fail "the Software window did not open"
xdotool windowmove --sync "$software" 960 40
click "$software" winSoftware pshNewSoftware
fill "$software" winSoftware txtSoftwareProduct "Office Suite"
fill "$software" winSoftware txtSoftwareVersion "2024"
fill "$software" winSoftware txtSoftwareSerialNum "SN-0001"
fill "$software" winSoftware txtSoftwareSeats "2"
click "$software" winSoftware pshSave
expect_sql "SELECT Product || '|' || Seats || '|' || SeatsAvailable FROM Software" "Office Suite|2|2" "the saved product"

echo "== a person with an e-mail account"
click "$panel" winControlPanel bevPeople
people=$(wait_window "People" 10) || fail "the People window did not open"
xdotool windowmove --sync "$people" 960 720
click "$people" winPeople pshNewUserRecord
fill "$people" winPeople edfFirstName "Ada"
fill "$people" winPeople edfLastName "Lovelace"
fill "$people" winPeople edfUserName "ada"
fill "$people" winPeople edfShortName "al"
click "$people" winPeople pshSave
dismiss_message "saving a person"
expect_sql "SELECT FirstName || ' ' || LastName || '|' || AdminPrivs FROM People" "Ada Lovelace|False" "the saved person"
click_first_row "$people" winPeople lbxPeopleList
click "$people" winPeople pshEditRecord
click "$people" winPeople bvlAddNewEmail
fill "$people" winPeople txtEmailAddress "ada@example.org"
fill "$people" winPeople txtEmailLoginID "ada"
fill "$people" winPeople txtIncomingServer "imap.example.org"
fill "$people" winPeople txtOutgoingServer "smtp.example.org"
click "$people" winPeople bvlSaveEmail
dismiss_message "saving an e-mail account"
click "$people" winPeople pshSaveEmailTab
dismiss_message "saving the person again"
expect_sql "SELECT EmailAddress || '|' || IncomingServer || '|' || OutgoingServer FROM Email WHERE ID_People = 1" \
    "ada@example.org|imap.example.org|smtp.example.org" "the saved e-mail account"
click "$people" winPeople pshNewUserRecord
fill "$people" winPeople edfFirstName "Grace"
fill "$people" winPeople edfLastName "Hopper"
click "$people" winPeople pshSave
dismiss_message "saving a second person"
expect_sql "SELECT group_concat(LastName, ',') FROM People" "Lovelace,Hopper" "the second person"

echo "== a machine, with its location and function picked"
click "$panel" winControlPanel bevMachines
machines=$(wait_window "Machines" 10) || fail "the Machines window did not open"
click "$machines" winMachines pshNewMachine
fill "$machines" winMachines edfMachineName "WS-0001"
fill "$machines" winMachines edfModel "OptiPlex 7010"
click "$machines" winMachines popLocation
keys Down Return
click "$machines" winMachines popFunction
keys Down Return
click "$machines" winMachines pshSave
dismiss_message "saving a machine"
expect_sql "SELECT MachineName || '|' || Model || '|' || Location || '|' || Function FROM Machines" \
    "WS-0001|OptiPlex 7010|Server room|Web server" "the saved machine"
click "$machines" winMachines pshNewMachine
fill "$machines" winMachines edfMachineName "WS-0002"
click "$machines" winMachines pshSave
dismiss_message "saving a second machine"
expect_sql "SELECT group_concat(MachineName, ',') FROM Machines" "WS-0001,WS-0002" "the second machine"

echo "== the person and the product dragged onto the machine while browsing: refused"
click_first_row "$machines" winMachines lbMachineList
drag_row "$people" winPeople lbxPeopleList "$machines" winMachines lbMachineUsers
dismiss_message "dropping a person while browsing"
expect_sql "SELECT count(*) FROM MachinePeople" "0" "a person dropped while browsing"
drag_row "$software" winSoftware lbSoftwareList "$machines" winMachines lbSoftware
dismiss_message "dropping a product while browsing"
expect_sql "SELECT count(*) || '|' || (SELECT SeatsAvailable FROM Software) FROM MachineSoftware" "0|2" \
    "a product dropped while browsing"

echo "== the person and the product dragged onto the machine being edited, each found by filtering"
# The second machine and the second person are the first rows their filtered lists show.
fill "$machines" winMachines edfMachineFilter "ws-0002"
click_first_row "$machines" winMachines lbMachineList
click "$machines" winMachines pshEditMachine
fill "$people" winPeople edfPeopleFilter "HOPPER"
drag_row "$people" winPeople lbxPeopleList "$machines" winMachines lbMachineUsers
expect_sql "SELECT ID_Machine || '-' || ID_People FROM MachinePeople" "2-2" "the filtered person dragged onto the machine"
shot "$machines" machines-users
drag_row "$software" winSoftware lbSoftwareList "$machines" winMachines lbSoftware
expect_sql "SELECT ID_Machine || '-' || ID_Software || '|' || SoftwareProduct FROM MachineSoftware" "2-1|Office Suite" \
    "the product dragged onto the machine"
expect_sql "SELECT SeatsAvailable FROM Software" "1" "the seat the installation took"
shot "$machines" machines-software
shot "$software" software
click "$machines" winMachines pshSave
dismiss_message "saving the edited machine"
# The refill after saving keeps the filter: the edited machine is still the first row shown.
click_first_row "$machines" winMachines lbMachineList
# shellcheck disable=SC2086,SC2154
xdotool mousemove --window "$machines" $winMachines_tabMachineDetail_tab2 click 1
shot "$machines" machines-filtered
# Escape in the filter shows every machine again.
click "$machines" winMachines edfMachineFilter
keys Escape
click_first_row "$machines" winMachines lbMachineList
# shellcheck disable=SC2086,SC2154
xdotool mousemove --window "$machines" $winMachines_tabMachineDetail_tab0 click 1
shot "$machines" machines
click "$people" winPeople edfPeopleFilter
keys Escape
click_first_row "$people" winPeople lbxPeopleList
shot "$people" people

echo "== closing or quitting while a machine is edited asks first"
click_first_row "$machines" winMachines lbMachineList
click "$machines" winMachines pshEditMachine
fill "$machines" winMachines edfMachineName "WS-0009"
xdotool windowactivate --sync "$machines"
keys alt+F4 # the window manager's close
# The question is titled with the window it asks for.
question=$(wait_other_window "Machines" "$machines" 5) || fail "closing the Machines window while editing asked nothing"
shot "$question" close-question
xdotool windowactivate --sync "$question" 2>/dev/null || true
keys Escape # Cancel
wait_closed "$question" 5 || fail "the question stayed open after Escape"
wait_window "Machines" 1 >/dev/null || fail "the Machines window closed although the user cancelled"
xdotool windowactivate --sync "$panel"
keys ctrl+q
question=$(wait_other_window "Machines" "$machines" 5) || fail "quitting while editing asked nothing"
xdotool windowactivate --sync "$question" 2>/dev/null || true
keys Escape
wait_closed "$question" 5 || fail "the question stayed open after Escape"
sleep 0.5
kill -0 "$app" 2>/dev/null || fail "the application quit although the user cancelled"
expect_sql "SELECT group_concat(MachineName, ',') FROM Machines" "WS-0001,WS-0002" "the machines after cancelling"
click "$machines" winMachines pshCancel
echo "== a backup from the File menu, then restored"
backups="$work/DataFiles/DatabaseBackups"
# Picks the item N places below New Inventory... (the first) in the Control Panel's File menu with
# the keyboard, as a user may.
file_menu() {
    xdotool windowactivate --sync "$panel"
    keys alt+f
    for (( i = 0; i < $1; i++ )); do keys Down; done
    keys Return
}
links=$(sql "SELECT group_concat(ID_Machine || '-' || ID_People, ',') FROM MachinePeople")
[[ -n "$links" ]] || fail "no user links to back up"
file_menu 5
dismiss_message "backing up"
shopt -s nullglob
made=("$backups"/Demo-*-user.sqlite)
(( ${#made[@]} == 1 )) || fail "Back Up Now made ${#made[@]} backups"
[[ $(stat -c %a "${made[0]}") == 600 ]] || fail "the backup is readable by others"
[[ $(sqlite3 "${made[0]}" "SELECT Product FROM Software") == "Office Suite" ]] || fail "the backup lacks the product"
# Another program changes the inventory after the backup.
sql "UPDATE Software SET Product = 'Changed'; DELETE FROM MachinePeople"
file_menu 6
restore=$(wait_window "Restore From Backup" 10) || fail "the Restore From Backup window did not open"
/usr/bin/python3 "$root/tests/desktop/accessibility.py" Quorvane "Restore From Backup" || fail "the accessibility walk found faults in Restore From Backup"
click "$restore" winRestore pshRestore
confirm=$(wait_window "Quorvane" 5) || fail "restoring asked nothing"
shot "$confirm" restore-confirm
# The safe answer is the default; the user moves to "Restore" and presses it.
keys Tab space
dismiss_message "restoring"
shot "$restore" restore
expect_sql "SELECT Product FROM Software" "Office Suite" "the restored product"
expect_sql "SELECT group_concat(ID_Machine || '-' || ID_People, ',') FROM MachinePeople" "$links" "the restored user links"
safety=("$backups"/Demo-*-auto.sqlite)
(( ${#safety[@]} == 1 )) || fail "the restore made ${#safety[@]} automatic backups first"
[[ $(sqlite3 "${safety[0]}" "SELECT Product FROM Software") == "Changed" ]] || fail "the state before the restore was not kept"
shot "$software" software-restored
click "$restore" winRestore bvlClose
wait_gone "Restore From Backup" 5 || fail "the Restore From Backup window stayed open"

echo "== the inventory check"
sql "INSERT INTO MachinePeople (ID_Machine, ID_People) VALUES (1, 42); UPDATE Software SET SeatsAvailable = '7'"
file_menu 7
check=$(wait_window "Check Inventory" 10) || fail "the Check Inventory window did not open"
/usr/bin/python3 "$root/tests/desktop/accessibility.py" Quorvane "Check Inventory" || fail "the accessibility walk found faults in Check Inventory"
shot "$check" check
click "$check" winCheck pshRepair
wait_window "Quorvane" 5 >/dev/null || fail "repairing asked nothing"
keys Tab space
dismiss_message "repairing"
expect_sql "SELECT count(*) FROM MachinePeople WHERE ID_People = 42" "0" "the orphan link after the repair"
expect_sql "SELECT SeatsAvailable FROM Software" "1" "the seat count after the repair"
click "$check" winCheck bvlClose

echo "== compliance: an over-installed product marked, and the Licences report previewed and saved as PDF"
# Another program installs a one-seat product on both machines; saving a product refills the list.
sql "INSERT INTO Software (Product, Version, Seats, SeatsAvailable) VALUES ('Design Studio', '7', '1', '-1');
     INSERT INTO MachineSoftware (ID_Machine, ID_Software, SoftwareProduct)
         SELECT ID_Machine, (SELECT ID_Software FROM Software WHERE Product = 'Design Studio'), 'Design Studio'
         FROM Machines"
click "$software" winSoftware pshNewSoftware
fill "$software" winSoftware txtSoftwareProduct "PDF Viewer"
fill "$software" winSoftware txtSoftwareSeats "25"
click "$software" winSoftware pshSave
expect_sql "SELECT count(*) FROM Software" "3" "the products before the report"
shot "$software" software-marked
file_menu 8
reports=$(wait_window "Reports" 10) || fail "the Reports window did not open"
xdotool windowmove --sync "$reports" 40 40
click "$reports" winReports cboReport
keys Home Return # Licences, the first report
/usr/bin/python3 "$root/tests/desktop/accessibility.py" Quorvane Reports || fail "the accessibility walk found faults in Reports"
shot "$reports" report-preview
click "$reports" winReports pshSavePdf
wait_window "Save as PDF" 10 >/dev/null || fail "Save as PDF showed no file dialog"
# The dialog starts in the folder last used for such a file, which an earlier session may have left
# anywhere: the whole path goes in.
pdf="$work/DataFiles/Licences report.pdf"
keys ctrl+a
type_text "$pdf"
keys Return
wait_gone "Save as PDF" 5 || fail "the file dialog stayed open"
for _ in $(seq 100); do [[ -s "$pdf" ]] && break; sleep 0.1; done
[[ -s "$pdf" ]] || fail "the Licences report was not saved as PDF"
text=$(pdftotext -layout "$pdf" -) || fail "pdftotext could not read the saved report"
grep -Eq "^ *Licences *$" <<<"$text" || fail "the PDF lacks its title: $text"
grep -Eq "Design Studio +1 +2 +-1 +-1 +Over-installed" <<<"$text" || fail "the PDF lacks the over-installed product: $text"
grep -q "Page 1 of 1" <<<"$text" || fail "the PDF lacks its page number: $text"
click "$reports" winReports bvlClose
wait_gone "Reports" 5 || fail "the Reports window stayed open"

echo "== what a screen reader reads of every window"
xdotool windowactivate --sync "$panel"
keys alt+l # Location/Function
lookups=$(wait_window "Locations and Functions" 10) || fail "Alt+L did not open the Locations and Functions window"
/usr/bin/python3 "$root/tests/desktop/accessibility.py" Quorvane "Control Panel" Machines People Software \
    "Locations and Functions" || fail "the accessibility walk found faults"
keys alt+o # Close
wait_gone "Locations and Functions" 5 || fail "Alt+O did not close the Locations and Functions window"
for item in 9:Export 10:Import; do
    file_menu "${item%:*}"
    title=${item#*:}
    opened=$(wait_window "$title" 10) || fail "the $title window did not open"
    /usr/bin/python3 "$root/tests/desktop/accessibility.py" Quorvane "$title" || fail "the accessibility walk found faults in $title"
    xdotool windowactivate --sync "$opened"
    keys alt+c # Close
    wait_gone "$title" 5 || fail "Alt+C did not close the $title window"
done

echo "== a person attached and a product installed with the keyboard alone"
xdotool windowactivate --sync "$machines"
keys ctrl+f
type_text "ws-0001"
keys Tab space alt+e # the machine (Space selects the row Tab lands on), then Edit Machine
xdotool windowactivate --sync "$people"
keys ctrl+f
type_text "lovelace"
keys Tab space Menu Return # the person, then "Attach to Machine Being Edited", the menu's first item
expect_sql "SELECT group_concat(ID_People) FROM MachinePeople WHERE ID_Machine = 1" "1" "the person attached by keyboard"
xdotool windowactivate --sync "$software"
keys ctrl+f
type_text "office"
keys Tab space ctrl+c
xdotool windowactivate --sync "$machines"
keys ctrl+Tab ctrl+Tab ctrl+Tab ctrl+v # from the Hardware page to the Software page's list, then paste
expect_sql "SELECT count(*) FROM MachineSoftware WHERE ID_Machine = 1 AND ID_Software = 1" "1" \
    "the product installed by keyboard"
expect_sql "SELECT SeatsAvailable FROM Software WHERE ID_Software = 1" "0" "the seat the keyboard's installation took"
shot "$machines" machines-keyboard
keys alt+s # Save
dismiss_message "saving the machine edited by keyboard"

echo "== a machine's history: a change saved, found in its history, and reverted"
model_before=$(sqlite3 "$database" "SELECT Model FROM Machines WHERE MachineName = 'WS-0001'")
fill "$machines" winMachines edfMachineFilter "ws-0001"
click_first_row "$machines" winMachines lbMachineList
click "$machines" winMachines pshEditMachine
fill "$machines" winMachines edfModel "Typed By Mistake"
click "$machines" winMachines pshSave
dismiss_message "saving the machine whose change is reverted"
expect_sql "SELECT Model FROM Machines WHERE MachineName = 'WS-0001'" "Typed By Mistake" "the mistaken model saved"
expect_sql "SELECT Action || '|' || ChangedFrom FROM QuorvaneHistory ORDER BY ID_History DESC LIMIT 1" \
    "changed|Machines window" "the save's entry in the history"
changed=$(sqlite3 "$database" "SELECT max(ID_History) FROM QuorvaneHistory")
click_first_row "$machines" winMachines lbMachineList # the saved machine, still the only one the filter shows
click "$machines" winMachines pshMachineHistory
history=$(wait_window "History of WS-0001" 10) || fail "the machine's history did not open"
/usr/bin/python3 "$root/tests/desktop/accessibility.py" Quorvane "History of WS-0001" ||
    fail "the accessibility walk found faults in the machine's history"
click_first_row "$history" winHistory lbHistoryList # the newest entry: the save
shot "$history" history
click "$history" winHistory pshRevertChange
dismiss_message "reverting the change"
expect_sql "SELECT Model FROM Machines WHERE MachineName = 'WS-0001'" "$model_before" "the model after the revert"
expect_sql "SELECT Reverts FROM QuorvaneHistory ORDER BY ID_History DESC LIMIT 1" "$changed" "the revert's own entry"
[[ $(sqlite3 "$database" "PRAGMA integrity_check") == ok ]] || fail "the file is not sound after the revert"
click "$history" winHistory bvlClose
wait_gone "History of WS-0001" 5 || fail "Close did not close the history"

echo "== a machine filled from this computer, saved, and checked in the file"
this_computer=$(hostname)
[[ $(sqlite3 "$database" "SELECT count(*) FROM Machines WHERE MachineName = '$this_computer'") == 0 ]] ||
    fail "a machine is named after this computer before it was filled"
click "$machines" winMachines pshNewMachine
click "$machines" winMachines pshFillFromComputer
filling=$(wait_window "Fill From This Computer" 10) || fail "the fill's preview did not open"
/usr/bin/python3 "$root/tests/desktop/accessibility.py" Quorvane "Fill From This Computer" ||
    fail "the accessibility walk found faults in the fill's preview"
shot "$filling" fill-from-computer
keys Return # Fill, the preview's default button
wait_gone "Fill From This Computer" 5 || fail "Fill did not close the preview"
[[ $(sqlite3 "$database" "SELECT count(*) FROM Machines WHERE MachineName = '$this_computer'") == 0 ]] ||
    fail "the fill saved the machine before Save"
click "$machines" winMachines pshSave
dismiss_message "saving the machine filled from this computer"
expect_sql "SELECT count(*) FROM Machines WHERE MachineName = '$this_computer'" "1" "the machine filled from this computer"
expect_sql "SELECT Action || '|' || RecordName FROM QuorvaneHistory ORDER BY ID_History DESC LIMIT 1" \
    "added|$this_computer" "the filled machine's entry in the history"
[[ $(sqlite3 "$database" "PRAGMA integrity_check") == ok ]] || fail "the file is not sound after the fill"

echo "== a server inventory: connected from the File menu, a machine edited, another user's change seen"
# A throwaway PostgreSQL cluster of this run's own, holding a copy of the inventory.
server="$work/server"
"$root/scripts/test-server.sh" start "$server" || fail "the test server did not start"
admin_url=$(cat "$server/url")
psql -X -q -d "$admin_url" -c "CREATE DATABASE desk" || fail "the server database was not made"
url=${admin_url/\/postgres\?//desk?}
server_sql() {
    psql -X -q -A -t -d "$url" -c "$1"
}
"$work/quorvane" copy "$database" "$url" >/dev/null || fail "quorvane copy did not copy the inventory to the server"
file_menu 2
connect=$(wait_window "Connect to Server" 10) || fail "the Connect to Server window did not open"
/usr/bin/python3 "$root/tests/desktop/accessibility.py" Quorvane "Connect to Server" || fail "the accessibility walk found faults in Connect to Server"
fill "$connect" winConnect edfConnectionString "$url"
shot "$connect" connect
click "$connect" winConnect pshConnect
wait_gone "Connect to Server" 10 || fail "connecting to the server failed"
[[ $(server_sql "SELECT count(*) > 0 FROM pg_stat_activity WHERE datname = 'desk' AND application_name = 'Quorvane'") == t ]] ||
    fail "the application is not connected to the server"
fill "$machines" winMachines edfMachineFilter "ws-0001"
click_first_row "$machines" winMachines lbMachineList
click "$machines" winMachines pshEditMachine
fill "$machines" winMachines edfModel "Edited on the server"
click "$machines" winMachines pshSave
dismiss_message "saving a machine on the server"
[[ $(server_sql "SELECT model FROM machines WHERE machinename = 'WS-0001'") == "Edited on the server" ]] ||
    fail "the machine edited on the server was not saved there"
# Another user adds a machine with their own Quorvane; the open list shows it within a second or so.
fill "$machines" winMachines edfMachineFilter "ws-01"
printf 'Machine Name,Model\nWS-0100,Added by a colleague\n' >"$work/colleague.csv"
"$work/quorvane" import machines "$url" "$work/colleague.csv" >/dev/null || fail "the second client's import failed"
/usr/bin/python3 "$root/tests/desktop/wait_row.py" Quorvane Machines WS-0100 5 ||
    fail "the machine another user added did not appear in the Machines list"
shot "$machines" machines-server

echo "== Ctrl+Q quits"
xdotool windowactivate --sync "$panel"
keys ctrl+q
for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.05; done
kill -0 "$app" 2>/dev/null && fail "Ctrl+Q did not quit"
echo "desktop: all checks passed"
