#!/usr/bin/env bash
# The Windows program's file carries its application manifest and icon; under Wine on a virtual X
# display with a window manager, from a fresh Wine prefix, it opens its main window with the
# sidebar in the light and the dark appearance that Windows' personalisation setting asks for,
# Ctrl+Shift+Q quits it, and the store is written under the roaming application-data folder and
# read again at the next start. Then live panes whose shell is the stand-in shell of the Windows
# test build (tests/e2e/stand_in_shell_win.cpp: Wine gives a program on a pseudo-console no
# standard handles, so cmd.exe ends at once, while a program that opens the console itself runs):
# its output is painted in both appearances, typed text and Ctrl+Alt keys reach it as Windows'
# key mapper and the key encoder make them, and nothing else with them, typed text still does after
# a lone Alt and after a menu closed with Escape, F10 reaches it, Ctrl+Alt+N opens a window, and a pane closes on
# Ctrl+Shift+W and when its shell exits. Ctrl+Alt keys without a character on the layout type
# nothing in a text field.
# korvix.exe is started by korvix_exit_reporter.exe, found beside the stand-in shell, which writes
# down the exit code Windows reports. Screenshots go to SHOTS (default: e2e-shots in the build
# folder, beside dist).
# Usage: windows_program_e2e.sh DIST/korvix.exe STAND_IN_SHELL.exe [SHOTS]
set -euo pipefail

usage="usage: windows_program_e2e.sh DIST/korvix.exe STAND_IN_SHELL.exe [SHOTS]"
exe=${1:?$usage}
# The run inside the virtual display has the first argument only; the others come as variables.
stand_in=${2:-${KORVIX_STAND_IN:?$usage}}
shots=${3:-${KORVIX_WIN_SHOTS:-$(dirname "$exe")/../../e2e-shots}}
wine=/usr/lib/wine/wine64
[[ -x "$wine" ]] || { echo "FAIL: wine64 is not installed" >&2; exit 1; }
[[ -f "$stand_in" ]] || { echo "FAIL: no stand-in shell at $stand_in" >&2; exit 1; }
reporter=$(dirname "$stand_in")/korvix_exit_reporter.exe
[[ -f "$reporter" ]] || { echo "FAIL: no exit reporter at $reporter" >&2; exit 1; }
mkdir -p "$shots"
export KORVIX_WIN_SHOTS=$(cd "$shots" && pwd)
export KORVIX_STAND_IN=$(cd "$(dirname "$stand_in")" && pwd)/$(basename "$stand_in")

source "$(dirname "$0")/harness.sh"
# Wine fails now and then, on a busy machine, to create a process ("Internal error", which the
# program reports as a shell that could not start) or to set up a fresh prefix.
machine_failures='could not create the process: Internal error|wineboot could not set up the prefix'
e2e_start "$0" "$exe" openbox import convert

