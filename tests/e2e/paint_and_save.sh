#!/usr/bin/env bash
# The program as a person uses it, in a real X server: start it on a private virtual
# display, make a new paper (Ctrl+N, Return), paint one stroke with the mouse, save it
# through the Save-as dialog (Ctrl+S), dismiss the "Saved image." box, start the program a
# second time with the saved file (it hands the file to the running copy and ends), kill
# the program, start it again and accept the recovery of its documents, save the recovered
# one again, quit (Ctrl+Q) and answer Yes, then check the saved file with the command-line
# tool: a 480 x 320 paper holding exactly one pen stroke.
#
#   tests/e2e/paint_and_save.sh BIN_DIR
#
# BIN_DIR holds vellumtide and vellumtide-cli (build/bin). Needs Xvfb, xdotool and xprop
# (./dev.sh installs them). The program runs with a private HOME, XDG folders and runtime
# folder, so the settings, autosave and single-instance socket of a copy the developer is
# running never meet this one, and it starts as on a fresh machine.
#
# Environment:
#   VT_E2E_SHOTS          folder for screenshots of the main steps (needs ImageMagick's
#                         import); default: the private temporary folder, which is removed
#                         on success and kept, with its path printed, on failure
#   VT_E2E_TIMEOUT_SCALE  multiplies every wait (sanitizer builds start and draw slower)
set -euo pipefail

bin_dir=${1:?usage: paint_and_save.sh BIN_DIR}
app=$bin_dir/vellumtide
cli=$bin_dir/vellumtide-cli
scale=${VT_E2E_TIMEOUT_SCALE:-1}
wait_window=$((10 * scale))
wait_dialog=$((8 * scale))
wait_exit=$((10 * scale))

say() { echo "paint_and_save: $*"; }

work=$(mktemp -d "${TMPDIR:-/tmp}/vt-e2e.XXXXXX")
shots=${VT_E2E_SHOTS:-$work/shots}
mkdir -p "$shots"
xvfb_pid=""
app_pid=""
watchdog_pid=""
failed=1

cleanup() {
  local status=$?
  kill "$watchdog_pid" 2>/dev/null || true
  if [ -n "$app_pid" ] && kill -0 "$app_pid" 2>/dev/null; then
    kill "$app_pid" 2>/dev/null || true
    for _ in 1 2 3 4 5 6 7 8 9 10; do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.2; done
    kill -9 "$app_pid" 2>/dev/null || true
  fi
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  if [ "$failed" -eq 0 ]; then
    rm -rf "$work"
  else
    say "kept $work (program log: $work/app.log, screenshots: $shots)"
  fi
  exit "$status"
}
trap cleanup EXIT
trap 'say "FAIL: interrupted or out of time"; exit 1' INT TERM HUP

# The whole check is bounded even if a step hangs: the watchdog ends the script, whose
# exit trap then ends the program and the display. It stops by itself when the script ends.
limit=$((90 * scale))
(
  for ((i = 0; i < limit * 5; i++)); do
    sleep 0.2
    kill -0 $$ 2>/dev/null || exit 0
  done
  kill -TERM $$ 2>/dev/null
) &
watchdog_pid=$!

have_import=0
shot_count=0
shot() {
  [ "$have_import" -eq 1 ] && [ -n "${DISPLAY:-}" ] || return 0
  shot_count=$((shot_count + 1))
  import -window root "$shots/$(printf '%02d' "$shot_count")-$1.png" 2>/dev/null || true
}

die() {
  say "FAIL: $*"
  if [ -f "$work/app.log" ] && [ -s "$work/app.log" ]; then
    say "last lines of the program's output:"
    tail -n 20 "$work/app.log" | sed 's/^/    /'
  fi
  shot "failure"
  exit 1
}

for tool in Xvfb xdotool xprop; do
  command -v "$tool" >/dev/null || die "$tool is missing (./dev.sh installs xvfb, xdotool and x11-utils)"
done
[ -x "$app" ] || die "no program at $app"
[ -x "$cli" ] || die "no command-line tool at $cli"
command -v import >/dev/null && have_import=1
[ "$have_import" -eq 1 ] || say "ImageMagick's import is missing: no screenshots, the paper is found by its usual place"

app_alive() { [ -z "$app_pid" ] || kill -0 "$app_pid" 2>/dev/null; }

# Runs the command until it succeeds; the check fails when the program ends meanwhile or
# after the given number of seconds.
wait_until() {
  local what=$1 seconds=$2
  shift 2
  local deadline=$((SECONDS + seconds))
  until "$@"; do
    app_alive || die "the program ended while waiting for $what (see its output below)"
    [ "$SECONDS" -lt "$deadline" ] || die "no $what within ${seconds}s"
    sleep 0.2
  done
}

# A visible modal dialog (the new-paper dialog, a file dialog, a message box): its id in
# $dialog. The main window and tool windows are not dialogs.
dialog=""
find_dialog() {
  local id
  dialog=""
  for id in $(xdotool search --onlyvisible --name . 2>/dev/null); do
    if xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q _NET_WM_WINDOW_TYPE_DIALOG; then
      dialog=$id
      return 0
    fi
  done
  return 1
}
no_dialog() { ! find_dialog; }
other_dialog() { find_dialog && [ "$dialog" != "$1" ]; }

