#!/usr/bin/env bash
# End-to-end test of the conversion area under a virtual X server: the real
# `tessary` opens the sample, the Marquee is dragged over the left half of
# what the image shows, Convert traces only there, and the saved EPS,
# rendered by Ghostscript, has its art in that half only. Then the touch-up
# tools: with the conversion undone, the Pencil from the toolbox draws a
# stroke, which shows and goes again with Undo; the pixel image saved before
# the stroke and after its Undo has the sample's pixels, one saved after a
# second stroke (the Pencil still chosen after the Undo) does not.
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
keys ctrl+r
check "Convert makes art" wait_title '^Quenda Tessary - sample\.tif - Untitled  <[0-9]+%>$'
shot 3-converted
keys ctrl+s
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

# save_pixels NAME: File > Save Pixel Image As (by its keys), NAME typed
# without a dot (the dialog adds .tif, the sample's type, and a second
# Return confirms), and waits for NAME.tif in `work`.
save_pixels() {
  keys alt+f
  sleep 0.3
  xdotool key p
  check "Save Pixel Image As opens the file dialog" wait_focus '^Save'
  xdotool key ctrl+a
  xdotool type --delay 20 "$1"
  xdotool key Return
  xdotool key Return
  for _ in $(seq 100); do [ -s "$work/$1.tif" ] && gone '^Save' && break; sleep 0.1; done
  check "the pixel image is written as $1.tif" test -s "$work/$1.tif"
}
# differ A B: how many pixels of the two images differ.
differ() { compare -metric AE "$1" "$2" null: 2>&1 | cut -d' ' -f1; }

keys ctrl+z
check "Undo takes the art away" wait_title '^Quenda Tessary - sample\.tif  <[0-9]+%>$'
# The Pencil's cell (tool 4: the first column of the third row of cells);
# choosing it lets the selection go.
toolbox="$(xdotool search --all --onlyvisible --pid "$app_pid" --name '^Toolbox$' | head -1)"
check "the toolbox shows" test -n "$toolbox"
xdotool mousemove --window "$toolbox" 13 55 click 1
save_pixels before
shot 4-no-art
# A stroke across the image's middle, from its left to its right edge.
y=$((by + bh / 2 + 7))
xdotool mousemove $((bx + 5)) $y mousedown 1
for step in 1 2 3 4 5 6 7 8; do xdotool mousemove $((bx + 5 + (bw - 10) * step / 8)) $((y + step % 2)); sleep 0.05; done
xdotool mouseup 1
shot 5-stroke 4-no-art
stroke="$(compare -metric AE "$shots/4-no-art.png" "$shots/5-stroke.png" null: 2>&1 | cut -d' ' -f1)"
check "the stroke shows ($stroke pixels changed on screen)" test "${stroke:-0}" -gt 100
keys ctrl+z
shot 6-undone 5-stroke
# The band of the image the stroke crossed.
band="${bw}x40+$bx+$((y - 20))"
back="$(compare -metric AE "$shots/4-no-art.png[$band]" "$shots/6-undone.png[$band]" null: 2>&1 | cut -d' ' -f1)"
check "Undo takes the stroke away on screen (${back:-?} pixels differ)" test "${back:-1}" = 0
save_pixels undone
check "the image saved after Undo has the sample's pixels" test "$(differ "$work/sample.tif" "$work/undone.tif")" = 0
check "so has the one saved before the stroke" test "$(differ "$work/sample.tif" "$work/before.tif")" = 0
# Undo kept the Pencil: the next stroke needs no click on the toolbox.
xdotool mousemove $((bx + 5)) $y mousedown 1
for step in 1 2 3 4 5 6 7 8; do xdotool mousemove $((bx + 5 + (bw - 10) * step / 8)) $((y + step % 2)); sleep 0.05; done
xdotool mouseup 1
shot 7-stroke-again 6-undone
# (Named so that no .tif in the folder starts alike: the file dialog's
# completer, shown for "s" by sample.tif, could take the first Return.)
save_pixels touched
changed="$(differ "$work/sample.tif" "$work/touched.tif")"
check "the image saved after a stroke differs by it (${changed:-?} pixels)" test "${changed:-0}" -gt 100
report
