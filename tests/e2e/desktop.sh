#!/usr/bin/env bash
# End-to-end test of the desktop program under a virtual X server: starts
# the real `tessary` with the bundled sample, drives it with keys and clicks
# as a person would, and checks screenshots and the saved file.
#   tests/e2e/desktop.sh BUILD_DIR [SHOTS_DIR]
# SHOTS_DIR keeps the screenshots (docs/ takes a few of them).
# shellcheck source=tests/e2e/x_session.sh
source "$(dirname "$0")/x_session.sh"

# count_color SHOT COLOR: how many pixels of the main window have a color near
# the given one (the other windows painted out first).
count_color() {  # count_color SHOT COLOR
  mask "$1" "$2" "$work/mask.png"
  convert "$work/mask.png" -format "%[fx:int(mean*w*h)]" info:
}
# How many pixels have the color in both screenshots.
count_both() {  # count_both SHOT1 SHOT2 COLOR
  mask "$1" "$3" "$work/mask1.png"
  mask "$2" "$3" "$work/mask2.png"
  convert "$work/mask1.png" "$work/mask2.png" -compose multiply -composite -format "%[fx:int(mean*w*h)]" info:
}

start_sample
shot 1-opened
# The image window: where is the image? Its top-left is found from the ring's
# black pixels in the first screenshot.
black_image="$(count_color 1-opened black)"
check "the image is drawn (black pixels on screen)" test "$black_image" -gt 5000

keys ctrl+r
check "Convert makes art (the title names the art)" wait_title '^Quenda Tessary - sample\.tif - Untitled  <[0-9]+%>$'
shot 2-preview
black_preview="$(count_color 2-preview black)"
check "Preview shows the art filled" test "$black_preview" -gt 5000
# The art lies where the image was: most black pixels of the image are black
# in the Preview too.
overlap="$(count_both 1-opened 2-preview black)"
check "the art is drawn where the image is ($overlap of $black_image)" test "$overlap" -gt $((black_image * 8 / 10))

keys ctrl+e
shot 3-artwork 2-preview
green="$(count_color 3-artwork 'rgb(32,255,96)')"
red="$(count_color 3-artwork 'rgb(255,0,0)')"
check "Artwork shows green lines and red curves" test "$green" -gt 300 -a "$red" -gt 300
# A conversion shows the art alone: in Artwork no shape is filled.
black_artwork="$(count_color 3-artwork black)"
check "Artwork shows outlines only" test "$black_artwork" -lt $((black_preview / 10))

# Back to Preview.
keys ctrl+y

keys ctrl+equal
check "Zoom In enlarges by 1.5" wait_title ' <1(49|50)%>$'
shot 4-zoomed
black_zoomed="$(count_color 4-zoomed black)"
check "the zoomed Preview draws the art larger" test "$black_zoomed" -gt $((black_preview * 3 / 2))
keys ctrl+minus
check "Zoom Out goes back" wait_title ' <(99|100)%>$'

# The toolbox: a click on the Zoom tool (right column, seventh row) chooses
# it; a click in the image then zooms in about the point clicked.
toolbox="$(xdotool search --onlyvisible --pid "$app_pid" | grep -vx "$win" | head -1)"
check "the toolbox shows" test -n "$toolbox"
xdotool mousemove --window "$toolbox" 40 142 click 1
xdotool mousemove --window "$win" 200 200 click 1
check "the Zoom tool zooms in where it clicks" wait_title ' <1(49|50)%>$'
keys ctrl+minus
wait_title ' <(99|100)%>$' >/dev/null

# View > Show Info by the keyboard (the menu's last item): the Info palette.
keys alt+v
xdotool key Up Return
check "Show Info opens the Info palette" wait_window '^Info$'
shot 6-info

# Save Art: the art has no name yet, so Save Art As asks for one. The keys
# go to the focused window, the file dialog.
keys ctrl+s
check "Save Art opens the file dialog" wait_focus '^Save'
shot 5-save-dialog
save_eps traced
cp "$work/traced.eps" "$shots/" 2>/dev/null
check "the saved file is EPS" bash -c "head -c 40 '$work/traced.eps' | LC_ALL=C grep -aq '^%!PS-.* EPSF-3.0'"
# Ghostscript renders it on a page of its bounding box: the art, black on white.
read -r _ _ bw bh < <(LC_ALL=C tr '\r' '\n' <"$work/traced.eps" | sed -n 's/^%%BoundingBox: *//p' | head -1)
gs -q -dSAFER -dBATCH -dNOPAUSE -dFIXEDMEDIA -dDEVICEWIDTHPOINTS="${bw:-1}" -dDEVICEHEIGHTPOINTS="${bh:-1}" \
  -sDEVICE=pnggray -r72 -sOutputFile="$shots/traced-gs.png" "$work/traced.eps" >"$work/gs.log" 2>&1
gs_black="$(convert "$shots/traced-gs.png" -threshold 50% -negate -format "%[fx:int(mean*w*h)]" info: 2>/dev/null)"
check "Ghostscript renders the saved art (${gs_black:-no} black pixels)" test "${gs_black:-0}" -gt 5000
check "the title follows the saved name" wait_title '^Quenda Tessary - sample\.tif - traced\.eps  <(99|100)%>$'

# A second start hands over to the first and exits with 0.
timeout 20 "$work/tessary" >/dev/null 2>&1
second=$?
check "a second start exits with 0" test "$second" -eq 0
check "the first instance still runs" kill -0 "$app_pid"

# Quit: nothing unsaved, so no question; the preferences are written.
xdotool windowfocus "$win" 2>/dev/null
keys ctrl+q
for _ in $(seq 50); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
wait "$app_pid"
rc=$?
app_pid=""
check "Quit ends the program with 0" test "$rc" -eq 0
check "Quit writes the preferences" test -s "$work/TS.PRF"
check "no painter was opened twice on one image" bash -c "! grep -q '^QPainter' '$work/app.log'"

report
