#!/usr/bin/env bash
# End-to-end test of the conversion area under a virtual X server: the real
# `tessary` opens the sample, the Marquee is dragged over the left half of
# what the image shows, Convert traces only there, and the saved EPS,
# rendered by Ghostscript, has its art in that half only.
#   tests/e2e/desktop_selection.sh BUILD_DIR [SHOTS_DIR]
# shellcheck source=tests/e2e/x_session.sh
source "$(dirname "$0")/x_session.sh"

start_sample
shot 1-opened
# The image's black pixels on screen: their box, in screen coordinates (the
# masked region starts 20 pixels down).
# The near-black pixels of the main window (the left 1024x740 of the screen
# below the menu bar) right of the toolbox, whose swatch is black too (and the image window's title
# and top band, the first 40 pixels): the
# image's shapes.
read -r bw bh bx by < <(convert "$shots/1-opened.png" -crop 1024x740+0+25 +repage -fill white \
  -draw "rectangle 0,0 62,739" -draw "rectangle 0,0 1023,40" -fuzz 10% -fill white +opaque black -trim -format "%w %h %[fx:page.x] %[fx:page.y]" info:)
by=$((by + 25))
check "the image is drawn" test "${bw:-0}" -gt 200 -a "${bh:-0}" -gt 200
mid=$((bx + bw / 2))
# The Marquee is the tool after an open: drag from just above and left of the
# black box to its middle, below it.
xdotool mousemove $((bx - 4)) $((by - 4)) mousedown 1
for step in 1 2 3 4; do xdotool mousemove $((bx + (mid - bx) * step / 4)) $((by + (bh + 20) * step / 4)); sleep 0.05; done
xdotool mouseup 1
shot 2-selected 1-opened
xdotool key --window "$win" ctrl+r
check "Convert makes art" wait_title '^Quenda Tessary - sample\.tif - Untitled  <[0-9]+%>$'
shot 3-converted
xdotool key --window "$win" ctrl+s
check "Save Art opens the file dialog" wait_focus '^Save'
save_eps half
# Ghostscript renders the art on its bounding box; the box of its black
# pixels must end near the middle of the image's black box.
read -r _ _ pw ph < <(LC_ALL=C tr '\r' '\n' <"$work/half.eps" | sed -n 's/^%%BoundingBox: *//p' | head -1)
gs -q -dSAFER -dBATCH -dNOPAUSE -dFIXEDMEDIA -dDEVICEWIDTHPOINTS="${pw:-1}" -dDEVICEHEIGHTPOINTS="${ph:-1}" \
  -sDEVICE=pnggray -r72 -sOutputFile="$shots/half-gs.png" "$work/half.eps" >"$work/gs.log" 2>&1
read -r aw ax < <(convert "$shots/half-gs.png" -threshold 50% -negate -trim -format "%w %[fx:page.x]" info: 2>/dev/null)
black_art="$(convert "$shots/half-gs.png" -threshold 50% -negate -format "%[fx:int(mean*w*h)]" info: 2>/dev/null)"
echo "screen black box ${bw}x${bh} at $bx,$by; art ${aw:-?} wide from ${ax:-?} in a ${pw:-?}x${ph:-?} page, ${black_art:-no} black"
check "the art is drawn (${black_art:-no} black pixels)" test "${black_art:-0}" -gt 1000
check "the art covers the selected left half only" test $(((${ax:-0} + ${aw:-999}) * 100)) -lt $((${pw:-0} * 55)) -a $((${aw:-0} * 100)) -gt $((${pw:-0} * 30))
report
