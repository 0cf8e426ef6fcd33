#!/usr/bin/env bash
# End-to-end test of the clipboard under a virtual X server: the real
# `tessary` opens the sample, converts it, selects all and copies; another
# program (xclip) lists what the clipboard offers and reads every format,
# twice, and gets the same bytes each time; Ghostscript renders the EPS,
# rsvg-convert the SVG, emf2svg-conv converts the metafile. Then a metafile
# LibreOffice wrote is put on the clipboard by xclip and Paste as New opens
# it as a new untitled image.
#   tests/e2e/desktop_clipboard.sh BUILD_DIR [SHOTS_DIR]
# shellcheck source=tests/e2e/x_session.sh
source "$(dirname "$0")/x_session.sh"

start_sample
keys ctrl+r
check "Convert makes art" wait_title '^Quenda Tessary - sample\.tif - Untitled  <[0-9]+%>$'
shot 1-converted
keys ctrl+a
keys ctrl+c
targets=""
for _ in $(seq 100); do
  targets="$(xclip -selection clipboard -t TARGETS -o 2>/dev/null || true)"
  [[ "$targets" == *image/x-emf* ]] && break
  sleep 0.1
done
echo "the clipboard offers: $(echo "$targets" | tr '\n' ' ')"
for type in application/x-quenda-qv3 application/postscript image/svg+xml image/x-emf; do
  check "the clipboard offers $type" grep -qx "$type" <<<"$targets"
done
# Every format twice: the second request is served like the first.
n=0
for type in application/x-quenda-qv3 application/postscript image/svg+xml image/x-emf image/svg+xml application/postscript; do
  n=$((n + 1))
  xclip -selection clipboard -t "$type" -o >"$work/got-$n" 2>/dev/null || true
done
check "our own type holds the clipboard art" grep -q '^%!PS-Quenda-3.0 EPSF-3.0' <(head -c 40 "$work/got-1")
check "PostScript is the same art" cmp -s "$work/got-1" "$work/got-2"
check "a second request for PostScript gets it again" cmp -s "$work/got-2" "$work/got-6"
check "a second request for SVG gets it again" cmp -s "$work/got-3" "$work/got-5"
check "the metafile has its signature" test "$(dd if="$work/got-4" bs=1 skip=40 count=4 2>/dev/null)" = " EMF"
cp "$work/got-2" "$work/copy.eps"
cp "$work/got-3" "$work/copy.svg"
cp "$work/got-4" "$work/copy.emf"
check "Ghostscript renders the EPS" gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -sDEVICE=pnggray -r72 \
  -sOutputFile="$shots/copy-eps.png" "$work/copy.eps"
check "rsvg-convert renders the SVG" rsvg-convert -b white -w 600 "$work/copy.svg" -o "$shots/copy-svg.png"
check "emf2svg-conv converts the metafile" emf2svg-conv -w 600 -h 375 -i "$work/copy.emf" -o "$work/copy-emf.svg"
check "the metafile's SVG renders" rsvg-convert -b white "$work/copy-emf.svg" -o "$shots/copy-emf.png"
for png in copy-eps copy-svg copy-emf; do
  ink="$(convert "$shots/$png.png" -colorspace gray -threshold 50% -negate -format "%[fx:int(mean*w*h)]" info: 2>/dev/null)"
  check "$png has ink (${ink:-no} pixels)" test "${ink:-0}" -gt 1000
done

# Paste as New: a metafile LibreOffice wrote, put on the clipboard by xclip
# (which serves it until it is read). The question about the sample's
# unsaved art comes first; No leaves it unsaved.
xclip -selection clipboard -t image/x-emf -i tests/fixtures/raster/emf-lo-shapes.emf
sleep 0.3
keys ctrl+v
check "Paste as New asks about the unsaved art" wait_focus '^Quenda Tessary$'
xdotool key alt+n   # No: the art is not saved
check "the pasted metafile opens untitled" wait_title '^Quenda Tessary - Untitled  <[0-9]+%>$'
shot 2-pasted
mask 2-pasted '#FF0000' "$work/red.png" 5%
red="$(count "$work/red.png")"
check "the pasted picture's red rectangle shows (${red:-no} pixels)" test "${red:-0}" -gt 500
report