# Keyboard focus, explicitly: there is no window manager to give it.
has_focus() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; }
focus() {
  xdotool windowfocus "$1" 2>/dev/null || true
  wait_until "keyboard focus on window $1" "$wait_dialog" has_focus "$1"
}
keys() {
  focus "$1"
  shift
  xdotool key --delay 60 "$@"
}

# ---- The display --------------------------------------------------------------------------

# -displayfd: the server takes the first free display number itself and writes it once it
# accepts clients, so parallel runs and a developer's own X server never collide.
# -noreset: the killed program was the last client; without it the server would reset
# just as the program starts again, and refuse it.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
display_ready() { [ -s "$work/display" ] || { kill -0 "$xvfb_pid" 2>/dev/null || die "Xvfb did not start: $(cat "$work/xvfb.log")"; false; }; }
wait_until "virtual display" "$wait_window" display_ready
DISPLAY=":$(tr -dc 0-9 <"$work/display")"
export DISPLAY
say "display $DISPLAY, screenshots in $shots"

# ---- A fresh user -------------------------------------------------------------------------

export HOME=$work/home
export XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share XDG_CACHE_HOME=$HOME/.cache
export XDG_STATE_HOME=$HOME/.local/state XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
# English texts on the first start; the X platform even when the caller asked for offscreen.
export LANG=C LC_ALL=C QT_QPA_PLATFORM=xcb NO_AT_BRIDGE=1
unset LANGUAGE WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS SESSION_MANAGER QT_STYLE_OVERRIDE \
  QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_ENABLE_HIGHDPI_SCALING XDG_SESSION_TYPE
# Sanitizer builds: libxkbcommon-x11 hands strndup atom names of exactly n bytes without a
# terminator, which is valid C but trips the strict string check; keep every other check.
[ -z "${ASAN_OPTIONS:-}" ] || export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"
out=$work/stroke.wpb

# ---- Start --------------------------------------------------------------------------------

"$app" >"$work/app.log" 2>&1 &
app_pid=$!
main=""
main_window() { main=$(xdotool search --onlyvisible --name '^vellumTide' 2>/dev/null | head -n 1) && [ -n "$main" ]; }
wait_until "main window titled vellumTide" "$wait_window" main_window
sleep 0.5
shot "started"
say "main window $main: $(xdotool getwindowgeometry "$main" | tr -s ' \n' ' ')"

# ---- New paper ----------------------------------------------------------------------------

keys "$main" ctrl+n
# Ctrl+N opens the new-paper dialog, whose default button (OK) makes 480 x 320. Return is
# pressed in any case: without a dialog it must do no harm either.
deadline=$((SECONDS + wait_dialog))
until find_dialog || [ "$SECONDS" -ge "$deadline" ]; do app_alive || die "the program ended after Ctrl+N"; sleep 0.2; done
if [ -n "$dialog" ]; then
  shot "new-paper-dialog"
  say "new-paper dialog \"$(xdotool getwindowname "$dialog")\": Return"
  keys "$dialog" Return
  wait_until "closing of the new-paper dialog" "$wait_dialog" no_dialog
else
  say "no dialog after Ctrl+N: Return in the main window"
  keys "$main" Return
fi

