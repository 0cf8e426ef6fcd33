#!/usr/bin/env bash
# End-to-end test of File > Acquire under a virtual X server, through
# Scangate, our data source manager and SANE's "test" backend (enabled only
# here, through a private SANE_CONFIG_DIR): Select TWAIN_32 Source...
# chooses the second test scanner, which is remembered and opens no
# document; TWAIN_32... shows the source's dialog, a preview is scanned, Scan
# brings the color test picture into an untitled document, and Convert
# traces it.
#   tests/e2e/desktop_acquire.sh BUILD_DIR [SHOTS_DIR]
# shellcheck source=tests/e2e/x_session.sh
source "$(dirname "$0")/x_session.sh"

# The plug-in and the manager beside the program (its plug-in folder).
cp "$build/bin/Scangate.Q7A" "$build/bin/TWAIN_32.so" "$work/"
export SANE_CONFIG_DIR="$work/sane"
mkdir -p "$SANE_CONFIG_DIR"
echo test > "$SANE_CONFIG_DIR/dll.conf"
printf 'mode Color\nresolution 50\ntest-picture "Color pattern"\n' > "$SANE_CONFIG_DIR/test.conf"

"$work/tessary" >"$work/app.log" 2>&1 &
app_pid=$!
win=""
for _ in $(seq 100); do win="$(xdotool search --name '^Quenda Tessary$' 2>/dev/null | head -1)"; [ -n "$win" ] && break; sleep 0.1; done
check "the main window appears" test -n "$win"
xdotool windowfocus "$win" 2>/dev/null
shot 0-started

# acquire_item N: File > Acquire > the Nth item, by the keyboard.
acquire_item() {
  keys alt+f
  sleep 0.5
  xdotool key a
  sleep 0.5
  for _ in $(seq 2 "$1"); do xdotool key Down; sleep 0.2; done
  xdotool key Return
}

# Select TWAIN_32 Source...: the list of the test scanners; the second is
# chosen and remembered, and no document opens.
acquire_item 2
check "Select TWAIN_32 Source... lists the sources" dialog '^Select Source$'
shot 1-select-source 0-started
xdotool key Down Return
check "the source list closes" gone '^Select Source$'
for _ in $(seq 50); do [ -s "$work/config/tessary/twain-default-source" ] && break; sleep 0.1; done
check "the chosen source is remembered" grep -qx 'test:1' "$work/config/tessary/twain-default-source"
check "no document opened" wait_title '^Quenda Tessary$'

# TWAIN_32...: the source's dialog, a preview, then Scan.
acquire_item 1
check "TWAIN_32... shows the source's dialog" dialog '^Scanner$'
xdotool key alt+p
sleep 2
shot 2-source-dialog 1-select-source
# The preview shows the color picture: many saturated pixels in the dialog.
eval "$(xdotool getwindowgeometry --shell "$dlg")"
colored="$(convert "$shots/2-source-dialog.png" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage -colorspace HSL \
  -channel G -separate -threshold 50% -format "%[fx:int(mean*w*h)]" info:)"
check "the preview shows the color picture ($colored saturated pixels)" test "${colored:-0}" -gt 2000
xdotool key Return  # Scan, the default button
check "the dialog goes" gone '^Scanner$'
check "the acquired image opens untitled" wait_title '^Quenda Tessary - Untitled  <[0-9]+%>$'
shot 3-acquired 2-source-dialog
colored="$(convert "$shots/3-acquired.png" -crop 1024x748+0+20 +repage -colorspace HSL \
  -channel G -separate -threshold 50% -format "%[fx:int(mean*w*h)]" info:)"
check "the image window shows the color picture ($colored saturated pixels)" test "${colored:-0}" -gt 10000
keys ctrl+r
check "Convert traces it" wait_title '^Quenda Tessary - Untitled - Untitled  <[0-9]+%>$'
shot 4-converted 3-acquired
report
