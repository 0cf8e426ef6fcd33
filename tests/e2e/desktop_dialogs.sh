#!/usr/bin/env bash
# End-to-end test of the desktop program's dialog windows under a virtual X
# server: the real `tessary` opens the bundled sample; Conversion Setup
# (Ctrl+J) is set by the check boxes' mnemonics to centerlines with
# interactive thinning; Convert pauses in the Skeletonizing window, where
# Thin More and Done are pressed; the art shows in Artwork, is saved as EPS
# through the Save dialog, and Undo takes it away again.
#   tests/e2e/desktop_dialogs.sh BUILD_DIR [SHOTS_DIR]
# shellcheck source=tests/e2e/x_session.sh
source "$(dirname "$0")/x_session.sh"


start_sample
shot 0-opened
# Where the image's ink is: its dark pixels (the hairline shows grey), and
# three pixels around them.
mask 0-opened black "$work/ink.png" 60%
ink="$(count "$work/ink.png")"
check "the image is drawn ($ink dark pixels on screen)" test "$ink" -gt 5000
convert "$work/ink.png" -morphology Dilate Square:3 "$work/near-ink.png"

# Conversion Setup: Centerline on, Outline off, Interactive Thinning on (it
# is offered only with centerlines), by their mnemonics; OK. A mnemonic
# clicks its box after the button's short press animation (100 ms), and only
# that click enables Interactive Thinning: the keys come at a person's pace.
keys ctrl+j
check "Ctrl+J opens Conversion Setup" dialog '^Conversion Setup$'
xdotool key --delay 250 alt+c alt+o alt+a
shot 1-conversion-setup
xdotool key Return
check "OK closes Conversion Setup" gone '^Conversion Setup$'

# Convert: the conversion pauses after thinning in the Skeletonizing window.
keys ctrl+r
check "Convert with interactive thinning shows Skeletonizing" dialog '^Skeletonizing$'
shot 2-skeletonizing
# Its three buttons fill the row across the middle: Thin More on the left,
# Done (the default button) on the right. A click on Thin More runs one more
# step; the conversion pauses again with the window still up, counting the
# step, and the image shows the thinner skeleton.
eval "$(xdotool getwindowgeometry --shell "$dlg")"
convert "$shots/2-skeletonizing.png" -crop "${WIDTH}x$HEIGHT+$X+$Y" +repage "$work/steps-before.png"
xdotool mousemove --window "$dlg" $((WIDTH / 6)) $((HEIGHT / 2)) click 1
shot 3-thin-more 2-skeletonizing
check "Thin More keeps the window up" wait_window '^Skeletonizing$'
convert "$shots/3-thin-more.png" -crop "${WIDTH}x$HEIGHT+$X+$Y" +repage "$work/steps-after.png"
check "Thin More changes the window (the step count)" bash -c "! compare -metric AE '$work/steps-before.png' '$work/steps-after.png' null: 2>/dev/null"
check "the conversion is still paused (no art in the title)" wait_title '^Quenda Tessary - sample\.tif  <[0-9]+%>$'
# Return presses the default button, Done: the window closes, the
# conversion ends and the title names the art.
xdotool key Return
check "Done closes Skeletonizing" gone '^Skeletonizing$'
check "the conversion makes art (the title names it)" wait_title '^Quenda Tessary - sample\.tif - Untitled  <[0-9]+%>$'
keys ctrl+e
shot 4-artwork 3-thin-more
mask 4-artwork 'rgb(32,255,96)' "$work/green.png"
mask 4-artwork 'rgb(255,0,0)' "$work/red.png"
green="$(count "$work/green.png")"
red="$(count "$work/red.png")"
check "Artwork shows green lines and red curves ($green, $red)" test "$green" -gt 300 -a "$red" -gt 300
# The strokes lie on the image's ink: hardly any away from it.
convert "$work/green.png" "$work/red.png" -compose lighten -composite \
  \( "$work/near-ink.png" -negate \) -compose multiply -composite "$work/off-ink.png"
off_ink="$(count "$work/off-ink.png")"
check "the art is drawn where the image is ($off_ink stroke pixels off its ink)" test "$off_ink" -lt $(((green + red) / 20))

# Save Art: the art has no name yet, so Save Art As asks for one through the
# file dialog, then the EPS Format dialog for the preview.
keys ctrl+s
check "Save Art opens the file dialog" wait_focus '^Save'
save_eps skeleton
# A message box (the program's name as its title) means the save failed:
# seen, shown in a screenshot, and closed with its OK.
box="$(xdotool search --all --onlyvisible --pid "$app_pid" --name '^Quenda Tessary$' 2>/dev/null | grep -vx "$win" | head -1)"
check "no message after saving" test -z "$box"
if [ -n "$box" ]; then
  shot 5-save-message
  xdotool windowfocus --sync "$box" 2>/dev/null
  xdotool key Return
  gone '^Quenda Tessary$' >/dev/null
fi
check "the title follows the saved name" wait_title '^Quenda Tessary - sample\.tif - skeleton\.eps  <[0-9]+%>$'
# Ghostscript renders it on a page of its bounding box: the centerlines,
# black on white; thin strokes, so far fewer black pixels than the image has.
read -r _ _ bw bh < <(LC_ALL=C tr '\r' '\n' <"$work/skeleton.eps" | sed -n 's/^%%BoundingBox: *//p' | head -1)
gs -q -dSAFER -dBATCH -dNOPAUSE -dFIXEDMEDIA -dDEVICEWIDTHPOINTS="${bw:-1}" -dDEVICEHEIGHTPOINTS="${bh:-1}" \
  -sDEVICE=pbmraw -r72 -sOutputFile="$work/skeleton.pbm" "$work/skeleton.eps" >"$work/gs.log" 2>&1
convert "$work/skeleton.pbm" "$shots/skeleton-gs.png" 2>/dev/null
gs_black="$(convert "$work/skeleton.pbm" -negate -format "%[fx:int(mean*w*h)]" info: 2>/dev/null)"
check "Ghostscript renders the saved art ($bw x $bh points, ${gs_black:-no} black pixels)" \
  test "${gs_black:-0}" -gt 3000 -a "${gs_black:-0}" -lt "$ink"

# Undo takes the conversion back: no art, the title names the image alone.
keys ctrl+z
check "Undo takes the art away (the title)" wait_title '^Quenda Tessary - sample\.tif  <[0-9]+%>$'
shot 6-undone 4-artwork

# Quit; a question about unsaved changes is answered No.
keys ctrl+q
for _ in $(seq 50); do
  kill -0 "$app_pid" 2>/dev/null || break
  question="$(xdotool search --all --onlyvisible --pid "$app_pid" --name '^(Quenda )?Tessary$' 2>/dev/null | grep -vx "$win" | head -1)"
  if [ -n "$question" ]; then
    echo "a question at Quit: $(xdotool getwindowname "$question")"
    shot 7-quit-question
    xdotool windowfocus --sync "$question" 2>/dev/null
    xdotool key alt+n
  fi
  sleep 0.1
done
for _ in $(seq 50); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
wait "$app_pid"
rc=$?
app_pid=""
check "Quit ends the program with 0" test "$rc" -eq 0
check "no Qt warning on the program's output" bash -c "! grep -Eq '^(QPainter|QWidget|QObject|QLayout|Qt:|qt\\.)' '$work/app.log'"

report
