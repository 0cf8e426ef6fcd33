#!/usr/bin/env bash
# End-to-end test of editing the art under a virtual X server: the real
# `tessary` converts the sample, the Arrow selects the bottom bar's outline
# (its anchors get their marks), Adjust Line drags the bar's lower edge down,
# Undo and Redo take the drag back and bring it again, Ctrl+2 smooths the
# paths, and every step is saved as EPS: the art after the Undo is the art of
# the conversion, after the Redo the art of the drag, and Ghostscript renders
# the smoothed art.
#   tests/e2e/desktop_editing.sh BUILD_DIR [SHOTS_DIR]
# shellcheck source=tests/e2e/x_session.sh
source "$(dirname "$0")/x_session.sh"

# save_as NAME: Save Art As (Ctrl+Shift+S) to NAME.eps in `work`.
save_as() {
  keys ctrl+shift+s
  check "Save Art As opens the file dialog for $1" wait_focus '^Save'
  save_eps "$1"
}
# art FILE: the saved art without its creation date and title (the file's
# own name): what must match between two saves of the same paths.
art() { LC_ALL=C tr '\r' '\n' <"$1" | grep -av '^%%CreationDate:\|^%%Title:'; }
# same_art A B: the two saved files hold the same art (read again for a while
# in case a file is still being replaced).
same_art() {
  for _ in $(seq 20); do
    cmp -s <(art "$work/$1.eps") <(art "$work/$2.eps") && return 0
    sleep 0.2
  done
  return 1
}
# message_ok: the message box the program shows (its name as title) is
# answered with its OK.
message_ok() {
  local box=""
  for _ in $(seq 100); do
    box="$(xdotool search --all --onlyvisible --pid "$app_pid" --name '^Quenda Tessary$' 2>/dev/null | grep -vx "$win" | head -1)"
    [ -n "$box" ] && break
    sleep 0.1
  done
  [ -n "$box" ] || return 1
  xdotool mousemove --window "$box" 3 3 click 1
  xdotool windowfocus --sync "$box" 2>/dev/null
  sleep 0.2
  xdotool key Return
  gone '^Quenda Tessary$'
}
# band_count MASK LEFT TOP WIDTH HEIGHT: the white pixels of a part of a mask.
band_count() {
  convert "$1" -crop "${4}x${5}+${2}+${3}" +repage -format "%[fx:int(mean*w*h)]" info:
}

start_sample
keys ctrl+r
check "Convert makes art" wait_title '^Quenda Tessary - sample\.tif - Untitled  <[0-9]+%>$'
save_as converted

# The Artwork view: outlines in green (lines) and red (curves) on white, where
# the marks of selected anchors (drawn in exclusive-or) come out black.
shot 1-preview
keys ctrl+e
shot 2-artwork 1-preview
mask 2-artwork 'rgb(32,255,96)' "$work/green.png"
# The box of the green outlines, in mask coordinates (the mask starts 20
# pixels down the screen); its lowest row is the lower edge of the thick bar
# at the bottom of the sample, straight across the middle of the box.
read -r gw gh gx gy < <(convert "$work/green.png" -trim -format "%w %h %[fx:page.x] %[fx:page.y]" info:)
check "Artwork shows the outlines (${gw:-0}x${gh:-0} at ${gx:-?},${gy:-?})" test "${gw:-0}" -gt 200 -a "${gh:-0}" -gt 150
edge_x=$((gx + gw / 2))
edge_y=$((gy + gh - 1))
mask 2-artwork black "$work/black.png" 10%
black_before="$(band_count "$work/black.png" $((gx - 5)) $((gy - 5)) $((gw + 10)) $((gh + 10)))"

# The Arrow (the tool after a conversion) clicks the bar's lower edge: the
# bar is selected, its anchors get their marks.
xdotool mousemove "$edge_x" $((edge_y + 20)) click 1
shot 3-selected 2-artwork
mask 3-selected black "$work/black.png" 10%
black_selected="$(band_count "$work/black.png" $((gx - 5)) $((gy - 5)) $((gw + 10)) $((gh + 10)))"
check "a click selects the bar: marks on its anchors ($black_before, then $black_selected black pixels)" \
  test "$black_selected" -gt $((black_before + 40))
# The marks sit at the bar's ends, far from the click in the middle.
check "the marks sit at the bar's ends" \
  test "$(band_count "$work/black.png" $((gx - 5)) $((edge_y - 30)) $((gw / 4)) 40)" -gt 20 \
  -a "$(band_count "$work/black.png" $((edge_x - 40)) $((edge_y - 30)) 80 40)" -eq 0