# The paper is the one large white area on the screen. Eroding by 10 pixels removes thin
# white details (scroll bar handles, text fields) and leaves the paper shrunk by 10.
paper_x=0 paper_y=0 paper_w=0 paper_h=0
find_paper() {
  local box
  box=$(import -window root png:- 2>/dev/null |
    convert png:- -fill black +opaque white -morphology Erode Square:10 -format '%@' info: 2>/dev/null) || return 1
  [[ $box =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] || return 1
  paper_w=${BASH_REMATCH[1]} paper_h=${BASH_REMATCH[2]} paper_x=${BASH_REMATCH[3]} paper_y=${BASH_REMATCH[4]}
  [ "$paper_w" -ge 400 ] && [ "$paper_h" -ge 250 ]
}
if [ "$have_import" -eq 1 ] && command -v convert >/dev/null; then
  wait_until "white 480 x 320 paper on the screen" "$wait_window" find_paper
else
  # Where a first document window shows its paper: the top left of the document area.
  sleep "$scale"
  eval "$(xdotool getwindowgeometry --shell "$main")"
  paper_x=$((X + 60)) paper_y=$((Y + 100)) paper_w=400 paper_h=250
fi
say "paper at ${paper_w}x${paper_h}+${paper_x}+${paper_y}"
shot "new-paper"

# ---- One stroke ---------------------------------------------------------------------------

x0=$((paper_x + paper_w / 4)) y0=$((paper_y + paper_h / 3))
x1=$((paper_x + paper_w * 3 / 4)) y1=$((paper_y + paper_h * 2 / 3))
focus "$main"
xdotool mousemove "$x0" "$y0"
sleep 0.2
xdotool mousedown 1
steps=16
for i in $(seq 1 "$steps"); do
  xdotool mousemove $((x0 + (x1 - x0) * i / steps)) $((y0 + (y1 - y0) * i / steps))
  sleep 0.04
done
sleep 0.1
xdotool mouseup 1
say "stroke from $x0,$y0 to $x1,$y1"
sleep 0.5
shot "stroke"

# ---- Save as ------------------------------------------------------------------------------

# A paper named NONAME asks for a name: the Save-as file dialog.
keys "$main" ctrl+s
wait_until "Save-as dialog after Ctrl+S" "$wait_dialog" find_dialog
save_dialog=$dialog
say "save dialog \"$(xdotool getwindowname "$save_dialog")\": $out"
focus "$save_dialog"
xdotool type --delay 15 "$out"
shot "save-dialog"
keys "$save_dialog" Return
wait_until "\"Saved image.\" box" "$wait_dialog" other_dialog "$save_dialog"
saved_box=$dialog
[ -s "$out" ] || die "the program reported a save but $out is missing or empty"
shot "saved-box"
say "message box \"$(xdotool getwindowname "$saved_box")\": Return"
keys "$saved_box" Return
wait_until "closing of the \"Saved image.\" box" "$wait_dialog" no_dialog

# ---- A second start -----------------------------------------------------------------------

# One copy runs per user: a second start with the saved file hands it to this copy, which
# opens it in a second document window, and ends at once.
first_paper="${paper_w}x${paper_h}+${paper_x}+${paper_y}"
second_status=0
timeout "$wait_window" "$app" "$out" >"$work/second.log" 2>&1 || second_status=$?
[ "$second_status" -eq 0 ] || die "a second start with the saved file ended with status $second_status: $(cat "$work/second.log")"
app_alive || die "the first copy ended when the second start handed its file over"
if [ "$have_import" -eq 1 ] && command -v convert >/dev/null; then
  second_paper() { find_paper && [ "${paper_w}x${paper_h}+${paper_x}+${paper_y}" != "$first_paper" ]; }
  wait_until "second document window with the handed-over file" "$wait_window" second_paper
  say "papers now cover ${paper_w}x${paper_h}+${paper_x}+${paper_y}"
else
  sleep "$scale"
fi
shot "second-start-opened-file"

# ---- A crash -------------------------------------------------------------------------------

# The program is killed outright; the next start offers to recover both documents from
# their journals (Yes is the question's mnemonic), and Ctrl+S saves the recovered one in
# front again under its name: the file read back at the end must still hold the stroke.
kill -9 "$app_pid"
wait "$app_pid" 2>/dev/null || true
say "killed the program"
"$app" >"$work/app2.log" 2>&1 &
app_pid=$!
wait_until "recovery question after the restart" "$wait_window" find_dialog
shot "recovery-question"
say "question \"$(xdotool getwindowname "$dialog")\": y"
keys "$dialog" y
wait_until "closing of the recovery question" "$wait_dialog" no_dialog
if [ "$have_import" -eq 1 ] && command -v convert >/dev/null; then
  wait_until "recovered paper on the screen" "$wait_window" find_paper
fi
shot "recovered"
main=""
wait_until "main window titled vellumTide" "$wait_window" main_window
rm -f "$out"
keys "$main" ctrl+s
wait_until "\"Saved image.\" box after saving the recovered document" "$wait_dialog" find_dialog
[ -s "$out" ] || die "the recovered document was not saved to $out"
keys "$dialog" Return
wait_until "closing of the \"Saved image.\" box" "$wait_dialog" no_dialog

# ---- Quit ---------------------------------------------------------------------------------

keys "$main" ctrl+q
wait_until "quit question after Ctrl+Q" "$wait_dialog" find_dialog
shot "quit-question"
# Yes/No with No as the default: the Yes button's mnemonic answers Yes.
say "question \"$(xdotool getwindowname "$dialog")\": y"
keys "$dialog" y
app_ended() { ! kill -0 "$app_pid" 2>/dev/null; }
deadline=$((SECONDS + wait_exit))
until app_ended; do
  [ "$SECONDS" -lt "$deadline" ] || die "the program did not end within ${wait_exit}s of answering Yes"
  sleep 0.2
done
status=0
wait "$app_pid" || status=$?
app_pid=""
[ "$status" -eq 0 ] || die "the program ended with status $status"

# ---- The saved file -----------------------------------------------------------------------

json=$("$cli" info "$out" --json) || die "vellumtide-cli cannot read $out"
say "info: $json"
field() { grep -o "\"$1\":[^,}]*" <<<"$json" | head -n 1 | cut -d: -f2; }
if [ "$(field width)" != 480 ] || [ "$(field height)" != 320 ]; then
  die "expected a 480 x 320 paper, the file has $(field width) x $(field height)"
fi
[ "$(field historyValid)" = true ] || die "the file's drawing history is not valid"
strokes=$(grep -o '"Stroke[A-Za-z]*":[0-9]*' <<<"$json" | tr '\n' ' ' | sed 's/ $//')
[ "$strokes" = '"StrokePen":1' ] || die "expected exactly one pen stroke, the file holds: ${strokes:-no strokes}"

failed=0
say "PASS: one pen stroke on a 480 x 320 paper, saved and read back"
