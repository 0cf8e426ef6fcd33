# What the end-to-end tests of the desktop program share: a virtual X server
# of its own, the program copied into a folder of its own (where its
# preferences land) with its own temporary and configuration folders, the
# checks and their report, waiting for windows, titles and the focus (and
# for a dialog to take the keys or to go), keys typed into the main window,
# masks of a color in a screenshot, and settled screenshots. Sourced by a
# test script called as
#   SCRIPT BUILD_DIR [SHOTS_DIR]
# it works from the project's folder and sets `build` (the build folder),
# `work` (a temporary folder, removed at exit) and `shots` (where screenshots
# go, SHOTS_DIR or a folder in `work`); the script keeps the program's process
# id in `app_pid` and its main window in `win`.
set -uo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
build="$(cd "${1:-build}" && pwd)"
unset QT_QPA_PLATFORM  # the real X platform, even when the suite runs offscreen
work="$(mktemp -d)"
shots="${2:-$work/shots}"
mkdir -p "$shots"
passed=0
failed=0
xvfb_pid=""
app_pid=""
extra_pids=""  # other processes a script starts (a second display, a second program)
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
  for p in $extra_pids; do kill "$p" 2>/dev/null; done
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

check() {  # check NAME CONDITION...
  local name="$1"; shift
  if "$@"; then passed=$((passed + 1)); echo "ok: $name"
  else failed=$((failed + 1)); echo "FAILED: $name"; fi
}

# The X server picks a display number nobody uses and writes it once it
# accepts connections; it keeps running when a client (xdpyinfo) leaves.
# Two servers started at once by parallel tests can pick the same number;
# the loser exits ("server already running") without writing its display,
# and is started again.
# start_xvfb NAME SIZE: a server of that screen size; its display in
# `xvfb_display`, its process id in `xvfb_started`, its log in $work/NAME.log.
start_xvfb() {
  local attempt
  for attempt in 1 2 3 4 5; do
    : >"$work/$1.display"
    Xvfb -displayfd 3 -screen 0 "$2" -nolisten tcp -noreset 3>"$work/$1.display" >"$work/$1.log" 2>&1 &
    xvfb_started=$!
    for _ in $(seq 300); do
      [ -s "$work/$1.display" ] && break
      kill -0 "$xvfb_started" 2>/dev/null || break
      sleep 0.1
    done
    if [ -s "$work/$1.display" ]; then
      xvfb_display=":$(head -1 "$work/$1.display")"
      return 0
    fi
    kill "$xvfb_started" 2>/dev/null
  done
  echo "no X server would start: $(cat "$work/$1.log")"
  return 1
}
start_xvfb xvfb 1280x900x24 || exit 1
xvfb_pid=$xvfb_started
export DISPLAY="$xvfb_display"
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

# The program runs from a folder of its own, where its preferences land,
# with a home of its own; its single-instance socket (named after the user
# and the display) lives in its own runtime folder.
cp "$build/bin/tessary" "$work/tessary"
export TMPDIR="$work" XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/config" HOME="$work/home"
mkdir -p "$work/run" "$work/home" && chmod 700 "$work/run"
# dialog NAME: waits for the program's window of that name and clicks an
# empty spot of it (its margin), as a person does before typing into it; the
# window gets the focus from that click as from a window manager (there is
# none here), so that the keys sent next reach it. Its id in `dlg`.
dialog() {
  dlg=""
  wait_window "$1" || return 1
  dlg="$(xdotool search --all --onlyvisible --pid "$app_pid" --name "$1" | head -1)"
  xdotool mousemove --window "$dlg" 3 3 click 1
  xdotool windowfocus --sync "$dlg" 2>/dev/null
  wait_focus "$1"
}
# focus_main: gives the main window the keyboard focus (a person clicks its
# title bar; there is no window manager here) and waits until it has it.
focus_main() {
  xdotool windowfocus --sync "$win" 2>/dev/null
  for _ in $(seq 50); do
    [ "$(xdotool getwindowfocus -f 2>/dev/null)" = "$win" ] && return 0
    sleep 0.1
  done
  echo "the main window has no focus"
  return 1
}
# keys KEY...: the keys (xdotool's names, e.g. ctrl+j) typed into the main
# window, once it has the focus, through the X server's own keyboard. Not
# `xdotool key --window`: that sends each press and release as a synthetic
# event, which the server's keyboard never sees, as soon as the window has
# lost the focus. A shortcut that opens a dialog moves the focus while its
# keys are still down; on a busy machine the dialog takes the focus before
# xdotool releases Ctrl, the server never hears the release, and every key
# after it comes with Ctrl held (Alt+C as Ctrl+Alt+C, Return as Ctrl+Return,
# which no dialog answers).
keys() {
  focus_main || return 1
  xdotool key "$@"
}
# gone NAME: waits until no window of that name shows.
gone() {
  for _ in $(seq 100); do
    xdotool search --all --onlyvisible --pid "$app_pid" --name "$1" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  echo "'$1' is still there"
  return 1
}
# The main window's region (the left 1024x768 of the screen, below the menu
# bar) with the program's other windows painted out.
# mask SHOT COLOR OUT [FUZZ]: white where the color is (within FUZZ, 20%
# unless given), black elsewhere.
mask() {
  local draws=() w X Y WIDTH HEIGHT SCREEN WINDOW
  for w in $(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null); do
    [ "$w" = "$win" ] && continue
    eval "$(xdotool getwindowgeometry --shell "$w")"
    draws+=(-draw "rectangle $((X - 4)),$((Y - 4)) $((X + WIDTH + 4)),$((Y + HEIGHT + 4))")
  done
  convert "$shots/$1.png" -fill magenta "${draws[@]}" -crop 1024x748+0+20 +repage \
    -alpha off -alpha set -fuzz "${4:-20%}" -transparent "$2" -alpha extract -negate "$3"
}
count() { convert "$1" -format "%[fx:int(mean*w*h)]" info:; }  # count MASK: its white pixels

