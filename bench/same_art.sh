#!/usr/bin/env bash
# Checks that two builds of tessary-cli write the same art: for refactoring,
# where the art must not change by a byte. Traces the bundled sample and
# manual pages shipped by Debian (rendered by pdftoppm, as bench/compare.py
# does) with every method and combination and the one-bit options that change
# the passes (White Lines, Reverse, Separate Shapes), and color pictures
# shipped by Debian in black and white and in every posterization, as EPS
# (without a preview, and with the black-and-white and the color TIFF
# preview), DXF, SVG and PDF. Both builds write files of the same name (in folders of
# their own); EPS and DXF are compared less the line of the time (and the
# custom color list of the header, which builds before the color work did
# not write), SVG and PDF byte for byte.
#
#   bash bench/same_art.sh OLD_CLI NEW_CLI [WORK_DIR]
set -u
old=$(realpath "$1"); new=$(realpath "$2")
here=$(cd "$(dirname "$0")/.." && pwd)
work=${3:-$(mktemp -d)}
mkdir -p "$work" && cd "$work" || exit 2
pages=()
for spec in valgrind/valgrind_manual.pdf.gz:1:300 valgrind/valgrind_manual.pdf.gz:40:300 \
            bzip2/manual.pdf.gz:1:300 valgrind/valgrind_manual.pdf.gz:40:600; do
  IFS=: read -r src page dpi <<< "$spec"
  [ -f "/usr/share/doc/$src" ] || { echo "# left out (not installed): $src" >&2; continue; }
  name=$(dirname "$src")-p$page-$dpi
  [ -f "$name.pdf" ] || zcat "/usr/share/doc/$src" > "$name.pdf"
  if [ ! -f "$name.tif" ]; then
    pdftoppm -mono -r "$dpi" -f "$page" -l "$page" -singlefile "$name.pdf" "$name"
    pnmtotiff -xresolution "$dpi" -yresolution "$dpi" "$name.pbm" > raw.tif 2>/dev/null
    tiffcp -c packbits raw.tif "$name.tif"
  fi
  pages+=("$name.tif")
done
cp "$here/samples/sample.tif" sample.tif
pictures=()
for src in /usr/share/icons/Adwaita/256x256/places/user-trash.png /usr/share/info/gnupg-module-overview.png; do
  if [ -f "$src" ]; then cp "$src" .; pictures+=("$(basename "$src")"); else echo "# left out (not installed): $src" >&2; fi
done
mkdir -p old new
same=0; differ=0
# compare IMAGE OPTIONS...: one conversion by both builds, every format.
compare() {
  local img=$1; shift
  for fmt in eps eps-bw eps-color dxf svg pdf; do
    ext=${fmt%%-*}  # eps-bw and eps-color are EPS files
    for b in old new; do
      bin=$old; [ $b = new ] && bin=$new
      rm -f "$b/art.$ext" "$b/art.txt"
      (cd "$b" && "$bin" -q "$@" -f "$fmt" "$(realpath "../$img")" -o "art.$ext" 2>/dev/null; echo "status $?" > status)
      if [ "$ext" = eps ] || [ "$ext" = dxf ]; then
        tr '\r' '\n' < "$b/art.$ext" | grep -av '^%%CreationDate\|^%%CMYKCustomColor\|^%%+ ' > "$b/art.txt"
      else
        cp "$b/art.$ext" "$b/art.txt" 2>/dev/null || : > "$b/art.txt"
      fi
    done
    # A conversion that wrote nothing compares only its exit status: said.
    [ -s old/art.txt ] || echo "# no art written (status compared): $img $* $fmt"
    if cmp -s old/art.txt new/art.txt && cmp -s old/status new/status; then same=$((same + 1))
    else differ=$((differ + 1)); echo "differs: $img $* $fmt"; fi
  done
}
for img in sample.tif "${pages[@]}"; do
  for m in outline centerline lines outline,centerline outline,lines centerline,lines outline,centerline,lines; do
    compare "$img" -m "$m"
  done
  compare "$img" -m centerline --white-lines
  compare "$img" -m outline --reverse
  compare "$img" -m outline --separate-shapes
done
for img in "${pictures[@]}"; do
  for colors in bw limited unlimited custom; do
    compare "$img" -m outline --colors "$colors"
  done
  compare "$img" -m outline --colors limited --reduce-detail
done
echo "$same the same, $differ differ"
[ "$differ" -eq 0 ]
