#!/usr/bin/env bash
# Opt-in check with LibreOffice, too heavy for every CI run: LibreOffice Draw
# (headless) opens the enhanced metafiles our writer makes, and its rendering
# of each agrees with our own player's. Installs LibreOffice when missing
# (Debian libreoffice-draw-nogui, as root), traces the bundled sample and the
# command line tests' drawing into metafiles with tessary-cli, converts each
# to PNG with `soffice --headless --convert-to png`, opens the same metafile
# with tessary-cli (our player) and prints, per file, the share of pixels
# where the two renderings differ, both made black and white at 50 % and cut
# to their ink (LibreOffice puts the picture on a page), LibreOffice's scaled
# to ours:
#
#   bash bench/libreoffice_emf.sh [BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$here/build}")
cli="$build/bin/tessary-cli"
if ! command -v soffice >/dev/null; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends libreoffice-draw-nogui >/dev/null
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '%-14s %10s %10s %12s\n' file ours 'LibreOffice (page)' differing
for input in "$here/samples/sample.tif" "$here/tests/cli/data/drawing.png"; do
  name=$(basename "${input%.*}")
  "$cli" -q "$input" -o "$work/$name.emf"
  HOME="$work" soffice --headless --convert-to png --outdir "$work" "$work/$name.emf" >/dev/null 2>&1
  "$cli" -q "$work/$name.emf" --save-image "$work/$name-ours.tif"
  convert "$work/$name-ours.tif" -colorspace gray -threshold 50% -trim +repage "$work/a.pbm"
  size=$(identify -format '%wx%h' "$work/a.pbm")
  convert "$work/$name.png" -background white -flatten -colorspace gray -threshold 50% -trim +repage \
    -resize "$size!" -threshold 50% "$work/b.pbm"
  differing=$(compare -metric AE "$work/a.pbm" "$work/b.pbm" null: 2>&1 || true)
  total=$(identify -format '%[fx:w*h]' "$work/a.pbm")
  printf '%-14s %10s %10s %11.2f%%\n' "$name" "$size" "$(identify -format '%wx%h' "$work/$name.png")" \
    "$(echo "$differing $total" | awk '{print 100 * $1 / $2}')"
done
