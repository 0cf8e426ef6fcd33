#!/usr/bin/env bash
# End-to-end test of what a person expects of the desktop program, under
# virtual X servers: the start-up splash gives way to the first key, which
# still acts; a second start hands over its file (a relative name meaning
# its own folder); a start on another display runs on its own; Ctrl and
# the wheel zoom; Save Art As offers SVG and PDF.
#   tests/e2e/desktop_habits.sh BUILD_DIR [SHOTS_DIR]
# SHOTS_DIR keeps the screenshots (docs/ takes the Save Art As one).
# shellcheck source=tests/e2e/x_session.sh
source "$(dirname "$0")/x_session.sh"

# hand_over FILE: a second start from FILE's folder, naming it relatively;
# it hands the file to the running instance and exits with 0.
hand_over() {
  (cd "$(dirname "$1")" && timeout 20 "$work/tessary" "$(basename "$1")" >>"$work/second.log" 2>&1)
}

# A start without a file shows the splash; Ctrl+O both ends it and opens
# File > Open.
"$work/tessary" >"$work/app.log" 2>&1 &
app_pid=$!
win=""
for _ in $(seq 100); do win="$(xdotool search --name '^Quenda Tessary$' 2>/dev/null | head -1)"; [ -n "$win" ] && break; sleep 0.1; done
check "the main window appears" test -n "$win"
check "the splash shows at a start without a file" wait_window '^About Tessary$'
shot 1-splash
xdotool windowfocus "$win" 2>/dev/null
xdotool key ctrl+o
check "Ctrl+O ends the splash" gone '^About Tessary$'
check "and opens File > Open" wait_window '^Open'
xdotool key Escape
check "Escape closes File > Open" gone '^Open'

# A second start from another folder names the image relatively: the
# running instance opens that folder's file.
mkdir -p "$work/elsewhere"
cp samples/sample.tif "$work/elsewhere/other.tif"
hand_over "$work/elsewhere/other.tif"
check "a second start exits with 0" test $? -eq 0
check "the first instance opens the file the second start named" wait_title '^Quenda Tessary - other\.tif  <[0-9]+%>$'

# Another second start, another file: the document follows.
cp samples/sample.tif "$work/third.tif"
hand_over "$work/third.tif"
check "a second start hands over another file" wait_title '^Quenda Tessary - third\.tif  <[0-9]+%>$'

# A start on another display is an instance of its own there.
start_xvfb xvfb2 1024x768x24 || exit 1
xvfb2_pid=$xvfb_started
extra_pids="$xvfb2_pid"
display2="$xvfb_display"
cp samples/sample.tif "$work/fourth.tif"
DISPLAY="$display2" "$work/tessary" "$work/fourth.tif" >"$work/app2.log" 2>&1 &
other_pid=$!
extra_pids="$xvfb2_pid $other_pid"
other_win=""
for _ in $(seq 100); do
  other_win="$(DISPLAY="$display2" xdotool search --name '^Quenda Tessary - fourth\.tif' 2>/dev/null | head -1)"
  [ -n "$other_win" ] && break
  sleep 0.1
done
check "a start on another display opens its own window there" test -n "$other_win"
check "and keeps running" kill -0 "$other_pid"
check "the first instance keeps its document" wait_title '^Quenda Tessary - third\.tif  <[0-9]+%>$'
kill "$other_pid" 2>/dev/null
wait "$other_pid" 2>/dev/null
kill "$xvfb2_pid" 2>/dev/null

# Ctrl and the wheel zoom in and out.
xdotool windowfocus "$win" 2>/dev/null
xdotool mousemove --window "$win" 150 150 keydown ctrl click 4 keyup ctrl
check "Ctrl+wheel up zooms in" wait_title ' <1(49|50)%>$'
xdotool mousemove --window "$win" 150 150 keydown ctrl click 5 keyup ctrl
check "Ctrl+wheel down zooms out" wait_title ' <(99|100)%>$'

# A page of many small shapes, whose art takes many slices to draw.
draw=""
for y in $(seq 20 24 580); do for x in $(seq 20 24 780); do draw+="circle $x,$y $((x + 7)),$y "; done; done
convert -size 800x600 xc:white -fill black -draw "$draw" -monochrome -units PixelsPerInch -density 72 \
  -compress none "$work/dots.tif"
hand_over "$work/dots.tif"
check "the page of dots opens" wait_title '^Quenda Tessary - dots\.tif  <[0-9]+%>$'
keys ctrl+r
check "Convert makes the art" wait_title '^Quenda Tessary - dots\.tif - Untitled  <[0-9]+%>$'
shot 2-dots
mask 2-dots black "$work/drawn.png"
drawn="$(count "$work/drawn.png")"
check "the art is drawn ($drawn black pixels)" test "$drawn" -gt 20000

# Save Art As (Ctrl+Shift+S) lists every art format: the list opened, for
# the picture of the README. The program is left to the clean-up.
keys ctrl+shift+s
check "Ctrl+Shift+S opens Save Art As" wait_focus '^Save'
xdotool key Tab alt+Down
shot 5-save-formats 2-dots

report