wait_title() {  # wait_title REGEX: waits until the main window's title matches
  for _ in $(seq 100); do
    title="$(xdotool getwindowname "$win" 2>/dev/null)"
    [[ "$title" =~ $1 ]] && return 0
    sleep 0.1
  done
  echo "title is '$title', wanted '$1'"
  return 1
}
# wait_window REGEX: waits until a window of the program with that name shows.
wait_window() {
  for _ in $(seq 100); do
    xdotool search --all --onlyvisible --pid "$app_pid" --name "$1" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  echo "no window named '$1'"
  return 1
}
# wait_focus REGEX: waits until that window of the program has the keyboard
# focus, so that the keys sent next reach it.
wait_focus() {
  local w
  for _ in $(seq 100); do
    w="$(xdotool search --all --onlyvisible --pid "$app_pid" --name "$1" 2>/dev/null | head -1)"
    [ -n "$w" ] && [ "$(xdotool getwindowfocus -f 2>/dev/null)" = "$w" ] && return 0
    sleep 0.1
  done
  echo "'$1' has no focus"
  return 1
}
# shot NAME [BEFORE]: a screenshot once the screen has changed from the
# screenshot BEFORE (the key has been handled) and has settled (two grabs
# alike: a redraw between events has finished).
shot() {
  local i
  import -window root "ppm:$work/grab-a.ppm"
  if [ -n "${2:-}" ]; then
    convert "$shots/$2.png" "ppm:$work/before.ppm"
    for i in $(seq 100); do
      cmp -s "$work/grab-a.ppm" "$work/before.ppm" || break
      sleep 0.1
      import -window root "ppm:$work/grab-a.ppm"
    done
  fi
  for i in $(seq 50); do
    sleep 0.2
    import -window root "ppm:$work/grab-b.ppm"
    cmp -s "$work/grab-a.ppm" "$work/grab-b.ppm" && break
    mv "$work/grab-b.ppm" "$work/grab-a.ppm"
  done
  convert "$work/grab-a.ppm" "$shots/$1.png"
}
# report: the counts; the program's and the X server's output after a
# failure; the status of the whole test.
# start_sample: starts the program with the bundled sample (copied into
# `work`), waits for its main window and the sample's title, and gives it the
# keys.
start_sample() {
  cp samples/sample.tif "$work/sample.tif"
  "$work/tessary" "$work/sample.tif" >"$work/app.log" 2>&1 &
  app_pid=$!
  win=""
  for _ in $(seq 100); do win="$(xdotool search --name '^Quenda Tessary' 2>/dev/null | head -1)"; [ -n "$win" ] && break; sleep 0.1; done
  check "the main window appears" test -n "$win"
  check "the sample opens with its title" wait_title '^Quenda Tessary - sample\.tif  <[0-9]+%>$'
  xdotool windowfocus "$win" 2>/dev/null
}
# save_eps NAME: in the Save dialog that has the keys, types NAME (no dot: the
# dialog adds the type's extension, and a second Return confirms it), OKs the
# EPS Format dialog, and waits for NAME.eps in `work` and for the title.
save_eps() {
  xdotool key ctrl+a
  xdotool type --delay 20 "$1"  # the dialog starts in the image's folder, `work`
  xdotool key Return
  xdotool key Return
  check "the EPS Format dialog asks for the preview" wait_focus '^EPS Format$'
  xdotool key Return   # OK
  # The file is written once the dialogs have closed; wait for it and the title.
  for _ in $(seq 100); do
    [[ -s "$work/$1.eps" && "$(xdotool getwindowname "$win")" == *"$1.eps"* ]] && break
    sleep 0.1
  done
  check "Save Art As writes the EPS file" test -s "$work/$1.eps"
}
report() {
  echo "$passed passed, $failed failed"
  if [ "$failed" -ne 0 ]; then
    echo "--- the program's output:"; cat "$work/app.log"
    echo "--- the X server's output:"; cat "$work/xvfb.log"
  fi
  [ "$failed" -eq 0 ]
}
