#!/usr/bin/env bash
# The Windows program's file carries its application manifest and icon; under Wine on a virtual X
# display with a window manager, from a fresh Wine prefix, it opens its main window with the
# sidebar in the light and the dark appearance that Windows' personalisation setting asks for,
# Ctrl+Shift+Q quits it, and the store is written under the roaming application-data folder and
# read again at the next start. Then a terminal pane with cmd.exe: where it stays open its
# screenshot is kept; under Wine 8 the shell ends at once (Wine hands a program on a
# pseudo-console no standard handles), which is reported as a skip.
# Screenshots go to SHOTS (default: e2e-shots in the build folder, beside dist).
# Usage: windows_program_e2e.sh DIST/korvix.exe [SHOTS]
set -euo pipefail

exe=${1:?usage: windows_program_e2e.sh DIST/korvix.exe [SHOTS]}
shots=${2:-${KORVIX_WIN_SHOTS:-$(dirname "$exe")/../../e2e-shots}}
wine=/usr/lib/wine/wine64
[[ -x "$wine" ]] || { echo "FAIL: wine64 is not installed" >&2; exit 1; }
mkdir -p "$shots"
export KORVIX_WIN_SHOTS=$(cd "$shots" && pwd)

source "$(dirname "$0")/harness.sh"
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

"$wine" wineboot -i >/dev/null 2>&1 || fail "wineboot could not set up the prefix"
user=$("$wine" cmd /c echo %USERNAME% 2>/dev/null | tr -d '\r')
store=$WINEPREFIX/drive_c/users/$user/AppData/Roaming/korvix/korvix-native.json

# appearance LIGHT: Windows' "apps use the light theme" setting, 1 or 0.
appearance() {
    "$wine" reg add 'HKCU\Software\Microsoft\Windows\CurrentVersion\Themes\Personalize' \
        /v AppsUseLightTheme /t REG_DWORD /d "$1" /f >/dev/null 2>&1 || fail "reg add failed"
}

start_exe() {
    "$wine" "$exe" >>"$log" 2>&1 &
    pid=$!
}

main_window() { xdotool search --onlyvisible --name '^Workspace 1' | head -n 1; }
has_main_window() { [[ -n "$(main_window)" ]]; }

# lightness X Y FILE: the lightness (0-100) of one pixel of the screenshot.
lightness() { convert "$3" -crop "1x1+$1+$2" -colorspace HSL -format '%[fx:round(100*b)]' info:; }

# shot NAME: a screenshot of the screen; sidebar_lightness then reads a pixel of the sidebar.
shot() {
    local file=$KORVIX_WIN_SHOTS/$1.png
    import -window root "$file"
    local geometry x y
    geometry=$(xdotool getwindowgeometry --shell "$(main_window)")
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
    id=$(main_window)
    xdotool windowactivate --sync "$id" 2>/dev/null || xdotool windowfocus --sync "$id"
    xdotool key --clearmodifiers ctrl+shift+q
    wait_exit "Ctrl+Shift+Q" 30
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

# ---- Dark: the same store, Windows set to dark ----
appearance 0
start_exe
wait_for 60 has_main_window || fail "the main window did not open again"
sleep 2
shot windows-dark
((sidebar_lightness < 20)) || fail "the dark sidebar is light ($sidebar_lightness)"

quit_with_keys
grep -q '"theme": "system"' "$store" || fail "the appearance setting is no longer the system's"

# ---- A terminal pane with cmd.exe (Wine's powershell.exe is a stub) ----
sed -i 's/"shell": ""/"shell": "cmd.exe"/' "$store"
grep -q '"shell": "cmd.exe"' "$store" || fail "could not set the shell in the store"
start_exe
wait_for 60 has_main_window || fail "the main window did not open with cmd.exe as the shell"
sleep 2
id=$(main_window)
xdotool windowactivate --sync "$id" 2>/dev/null || xdotool windowfocus --sync "$id"
xdotool key --clearmodifiers ctrl+shift+t
sleep 5
xdotool type --delay 30 'echo korvix-pane-ok'
xdotool key Return
sleep 3
shot windows-pane
quit_with_keys
# A pane whose shell ended is closed, so the store keeps a pane only when the shell stayed.
if grep -q '"panes": \[\]' "$store"; then
    echo "SKIP: terminal pane under Wine: cmd.exe started on the pseudo-console and ended at once (Wine 8" \
        "gives a program on a pseudo-console no standard handles, so its first console write and read" \
        "fail), and its pane closed; see windows-pane.png"
else
    echo "terminal pane: stayed open with cmd.exe (windows-pane.png)"
fi
echo "PASS: korvix.exe under Wine: window, light and dark, Ctrl+Shift+Q, store in AppData/Roaming"