# Adjust Line (the toolbox's right column, fifth row) drags the lower edge
# 15 pixels down: the edge moves there, parallel to itself.
toolbox="$(xdotool search --all --onlyvisible --pid "$app_pid" --name '^Toolbox$' | head -1)"
xdotool mousemove --window "$toolbox" 40 98 click 1
sleep 0.3
xdotool mousemove "$edge_x" $((edge_y + 20)) mousedown 1
for step in 1 2 3 4 5; do xdotool mousemove "$edge_x" $((edge_y + 20 + 3 * step)); sleep 0.1; done
xdotool mouseup 1
shot 4-adjusted 3-selected
mask 4-adjusted 'rgb(32,255,96)' "$work/green.png"
moved="$(band_count "$work/green.png" "$gx" $((edge_y + 12)) "$gw" 6)"
check "Adjust Line moves the bar's lower edge down ($moved green pixels there)" test "$moved" -gt $((gw / 2))
save_as adjusted
check "the adjusted art differs from the converted art" bash -c "! cmp -s <(LC_ALL=C tr '\r' '\n' <'$work/converted.eps' | grep -av '^%%CreationDate:\|^%%Title:') <(LC_ALL=C tr '\r' '\n' <'$work/adjusted.eps' | grep -av '^%%CreationDate:\|^%%Title:')"

# Undo takes the drag back: the edge is where it was, and the art saved now
# is the converted art; Redo brings the drag again.
shot 5-before-undo
keys ctrl+z
shot 6-undone 5-before-undo
mask 6-undone 'rgb(32,255,96)' "$work/green.png"
check "Undo puts the edge back" test "$(band_count "$work/green.png" "$gx" $((edge_y + 12)) "$gw" 6)" -lt 10
save_as undone
check "after Undo the saved art is the converted art" same_art converted undone
shot 7-before-redo
keys ctrl+z
shot 8-redone 7-before-redo
save_as redone
check "after Redo the saved art is the adjusted art" same_art adjusted redone

# A click of the Arrow on empty space takes the selection away, so that
# Smooth Paths works on every path; Ctrl+2 (Medium) tells how many points
# went. Undo and Redo kept Adjust Line: the Arrow (the toolbox's right
# column, first row) is chosen again first.
xdotool mousemove --window "$toolbox" 40 11 click 1
sleep 0.3
xdotool mousemove $((gx + gw / 4)) $((gy + 20 + 2)) click 1
shot 9-deselected 8-redone
mask 9-deselected black "$work/black.png" 10%
check "a click on empty space deselects (no marks)" \
  test "$(band_count "$work/black.png" $((gx - 5)) $((gy - 5)) $((gw + 10)) $((gh + 10)))" -le $((black_before + 5))
keys ctrl+2
check "Smooth Paths tells what it did" message_ok
shot 10-smoothed
save_as smoothed
check "the smoothed art differs from the adjusted art" bash -c "! cmp -s <(LC_ALL=C tr '\r' '\n' <'$work/adjusted.eps' | grep -av '^%%CreationDate:\|^%%Title:') <(LC_ALL=C tr '\r' '\n' <'$work/smoothed.eps' | grep -av '^%%CreationDate:\|^%%Title:')"
# Ghostscript renders the smoothed art on its bounding box: black on white,
# about as much as the converted art.
render() {  # render NAME: black pixels of NAME.eps rendered at 72 dpi
  local pw ph
  read -r _ _ pw ph < <(LC_ALL=C tr '\r' '\n' <"$work/$1.eps" | sed -n 's/^%%BoundingBox: *//p' | head -1)
  gs -q -dSAFER -dBATCH -dNOPAUSE -dFIXEDMEDIA -dDEVICEWIDTHPOINTS="${pw:-1}" -dDEVICEHEIGHTPOINTS="${ph:-1}" \
    -sDEVICE=pnggray -r72 -sOutputFile="$shots/$1-gs.png" "$work/$1.eps" >"$work/gs.log" 2>&1
  convert "$shots/$1-gs.png" -threshold 50% -negate -format "%[fx:int(mean*w*h)]" info: 2>/dev/null
}
black_converted="$(render converted)"
black_smoothed="$(render smoothed)"
check "Ghostscript renders the smoothed art (${black_smoothed:-no} black pixels, ${black_converted:-no} converted)" \
  test "${black_smoothed:-0}" -gt $((${black_converted:-0} * 9 / 10)) -a "${black_smoothed:-0}" -gt 5000
report