# The program file carries the application manifest Windows reads at its start (RT_MANIFEST 24,
# id 1, the whole of assets/windows/korvix.manifest) and the icon group IDI_ICON1 its windows take.
resources=$(x86_64-w64-mingw32-objdump -p "$exe")
manifest=$(awk '/ Entry: ID: 0x000018,/ { t = 1; next }
                t && / Entry: ID: / && id == "" { id = $4 }
                t && / Leaf: / { print id, $6; exit }' <<<"$resources" | tr -d ,)
manifest_file=$(dirname "$0")/../../assets/windows/korvix.manifest
[[ "${manifest%% *}" == 0x000001 ]] || fail "korvix.exe has no application manifest with id 1 ($manifest)"
(($(stat -c %s "$manifest_file") == ${manifest##* })) ||
    fail "korvix.exe's manifest is not the $(stat -c %s "$manifest_file") bytes of $manifest_file ($manifest)"
grep -q 'name: .*IDI_ICON1' <<<"$resources" || fail "korvix.exe has no icon group IDI_ICON1"

# The Windows program reads none of the X11 variables the harness sets; its data lives in the prefix.
export WINEPREFIX=$work/wine WINEDEBUG=-all
# No installer dialogs for Wine's .NET and browser engines, no desktop menu entries.
export WINEDLLOVERRIDES="mscoree=d;mshtml=d;winemenubuilder.exe=d"
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
trap 'kill "$wm" 2>/dev/null || true; /usr/lib/wine/wineserver -k >/dev/null 2>&1 || true' EXIT

# wine_tool ARGS...: runs a Wine program to its end. Wine's server kills the Unix process of a
# program that ended but is still there half a second later (SIGKILL, status 137), which happens
# on a busy machine: that is an end like any other. What these tools did is checked further on.
wine_tool() {
    local status=0
    "$wine" "$@" || status=$?
    ((status == 0 || status == 137))
}

wine_tool wineboot -i >/dev/null 2>&1 || fail "wineboot could not set up the prefix"
user=$(wine_tool cmd /c echo %USERNAME% 2>/dev/null | tr -d '\r')
[[ -n "$user" ]] || fail "Wine's cmd gave no user name"
store=$WINEPREFIX/drive_c/users/$user/AppData/Roaming/korvix/korvix-native.json

# appearance LIGHT: Windows' "apps use the light theme" setting, 1 or 0.
appearance() {
    wine_tool reg add 'HKCU\Software\Microsoft\Windows\CurrentVersion\Themes\Personalize' \
        /v AppsUseLightTheme /t REG_DWORD /d "$1" /f >/dev/null 2>&1 || fail "reg add failed"
}

# start_exe: starts korvix.exe in the background, its output going to the log; `pid` is the
# reporter's.
exit_code=$work/exit-code
start_exe() {
    rm -f "$exit_code"
    "$wine" "$reporter" "Z:${exit_code//\//\\}" "Z:${exe//\//\\}" >>"$log" 2>&1 &
    pid=$!
}

# wait_exe_exit WHAT SECONDS: waits for korvix.exe to end by itself; fails unless Windows reports
# exit code 0. The reporter's own status is not looked at: Wine may have killed it after its end.
wait_exe_exit() {
    wait_for "$2" exited || fail "the program did not exit by itself ($1)"
    wait "$pid" || true
    pid=
    [[ -s "$exit_code" ]] || fail "the program's end was not reported ($1)"
    local code
    code=$(tr -d '\r\n' <"$exit_code")
    [[ "$code" == 0 ]] || fail "the program exited with code $code ($1)"
}

main_window() { find_window "Workspace 1.*"; }
has_main_window() { has_window "Workspace 1.*"; }

# lightness X Y FILE: the lightness (0-100) of one pixel of the screenshot.
lightness() { convert "$3" -crop "1x1+$1+$2" -colorspace HSL -format '%[fx:round(100*b)]' info:; }

# shot NAME: a screenshot of the screen; sidebar_lightness then reads a pixel of the sidebar.
shot() {
    local file=$KORVIX_WIN_SHOTS/$1.png
    import -window root "$file"
    local id geometry x y
    id=$(main_window) || fail "no main window for the screenshot $1"
    geometry=$(xdotool getwindowgeometry --shell "$id")
    x=$(sed -n 's/^X=//p' <<<"$geometry")
    y=$(sed -n 's/^Y=//p' <<<"$geometry")
    # Low in the sidebar, below its rows and above the footer.
    local h
    h=$(sed -n 's/^HEIGHT=//p' <<<"$geometry")
    sidebar_lightness=$(lightness $((x + 12)) $((y + h / 2)) "$file")
    echo "$1: $file (sidebar lightness $sidebar_lightness)"
}

quit_with_keys() {
    local id
    id=$(main_window) || fail "no main window to press Ctrl+Shift+Q in"
    xdotool windowactivate --sync "$id" 2>/dev/null || xdotool windowfocus --sync "$id"
    xdotool key --clearmodifiers ctrl+shift+q
    wait_exe_exit "Ctrl+Shift+Q" 30
}

# ---- Light: the first start makes the store ----
appearance 1
start_exe
wait_for 60 has_main_window || fail "the main window did not open"
sleep 2  # the first frame
shot windows-light
((sidebar_lightness > 80)) || fail "the light sidebar is dark ($sidebar_lightness)"
quit_with_keys
[[ -f "$store" ]] || fail "no store under AppData/Roaming/korvix"
grep -q '"windowId": "main"' "$store" || fail "the store has no main window's workspace"

# ---- Dark, with live panes: the stand-in shell, by its path on Wine's drive Z: ----
# Wine passes the environment on to korvix.exe, and it to its shells. The shell runs from a copy
# in the run folder, whose path may have spaces and letters outside ASCII, as a user's may.
shell_log=$work/stand-in.log
export KORVIX_STAND_IN_LOG="Z:${shell_log//\//\\}"
: >"$shell_log"
mkdir -p "$work/shell"
cp "$KORVIX_STAND_IN" "$work/shell/"
shell_exe=$work/shell/$(basename "$KORVIX_STAND_IN")
# In the JSON each backslash is written twice, and twice again in sed's replacement.
shell_json="Z:${shell_exe//\//\\\\}"
sed -i "s|\"shell\": \"\"|\"shell\": \"${shell_json//\\/\\\\}\"|" "$store"
grep -qF "\"shell\": \"$shell_json\"" "$store" || fail "could not set the shell in the store"

appearance 0
start_exe
wait_for 60 has_main_window || fail "the main window did not open again"
sleep 2
shot windows-dark
((sidebar_lightness < 20)) || fail "the dark sidebar is light ($sidebar_lightness)"

# The shells' processes (Wine shows each as its program's path, which may have spaces; not a
# command that names it, as this script's does; only those of this prefix, as another run of this
# test may have its own meanwhile), and the lines of the log that the shell PID wrote.
shell_count() {
    local p n=0 program
    for p in $(pgrep -f 'korvix_stand_in_shell\.exe' || true); do
        program=$(tr '\0' '\n' <"/proc/$p/cmdline" 2>/dev/null | head -n 1)
        [[ "$program" == *korvix_stand_in_shell.exe ]] || continue
        grep -qzxF "WINEPREFIX=$WINEPREFIX" "/proc/$p/environ" 2>/dev/null && n=$((n + 1))
    done
    echo "$n"
}
started() { grep -c ' start$' "$shell_log" || true; }
shell_pid() { sed -n "$1{s/ start\$//p}" <(grep ' start$' "$shell_log"); }
keys_of() { grep "^$1 key " "$shell_log" || true; }
panes_stored() { grep -c '"note":' "$store" || true; }
main_windows() { windows_named "Workspace [0-9].*" | wc -l; }
# is N COMMAND... / at_least N COMMAND...: what the command prints, read at each poll of wait_for.
is() { [[ "$("${@:2}")" -eq $1 ]]; }
at_least() { [[ "$("${@:2}")" -ge $1 ]]; }

# colour_pixels FILE COLOUR: how many pixels of the screenshot have the colour (within 3 %).
colour_pixels() {
    convert "$1" -alpha off -fuzz 3% -fill black +opaque "$2" -fill white -opaque "$2" \
        -format '%[fx:round(mean*w*h)]' info:
}
# pane_painted NAME COLOUR: a screenshot in which the banner's cells show, in the terminal
# palette's bright magenta.
pane_painted() {
    import -window root "$KORVIX_WIN_SHOTS/$1.png"
    (($(colour_pixels "$KORVIX_WIN_SHOTS/$1.png" "$2") > 1000))
}

# Activates the first window and waits until it stays active: a window that maps meanwhile (the
# second one at a start) may take the focus a moment after it was given.
focus_main() {
    local id try
    id=$(main_window) || fail "no first window to focus ($(script_line))"
    for try in 1 2 3 4 5 6; do
        xdotool windowactivate --sync "$id" 2>/dev/null || xdotool windowfocus --sync "$id"
        sleep 0.5
        [[ "$(xdotool getactivewindow 2>/dev/null)" == "$id" ]] && return 0
    done
    fail "the first window does not keep the focus"
}

# A pane with the stand-in: Ctrl+Shift+T in the first window.
focus_main
xdotool key --clearmodifiers ctrl+shift+t
wait_for 30 at_least 1 started || fail "no stand-in shell started in a new pane (log: $(cat "$shell_log"))"
first=$(shell_pid 1)
wait_for 30 pane_painted windows-pane-dark '#E6A8F5' ||
    fail "the stand-in's banner was not painted in the pane (see windows-pane-dark.png)"
echo "windows-pane-dark: $KORVIX_WIN_SHOTS/windows-pane-dark.png"

# Typed text reaches the shell as plain key events.
xdotool type --delay 40 'hey'
plain_hey() { keys_of "$first" | grep -c 'char=0x00\(68\|65\|79\) state=0x0000' || true; }
wait_for 10 is 3 plain_hey ||
    fail "typed text did not reach the shell: $(keys_of "$first")"

# A lone Alt leaves the keyboard with the terminal: the line typed next, Return included, reaches
# the shell (Return would choose a menu item if the menu bar had taken the keyboard).
# count_of PATTERN: the first shell's key lines that match.
count_of() { keys_of "$first" | grep -c "$1" || true; }
returns=$(count_of 'vk=0x0d')
xdotool key alt
xdotool type --delay 40 'jk'
xdotool key Return
wait_for 10 is 2 count_of 'char=0x00\(6a\|6b\) state=0x0000' ||
    fail "text typed after a lone Alt did not reach the shell: $(keys_of "$first")"
wait_for 10 is $((returns + 1)) count_of 'vk=0x0d' || fail "Return after a lone Alt did not reach the shell"
# So does a menu opened with the mouse and closed with Escape.
open_first_menu "Workspace 1.*"
sleep 1
xdotool key Escape
sleep 0.5
xdotool type --delay 40 'lm'
xdotool key Return
wait_for 10 is 2 count_of 'char=0x00\(6c\|6d\) state=0x0000' ||
    fail "text typed after a menu closed with Escape did not reach the shell: $(keys_of "$first")"
wait_for 10 is $((returns + 2)) count_of 'vk=0x0d' || fail "Return after a closed menu did not reach the shell"
# F10, which Windows gives a window's menu, is the shell's: it arrives, and so does the next key.
xdotool key F10
xdotool type --delay 40 'q'
wait_for 10 grep -q "^$first key vk=0x79 " "$shell_log" || fail "F10 did not reach the shell: $(keys_of "$first")"
wait_for 10 is 1 count_of 'char=0x0071 state=0x0000' ||
    fail "text typed after F10 did not reach the shell: $(keys_of "$first")"

# Ctrl+Alt+1 through Qt's Windows key mapper: Ctrl|Alt with the text "1". A terminal sends it as
# ESC 1, which the console host hands the shell as Alt+1 (state 0x0002), not as a plain 1.
xdotool key --clearmodifiers ctrl+alt+1
wait_for 10 grep -q "^$first key vk=0x31 char=0x0031 state=0x0002$" "$shell_log" ||
    fail "Ctrl+Alt+1 did not reach the shell as Alt+1: $(keys_of "$first")"
# Ctrl+Alt+A: its control character, which the console host hands on as Ctrl+A.
xdotool key --clearmodifiers ctrl+alt+a
wait_for 10 grep -q "^$first key vk=0x41 char=0x0001 state=0x0008$" "$shell_log" ||
    fail "Ctrl+Alt+A did not reach the shell as Ctrl+A: $(keys_of "$first")"

# Ctrl+Alt+N in that terminal opens a window (with a pane of its own) and types nothing.
xdotool key --clearmodifiers ctrl+alt+n
wait_for 30 is 2 main_windows || fail "Ctrl+Alt+N in a terminal opened no window"
wait_for 30 at_least 2 started || fail "the new window's pane started no shell"
# Saved 400 ms after the change: the count below starts from the store with both panes.
wait_for 10 is 2 panes_stored || fail "the new window's pane was not saved"
focus_main
xdotool type --delay 40 'z'
wait_for 10 grep -q "^$first key vk=0x5a char=0x007a" "$shell_log" || fail "z did not reach the first shell"
# Everything typed before z has arrived by now: each Ctrl+Alt key reached the shell once, in its
# own form, and no plain 1, A or N came with it.
(($(count_of 'char=0x0031') == 1)) || fail "Ctrl+Alt+1 also typed a plain 1: $(keys_of "$first")"
(($(count_of 'vk=0x41') == 1)) && (($(count_of 'char=0x00\(41\|61\)') == 0)) ||
    fail "Ctrl+Alt+A also typed a plain A: $(keys_of "$first")"
(($(count_of 'vk=0x4e') == 0)) && (($(count_of 'char=0x00\(4e\|6e\)') == 0)) ||
    fail "Ctrl+Alt+N typed into the shell: $(keys_of "$first")"

# Ctrl+Shift+W closes the focused pane and ends its shell.
panes=$(panes_stored)
shells=$(shell_count)
focus_main
xdotool key --clearmodifiers ctrl+shift+w
wait_for 15 is $((shells - 1)) shell_count || fail "Ctrl+Shift+W did not end the pane's shell"
wait_for 10 is $((panes - 1)) panes_stored || fail "Ctrl+Shift+W did not close the pane"

# A pane closes when its shell exits.
focus_main
xdotool key --clearmodifiers ctrl+shift+t
wait_for 30 at_least 3 started || fail "Ctrl+Shift+T started no shell"
third=$(shell_pid 3)
wait_for 10 is "$panes" panes_stored || fail "the new pane was not saved"
xdotool type --delay 40 'exit'
xdotool key Return
wait_for 10 grep -q "^$third exit$" "$shell_log" || fail "the shell did not take exit: $(keys_of "$third")"
wait_for 15 is $((panes - 1)) panes_stored || fail "the pane did not close when its shell exited"

quit_with_keys
grep -q '"theme": "system"' "$store" || fail "the appearance setting is no longer the system's"

# ---- Light, with a pane ----
appearance 1
start_exe
wait_for 60 has_main_window || fail "the main window did not open with the light appearance"
# The second window comes back too, and may take the focus when it maps.
wait_for 60 is 2 main_windows || fail "the second window did not open again"
focus_main
xdotool key --clearmodifiers ctrl+shift+t
wait_for 30 pane_painted windows-pane-light '#8A5CDD' ||
    fail "the stand-in's banner was not painted in the light appearance (see windows-pane-light.png)"
echo "windows-pane-light: $KORVIX_WIN_SHOTS/windows-pane-light.png"

# A text field: the rename field of the window's workspace, opened by a double click on its
# sidebar row (below the menu bar, the 40 px header, the 28 px heading and the list's 8 px padding,
# the middle of the 32 px row). Ctrl+Alt keys that the US layout has no character for type
# nothing there (Qt gives them their unmodified character as text); a typed letter goes in.
id=$(main_window) || fail "no main window for the rename field"
xdotool mousemove --window "$id" 60 $((19 + 40 + 28 + 8 + 16))
sleep 0.2
xdotool click --repeat 2 --delay 80 1
sleep 1
xdotool type --delay 40 'Renamed'
xdotool key --clearmodifiers ctrl+alt+c
xdotool key --clearmodifiers ctrl+alt+1
xdotool key --clearmodifiers ctrl+alt+bracketleft
xdotool type --delay 40 'q'
xdotool key Return
wait_for 10 has_window 'Renamedq.*' ||
    fail "the rename field did not take 'Renamed', the Ctrl+Alt keys and 'q' as 'Renamedq':" \
        "$(xdotool getwindowname "$id")"
xdotool windowactivate --sync "$id" 2>/dev/null || xdotool windowfocus --sync "$id"
xdotool key --clearmodifiers ctrl+shift+q
wait_exe_exit "Ctrl+Shift+Q" 30
grep -q '"name": "Renamedq"' "$store" || fail "the store does not hold the name typed in the field"

echo "PASS: korvix.exe under Wine: window, light and dark, Ctrl+Shift+Q, store in AppData/Roaming," \
    "live panes with the stand-in shell: painted, typed text (also after a lone Alt and a closed menu), F10," \
    "Ctrl+Alt+1, Ctrl+Alt+A, Ctrl+Alt+N, Ctrl+Shift+W and the shell's exit; Ctrl+Alt keys in a text field"
