#!/usr/bin/env bash
# Scangate end to end: tessary-cli --acquire through the plug-in, our data
# source manager and SANE's "test" backend, enabled for this test only
# through a private SANE_CONFIG_DIR (its dll.conf names only "test"; no
# system file and no real scanner is touched). Each scan's image (saved as
# TIFF) is compared with what scanimage gives for the same settings: size,
# resolution and every pixel. Then a transfer stopped in the middle (the
# interrupt key) leaves no image and loses no memory (valgrind).
#   scangate.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
cli=$build/bin/tessary-cli
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work XDG_CONFIG_HOME=$work/config SANE_CONFIG_DIR=$work/sane
mkdir -p "$SANE_CONFIG_DIR"
echo test > "$SANE_CONFIG_DIR/dll.conf"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# Every acquisition and every scan of the oracle has a time limit, so that a
# hang says where it is instead of running into the suite's timeout.
limited() {  # limited SECONDS COMMAND...: the command's status, 124 on timeout
  local status=0
  timeout "$@" || status=$?
  [ "$status" = 124 ] && echo "did not end within $1 s: ${*:2}" >&2
  return "$status"
}

# The entries and the sources.
limited 120 "$cli" --acquire list > "$work/list.txt" || fail "--acquire list failed"
for line in '1: TWAIN_32... (Scangate.Q7A)' '    source test:0' '    source test:1' \
            '2: Select TWAIN_32 Source... (Scangate.Q7A)'; do
  grep -qxF "$line" "$work/list.txt" || fail "--acquire list lacks '$line'"
done

# scan NAME DEVICE DPI CONFIG: the backend's settings in test.conf, the
# acquisition converted to SVG with the image saved, and scanimage's scan.
scan() {
  local name=$1 device=$2 dpi=$3 config=$4
  printf "resolution %s\n$config" "$dpi" > "$SANE_CONFIG_DIR/test.conf"
  if ! limited 120 "$cli" -q --acquire 1 --source "$device" --save-image "$work/$name.tif" -o "$work/$name.svg"; then
    fail "$name: the acquisition failed"
    return
  fi
  [ -s "$work/$name.svg" ] || fail "$name: no art"
  limited 120 scanimage -d "$device" --format=pnm > "$work/$name.pnm" || fail "$name: scanimage failed"
  local ours theirs
  ours=$(identify -format '%w x %h, %z bits, %x x %y' "$work/$name.tif")
  theirs=$(identify -format '%w x %h, %z bits' "$work/$name.pnm")
  [ "$ours" = "$theirs, $dpi x $dpi" ] || fail "$name: $ours, scanimage $theirs at $dpi dpi"
  local differ
  differ=$(compare -metric AE "$work/$name.tif" "$work/$name.pnm" null: 2>&1 || true)
  [ "$differ" = 0 ] || fail "$name: $differ pixels differ from scanimage's"
  echo "$name: $ours, same pixels as scanimage"
}
scan gray test:0 50 'mode Gray\ndepth 8\ntest-picture "Color pattern"\n'
scan color test:1 60 'mode Color\ndepth 8\ntest-picture "Color pattern"\n'
scan lineart test:0 40 'mode Gray\ndepth 1\ntest-picture "Grid"\n'
scan area test:1 75 'mode Color\ndepth 8\ntest-picture "Color pattern"\ntl_x 10.0\ntl_y 20.0\nbr_x 50.0\nbr_y 45.0\n'
# A device set to 16 bits: Scangate makes 8 bits current when it negotiates
# the depths, so the image is the device's 8-bit scan.
printf 'resolution 30\nmode Gray\ndepth 16\ntest-picture "Color pattern"\n' > "$SANE_CONFIG_DIR/test.conf"
limited 120 "$cli" -q --acquire 1 --save-image "$work/g16.tif" || fail "gray 16: the acquisition failed"
limited 120 scanimage -d test:0 --format=pnm --depth 8 > "$work/g16.pnm" || fail "gray 16: scanimage failed"
differ=$(compare -metric AE "$work/g16.tif" "$work/g16.pnm" null: 2>&1 || true)
[ "$differ" = 0 ] || fail "gray 16: $differ pixels differ from scanimage's 8-bit scan"

# A source that is not there: Scangate's message, no image.
if limited 120 "$cli" -q --acquire 1 --source nowhere:0 --save-image "$work/none.tif" 2> "$work/none.txt"; then
  fail "an unknown source acquired an image"
fi
grep -q "Could not open the TWAIN source" "$work/none.txt" || fail "no message for an unknown source"
[ ! -e "$work/none.tif" ] || fail "an unknown source left an image"

# Stopped in the middle of the transfer: a slow scan (small reads with a
# delay, some seconds in all) interrupted once it has begun leaves no file
# and, under valgrind, no block of ours lost (blocks the SANE libraries keep
# are suppressed), as a whole acquisition does. The scan has begun when the
# backend's reader is there: the program runs one thread until the backend
# starts its reader thread (or, built that way, its reader process) for the
# scan, and ends it when the scan ends. The interrupt is sent then, not
# after a fixed time: under load, valgrind's start alone can outlast any
# fixed wait, and the stop would land in the conversion after the scan.
if command -v valgrind > /dev/null; then
  vg=(valgrind --leak-check=full --keep-debuginfo=yes --suppressions="$(dirname "$0")/third_party.supp" --error-exitcode=9)
  printf 'resolution 100\ntest-picture "Color pattern"\n' > "$SANE_CONFIG_DIR/test.conf"
  "${vg[@]}" --log-file="$work/whole.vg" "$cli" -q --acquire 1 --save-image "$work/whole.tif" ||
    fail "the whole acquisition under valgrind failed"
  printf 'resolution 100\ntest-picture "Color pattern"\nread-limit true\nread-limit-size 512\nread-delay true\nread-delay-duration 200000\n' \
    > "$SANE_CONFIG_DIR/test.conf"
  "${vg[@]}" --log-file="$work/stopped.vg" "$cli" -q --acquire 1 --save-image "$work/stopped.tif" \
    -o "$work/stopped.svg" 2> "$work/stopped.txt" &
  pid=$!
  began=false
  while kill -0 "$pid" 2> /dev/null; do
    threads=$(ls "/proc/$pid/task" 2> /dev/null | wc -l)
    if [ "$threads" -ge 2 ] || pgrep -P "$pid" > /dev/null; then
      began=true
      break
    fi
    sleep 0.1
  done
  $began || fail "the stopped acquisition ended before its scan was seen to begin"
  kill -INT "$pid" 2> /dev/null || true
  status=0
  wait "$pid" || status=$?
  [ "$status" = 1 ] || fail "the stopped acquisition ended with $status"
  grep -q 'not acquired: stopped' "$work/stopped.txt" || fail "the stop was not told: $(cat "$work/stopped.txt")"
  [ ! -e "$work/stopped.tif" ] && [ ! -e "$work/stopped.svg" ] || fail "the stopped acquisition left a file"
  for run in whole stopped; do
    grep -q 'ERROR SUMMARY: 0 errors' "$work/$run.vg" || fail "$run: valgrind found errors: $(grep -E 'lost:|ERROR SUMMARY' "$work/$run.vg")"
  done
  echo "stopped transfer: exit $status, no file, no block lost, no invalid access"
fi

[ "$failures" = 0 ] || exit 1
echo "Scangate end to end: all passed"
