#!/usr/bin/env bash
# Checks that two builds of tessary-cli write the same art: for refactoring,
# where the art must not change by a byte. Traces the bundled sample and
# manual pages shipped by Debian (rendered by pdftoppm, as bench/compare.py
# does) with every method and combination, as EPS and DXF, and compares the
# files less the lines that name the file and the time (and the custom color
# list of the header, which builds before the color work did not write).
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
same=0; differ=0
for img in sample.tif "${pages[@]}"; do
  for m in outline centerline lines outline,centerline outline,lines; do
    for fmt in eps dxf; do
      for b in old new; do
        bin=$old; [ $b = new ] && bin=$new
        "$bin" -q -m "$m" -f "$fmt" "$img" -o "$b.$fmt" 2>/dev/null; echo "status $?" > "$b.status"
        tr '\r' '\n' < "$b.$fmt" | grep -av '^%%Title\|^%%CreationDate\|^%%CMYKCustomColor\|^%%+ ' > "$b.txt"
      done
      if cmp -s old.txt new.txt && cmp -s old.status new.status; then same=$((same + 1))
      else differ=$((differ + 1)); echo "differs: $img $m $fmt"; fi
    done
  done
done
echo "$same the same, $differ differ"
[ "$differ" -eq 0 ]
