#!/usr/bin/env bash
# End-to-end test that the desktop program remembers what a person set when
# it starts again: the real `tessary` under a virtual X server, with fresh
# preferences, has its preferences changed in the General Preferences and
# Draw Options dialogs (reached by the keyboard and a double click on the
# Pencil tool), its settings presets shown, its main window moved; it quits,
# starts again, and the window comes back where it was left while the
# preferences written at the second quit still hold what was set.
#   tests/e2e/desktop_restart.sh BUILD_DIR [SHOTS_DIR]
# shellcheck source=tests/e2e/x_session.sh
source "$(dirname "$0")/x_session.sh"

# start: the program without a file to open; waits for its main window.
start() {
  "$work/tessary" >>"$work/app.log" 2>&1 &
  app_pid=$!
  win=""
  for _ in $(seq 100); do
    win="$(xdotool search --all --onlyvisible --pid "$app_pid" --name '^Quenda Tessary$' 2>/dev/null | head -1)"
    [ -n "$win" ] && break
    sleep 0.1
  done
  [ -n "$win" ]
}
# quit: Quit from the keyboard (nothing to save, so no question); the exit
# status in `rc`.
quit() {
  keys ctrl+q
  for _ in $(seq 50); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
  wait "$app_pid"
  rc=$?
  app_pid=""
}
# The preferences file's bytes: byte OFFSET and little-endian values.
byte() { od -A n -t u1 -j "$1" -N 1 "$work/TS.PRF" | tr -d ' '; }
int16() { od -A n -t d2 -j "$1" -N 2 "$work/TS.PRF" | tr -d ' '; }
int32s() { od -A n -t d4 -j "$1" -N "$(($2 * 4))" "$work/TS.PRF" | xargs; }

# --- First run, with no preferences yet.
check "no preferences before the first start" test ! -e "$work/TS.PRF" -a ! -e "$work/TS.SET"
check "the program starts" start
# The About box shows as a splash when no file is opened (for a few
# seconds); a click ends it.
if wait_window '^About Tessary$' >/dev/null; then
  splash="$(xdotool search --all --onlyvisible --pid "$app_pid" --name '^About Tessary$' | head -1)"
  xdotool mousemove --window "$splash" 3 3 click 1 2>/dev/null
fi
gone '^About Tessary$' >/dev/null

# General Preferences: Restore Selected Settings on, Beep After Conversions
# off, by their mnemonics; OK.
keys ctrl+k
check "Ctrl+K opens General Preferences" dialog '^General Preferences$'
xdotool key alt+r alt+b
shot 1-general-prefs
xdotool key Return
check "OK closes General Preferences" gone '^General Preferences$'

# Draw Options: a double click on the Pencil (left column, third row) of the
# toolbox; the third thickness (6 pixels) chosen with the arrow keys and
# the space bar; OK.
toolbox="$(xdotool search --all --onlyvisible --pid "$app_pid" --name '^Toolbox$' | head -1)"
xdotool mousemove --window "$toolbox" 13 55 click --repeat 2 --delay 60 1
check "a double click on the Pencil opens Draw Options" dialog '^Draw Options$'
xdotool key Right Right space
shot 2-draw-options
xdotool key Return
check "OK closes Draw Options" gone '^Draw Options$'

# Settings: the one preset "Defaults" is listed; OK.
keys ctrl+t
check "Ctrl+T opens Settings" dialog '^Settings$'
shot 3-settings
xdotool key Return
check "OK closes Settings" gone '^Settings$'

# The main window starts maximised. A person restores it and drags it: the
# window manager takes the maximised state off the window and moves it (here
# the test does what the window manager does, as there is none).
xprop -id "$win" -f _NET_WM_STATE 32a -set _NET_WM_STATE ''

xdotool windowmove "$win" 100 120 windowsize "$win" 800 600
for _ in $(seq 50); do
  [ "$(xdotool getwindowgeometry "$win" | tr -s ' \n' ' ')" = "Window $win Position: 100,120 (screen: 0) Geometry: 800x600 " ] && break
  sleep 0.1
done
quit
check "Quit ends the first run with 0" test "$rc" -eq 0
check "Quit writes the preferences and the presets" test -s "$work/TS.PRF" -a -s "$work/TS.SET"
check "the window's place is written (100 120 800 600)" test "$(int32s 212 4)" = "100 120 800 600"
check "the window is not maximised (show state 1)" test "$(int16 228)" = "1"

# --- Second run.
check "the program starts again" start
for _ in $(seq 50); do
  eval "$(xdotool getwindowgeometry --shell "$win")"
  [ "$X,$Y,$WIDTH,$HEIGHT" = "100,120,800,600" ] && break
  sleep 0.1
done
check "the main window comes back where it was left ($X,$Y ${WIDTH}x$HEIGHT)" test "$X,$Y,$WIDTH,$HEIGHT" = "100,120,800,600"
keys ctrl+k
check "General Preferences opens in the second run" dialog '^General Preferences$'
shot 4-general-prefs-again
xdotool key Escape
check "Escape closes General Preferences" gone '^General Preferences$'
quit
check "Quit ends the second run with 0" test "$rc" -eq 0
# What was read at the second start was written again at its quit.
flags0="$(byte 6)"
check "Restore Selected Settings is still on" test $((flags0 & 1)) -eq 1
check "Beep After Conversions is still off" test $((flags0 & 2)) -eq 0
check "the drawing thickness is still the third (2)" test "$(int16 20)" = "2"
check "the window's place is kept" test "$(int32s 212 4)" = "100 120 800 600"
check "the settings presets are kept" bash -c "LC_ALL=C grep -aq Defaults '$work/TS.SET'"

report
