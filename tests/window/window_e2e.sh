#!/usr/bin/env bash
# The issue in a window under Xvfb, driven by real X events (xdotool) and checked pixel for
# pixel from grabs of the window: the opening picture against the viewer's own picture, the
# menu (also in a 533x400 and a 1366x768 window), a key, a click and a scrolled article against
# the raster of the headless host in the same state, a screenshot key, keys typed ahead into
# and out of a viewer, a picture the viewer draws in the same window, the exit with
# DOS's prompt, the window closed from outside (also while a child runs), the parent killed
# while its child runs, a stopped child with the pointer moving, no session bus (nothing run
# from PATH for D-Bus), a child that breaks the channel, a display that cannot be opened, SDL
# that cannot be loaded, and the issue as installed: its desktop entry and icon, and
# `zib --window` from another folder; the issue under a Wayland compositor (weston), and one
# without a seat; the display server gone; the window a 1366x768 desktop
# opens.
#
#   window_e2e.sh ISSUE-DIR TOOLS-DIR PICPNG BUILD-DIR
set -euo pipefail
issue=$1 tools=$2 picpng=$3 build=$4
work=$(mktemp -d /tmp/zib-window-e2e-XXXXXX)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -KILL "$p" 2>/dev/null || true; done
  [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  [ -n "${ZIB_KEEP:-}" ] || rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  [ -s "$work/err" ] && echo "(its standard error: $(head -c 2000 "$work/err"))" >&2
  [ -f "$work/grab.png" ] && cp "$work/grab.png" /tmp/zib-window-e2e-last-grab.png && echo "(last grab: /tmp/zib-window-e2e-last-grab.png)" >&2
  exit 1
}

cp -a "$issue" "$work/issue"
cd "$work/issue"
unset ZIB_HOST ZIB_RELAY_FD ZIB_NOMOUSE ZIB_SCALE WAYLAND_DISPLAY
# -noreset: no server reset each time the last client goes (a client connecting meanwhile fails).
# x_server SIZE: a fresh Xvfb of that size as DISPLAY (xvfb its pid).
x_server() {
  : >"$work/display"
  Xvfb -displayfd 3 -screen 0 "$1"x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb=$!
  for _ in $(seq 300); do [ -s "$work/display" ] && break; sleep 0.1; done
  [ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  export DISPLAY=:$(head -1 "$work/display")
}
# Room for a 1366x768 window.
x_server 1400x1050
export ZIB_SHOTS=$work/shots
mkdir -p "$ZIB_SHOTS"

# start [ENV...]: the reader in a window; sets zib (its pid) and win (the window).
start() { launch env ZIB_HOST=window "$@" ./ZIBMAIN; }
# launch COMMAND...: as start, any command that opens the window.
launch() {
  xdotool mousemove 0 0  # outside the window, which opens centred: no motion until we move
  "$@" >"$work/out" 2>"$work/err" &
  zib=$!
  pids+=("$zib")
  win=""
  for _ in $(seq 300); do
    win=$(xdotool search --onlyvisible --name '^ZIB$' 2>/dev/null | head -1) || true
    [ -n "$win" ] && break
    kill -0 "$zib" 2>/dev/null || fail "the reader ended before its window showed: $(cat "$work/err")"
    sleep 0.1
  done
  [ -n "$win" ] || fail "no window"
  # Keys go where the keyboard's focus is, as typed keys do (no window manager gives it here).
  xdotool windowfocus --sync "$win"
  eval "$(xdotool getwindowgeometry --shell "$win")"
  width=$WIDTH height=$HEIGHT
}
grab() { import -window "$win" "$work/grab.png" 2>/dev/null; }
# wait_for WHAT REF...: the window shows one of the references within a minute.
wait_for() {
  local what=$1
  shift
  local result=""
  for _ in $(seq 200); do
    if grab && result=$("$tools/window_check" match "$work/grab.png" "$@"); then return 0; fi
    sleep 0.3
  done
  fail "$what: the window never showed it ($result)"
}
# ended STATUS: the reader has ended with that status within 30 s.
ended() {
  local status=0
  for _ in $(seq 300); do kill -0 "$zib" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$zib" 2>/dev/null && fail "the reader is still running"
  wait "$zib" || status=$?
  [ "$status" = "$1" ] || fail "exit status $status, not $1 ($(cat "$work/err"))"
}
# children PID: the processes PID started.
children() { cat /proc/"$1"/task/*/children 2>/dev/null || true; }
gone() {
  for _ in $(seq 100); do kill -0 "$1" 2>/dev/null || return 0; sleep 0.1; done
  fail "process $1 ($2) is still running"
}
key() { xdotool key "$@"; }
click() {  # click COLUMN ROW: the left button on a text cell
  read -r x y < <("$tools/window_check" point "$1" "$2" "$width" "$height")
  xdotool mousemove --window "$win" "$x" "$y" click 1
}
ref() { "$tools/window_reference" "$@" || fail "window_reference $*"; }

"$picpng" A 1 "$work/opening.png" >/dev/null
"$picpng" A 2 "$work/closing.png" >/dev/null
"$picpng" A 3 "$work/warped.png" >/dev/null

# The whole issue in one window.
start ZIB_LINGER_MS=600000
# Its class is the desktop entry's StartupWMClass, and it has its own icon.
xprop -id "$win" WM_CLASS | grep -qF '= "zib", "zib"' || fail "WM_CLASS: $(xprop -id "$win" WM_CLASS)"
for _ in $(seq 150); do xprop -id "$win" _NET_WM_ICON | grep -qF 'Icon (64 x 64)' && break; sleep 0.1; done
xprop -id "$win" _NET_WM_ICON | grep -qF 'Icon (64 x 64)' || fail "no _NET_WM_ICON"
wait_for "the opening picture" "$work/opening.png"
key space
ref "$work/menu.png"
wait_for "the menu" "$work/menu.png"

# Every dot at any size: the menu in a 533x400 window (where whole dot columns were once
# dropped) and in a 1366x768 one, each the raster scaled by area; then the window as it was.
# All of it on the screen, for the grabs; the pointer kept out of it.
xdotool mousemove 1399 1049
xdotool windowmove --sync "$win" 0 0
for size in 533x400 1366x768; do
  xdotool windowsize --sync "$win" "${size%x*}" "${size#*x}"
  wait_for "the menu at $size" "$work/menu.png"
done
xdotool windowsize --sync "$win" "$width" "$height"
wait_for "the menu at ${width}x$height again" "$work/menu.png"

# Ctrl+F5: the raster as it is, a new file each time.
key ctrl+F5
for _ in $(seq 100); do [ -s "$ZIB_SHOTS/zib-0001.png" ] && break; sleep 0.1; done
"$tools/window_check" same "$ZIB_SHOTS/zib-0001.png" "$work/menu.png" || fail "the screenshot is not the raster"
cp "$ZIB_SHOTS/zib-0001.png" "$work/first-shot.png"
key ctrl+F5
for _ in $(seq 100); do [ -s "$ZIB_SHOTS/zib-0002.png" ] && break; sleep 0.1; done
[ -s "$ZIB_SHOTS/zib-0002.png" ] || fail "the second screenshot"
cmp -s "$ZIB_SHOTS/zib-0001.png" "$work/first-shot.png" || fail "the first screenshot was written over"
# A screenshot that cannot be written (its folder is a file now) says so in the window's
# title; the next key takes the notice away (Shift: a key the reader ignores).
mv "$ZIB_SHOTS" "$work/shots.d" && : >"$ZIB_SHOTS"
key ctrl+F5
for _ in $(seq 50); do [ "$(xdotool getwindowname "$win")" != ZIB ] && break; sleep 0.1; done
title=$(xdotool getwindowname "$win")
[[ "$title" == "ZIB - Cannot save a screenshot in $ZIB_SHOTS: Not a directory" ]] || fail "the title after a failed screenshot: $title"
key shift
for _ in $(seq 50); do [ "$(xdotool getwindowname "$win")" = ZIB ] && break; sleep 0.1; done
[ "$(xdotool getwindowname "$win")" = ZIB ] || fail "the notice stayed: $(xdotool getwindowname "$win")"
rm "$ZIB_SHOTS" && mv "$work/shots.d" "$ZIB_SHOTS"

# Keys: an item down, open it, scroll the article.
events=(key:down key:enter key:down key:down key:down key:pgdn)
key Down
key Return
key Down Down Down Next
ref "$work/article.png" "${events[@]}"
wait_for "the article scrolled" "$work/article.png"

# Back to the menu, and a click on "VGA Art" in the bar.
key Escape
events+=(key:escape)
ref "$work/menu-back.png" "${events[@]}"
wait_for "the menu after the article" "$work/menu-back.png"
click 64 3
events+=(mouse:64,3,0 mouse:64,3,1 mouse:64,3,0)
ref "$work/vga-menu.png" "${events[@]}"
wait_for "the VGA Art menu, opened by a click" "$work/vga-menu.png"

# Its first picture, drawn by the viewer in the same window; a key brings the menu back.
key Return
wait_for "Warped Reality from the viewer" "$work/warped.png"
key space
events+=(key:enter)
ref "$work/vga-menu-again.png" "${events[@]}"
wait_for "the menu after the picture" "$work/vga-menu-again.png"

# Quit: the closing picture until a key, the DOS screen wiped back in with the prompt under it.
key Escape
wait_for "the closing picture" "$work/closing.png"
key space
events+=(key:escape)
ref --exit "$work/prompt-on.png" "$work/prompt-off.png" "${events[@]}"
wait_for "the DOS prompt after the exit" "$work/prompt-on.png" "$work/prompt-off.png"
# A key ends the wait: the window goes (before the key's release, which then finds no window).
key space 2>/dev/null || true
ended 0

# One keyboard buffer: a key typed while the DOS screen is wiped away, before the viewer runs,
# ends the opening picture (the viewer takes it; kept by the reader it would open "Welcome !"),
# and of two keys typed into a picture the viewer reads the first and leaves the second, which
# the reader then reads (Right: the next menu).
start
key space
wait_for "the menu: the opening picture ended by the key typed during the wipe" "$work/menu.png"
key Left Left Return
wait_for "Warped Reality, for the keys typed into it" "$work/warped.png"
key x Right
ref "$work/quit-menu.png" key:left key:left key:enter key:right
wait_for "QUIT: the key the viewer left reached the reader" "$work/quit-menu.png"
"$tools/wm_close" "$win"
ended 129

# Closed from outside at the menu: as a hang-up.
start
wait_for "the opening picture" "$work/opening.png"
key space
wait_for "the menu" "$work/menu.png"
"$tools/wm_close" "$win"
ended 129

# No session bus: SDL's use of D-Bus must not make libdbus run dbus-launch from PATH.
mkdir -p "$work/bus-path"
printf '#!/bin/sh\necho "$0 $*" >>"%s/bus-ran"\nexit 1\n' "$work" >"$work/bus-path/dbus-launch"
chmod +x "$work/bus-path/dbus-launch"
launch env -u DBUS_SESSION_BUS_ADDRESS -u XDG_RUNTIME_DIR PATH="$work/bus-path:$PATH" ZIB_HOST=window ./ZIBMAIN
wait_for "the opening picture without a session bus" "$work/opening.png"
key space
wait_for "the menu without a session bus" "$work/menu.png"
"$tools/wm_close" "$win"
ended 129
[ ! -e "$work/bus-ran" ] || fail "ran $(cat "$work/bus-ran")"

# Closed while the viewer draws the opening picture: both end.
start
wait_for "the opening picture" "$work/opening.png"
viewer=$(children "$zib")
[ -n "$viewer" ] || fail "no viewer running"
"$tools/wm_close" "$win"
ended 129
for p in $viewer; do gone "$p" "the viewer after the window closed"; done

# A viewer that stops reading its channel (stopped here) while the pointer moves over the
# window: the window stays live. Closed meanwhile, it ends the viewer and itself at once; left
# alone, the viewer is ended as a broken channel after a few seconds and the reader goes on,
# and so it is when a single key waits unread for it.
# moves N: N pointer moves between two cells, in one xdotool.
moves() {
  local args=() i
  for i in $(seq "$1"); do args+=(mousemove --window "$win" $((i % 2 * 40 + 20)) 100); done
  [ "$1" = 0 ] || xdotool "${args[@]}"
}
for n in 1000 0; do
  start
  wait_for "the opening picture" "$work/opening.png"
  viewer=$(children "$zib")
  [ -n "$viewer" ] || fail "no viewer running"
  kill -STOP $viewer
  moves $n
  closed=$(date +%s%N)
  "$tools/wm_close" "$win"
  for _ in $(seq 100); do kill -0 "$zib" 2>/dev/null || break; sleep 0.01; done
  took=$((($(date +%s%N) - closed) / 1000000))
  ended 129
  [ "$took" -lt 1000 ] || fail "closing the window with a stopped viewer ($n moves) took $took ms"
  for p in $viewer; do gone "$p" "the stopped viewer after the window closed"; done
done

for input in "moves 1000" "key Down"; do
  start
  wait_for "the opening picture" "$work/opening.png"
  viewer=$(children "$zib")
  kill -STOP $viewer
  $input
  for p in $viewer; do gone "$p" "the stopped viewer that read nothing of $input"; done
  wait_for "the menu after a viewer that read nothing of $input" "$work/menu.png"
  "$tools/wm_close" "$win"
  ended 129
done

# The parent killed while its child draws: the child goes with it.
start
wait_for "the opening picture" "$work/opening.png"
viewer=$(children "$zib")
[ -n "$viewer" ] || fail "no viewer running"
kill -KILL "$zib"
for p in $viewer; do gone "$p" "the viewer after its parent was killed"; done
wait "$zib" 2>/dev/null || true

# A child that breaks the channel: refused, the window is the reader's again at once and the
# child is ended (this one would sleep on); the reader goes on to its menu.
mv ZIB2.DAT ZIB2.DAT.real
cat >ZIB2.DAT <<'CHILD'
#!/usr/bin/env bash
printf 'not a message' >&"$ZIB_RELAY_FD"
exec sleep 60
CHILD
chmod +x ZIB2.DAT
start
wait_for "the menu after a child broke its channel" "$work/menu.png"
for _ in $(seq 100); do [ -z "$(children "$zib")" ] && break; sleep 0.1; done
[ -z "$(children "$zib")" ] || fail "the child that broke its channel is still running"
"$tools/wm_close" "$win"
ended 129
mv ZIB2.DAT.real ZIB2.DAT

# No display to open: one line on standard error, status 1.
status=0
DISPLAY=:999999 ZIB_HOST=window timeout 20 ./ZIBMAIN >"$work/out" 2>"$work/err" </dev/null || status=$?
[ "$status" = 1 ] || fail "without a display: status $status"
[ "$(wc -l <"$work/err")" = 1 ] || fail "without a display: not one line: $(cat "$work/err")"

# SDL that cannot be loaded (a broken library first in the loader's path): one line, status 1.
mkdir -p "$work/nosdl"
: >"$work/nosdl/libSDL2-2.0.so.0"
status=0
LD_LIBRARY_PATH=$work/nosdl ZIB_HOST=window timeout 20 ./ZIBMAIN >"$work/out" 2>"$work/err" </dev/null || status=$?
[ "$status" = 1 ] || fail "without SDL: status $status"
[ "$(wc -l <"$work/err")" = 1 ] && grep -q '^Cannot open a window: the SDL2 library cannot be loaded' "$work/err" ||
  fail "without SDL: $(cat "$work/err")"

# Installed: the desktop entry starts the launcher in a window; the icon is the opening picture's.
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" || fail "install: $(cat "$work/install.log")"
entry=$prefix/share/applications/zib.desktop
grep -qx "Exec=\"$prefix/bin/zib\" --window" "$entry" || fail "desktop entry: $(grep Exec "$entry")"
grep -qx 'Icon=zib' "$entry" && grep -qx 'Terminal=false' "$entry" && grep -qx 'StartupWMClass=zib' "$entry" ||
  fail "desktop entry: $(cat "$entry")"
icon=$prefix/share/icons/hicolor/128x128/apps/zib.png
[ "$(identify -format '%wx%h' "$icon")" = 128x128 ] || fail "icon: $(identify "$icon" 2>&1)"
mkdir -p "$work/elsewhere"
cd "$work/elsewhere"
launch env -u ZIB_SHOTS "$prefix/bin/zib" --window
wait_for "the opening picture, installed" "$work/opening.png"
key space
wait_for "the menu, installed" "$work/menu.png"
key ctrl+F5
for _ in $(seq 100); do [ -s "$work/elsewhere/zib-0001.png" ] && break; sleep 0.1; done
[ -s "$work/elsewhere/zib-0001.png" ] || fail "no screenshot where zib was started"
"$tools/wm_close" "$win"
ended 129
cd "$work/issue"

# Under a Wayland compositor: weston on this X server (its X11 backend, pixman), the kiosk shell
# giving the window all of its 1200x800 output, keys typed into that output. The window shows
# the issue as under X11, and the reader runs to its end. Then a compositor without a seat
# (weston's headless backend), where SDL's Wayland driver would crash: one line, status 1.
# wayland NAME BACKEND [ARG...]: weston started with that socket name (weston its pid).
wayland() {
  local name=$1 backend=$2
  shift 2
  mkdir -p "$work/run" && chmod 700 "$work/run"
  XDG_RUNTIME_DIR=$work/run weston --backend="$backend" --use-pixman --socket="$name" \
    --idle-time=0 "$@" >"$work/weston-$name.log" 2>&1 &
  weston=$!
  pids+=("$weston")
  for _ in $(seq 100); do [ -S "$work/run/$name" ] && return 0; sleep 0.1; done
  fail "weston did not start: $(cat "$work/weston-$name.log")"
}
wayland zib-kiosk x11-backend.so --shell=kiosk-shell.so --width=1200 --height=800
win=""
for _ in $(seq 100); do
  win=$(xdotool search --class '^Weston Compositor$' 2>/dev/null | head -1) || true
  [ -n "$win" ] && break
  sleep 0.1
done
[ -n "$win" ] || fail "no weston output window"
xdotool windowfocus --sync "$win"
env -u DISPLAY XDG_RUNTIME_DIR="$work/run" WAYLAND_DISPLAY=zib-kiosk ZIB_HOST=window ZIB_LINGER_MS=0 \
  ./ZIBMAIN >"$work/out" 2>"$work/err" &
zib=$!
pids+=("$zib")
wait_for "the opening picture under Wayland" "$work/opening.png"
key space
wait_for "the menu under Wayland" "$work/menu.png"
key Escape
wait_for "the closing picture under Wayland" "$work/closing.png"
key space
ended 0
kill "$weston"
# Full screen fills the screen at 4:3, whole lines or not (weston's desktop shell, 1400x1050:
# all 1050 lines, not the 800 a window keeps); the compositor gone ends the programs.
wayland zib-desktop x11-backend.so --width=1400 --height=1050
win=$(xdotool search --class '^Weston Compositor$' 2>/dev/null | head -1) || true
[ -n "$win" ] || fail "no weston output window"
xdotool windowfocus --sync "$win"
env -u DISPLAY XDG_RUNTIME_DIR="$work/run" WAYLAND_DISPLAY=zib-desktop ZIB_HOST=window \
  ./ZIBMAIN >"$work/out" 2>"$work/err" &
zib=$!
pids+=("$zib")
for _ in $(seq 200); do [ -n "$(children "$zib")" ] && break; sleep 0.1; done  # the window is up
sleep 0.5
key F11
for _ in $(seq 200); do
  grab && "$tools/window_check" match --fit "$work/grab.png" "$work/opening.png" >/dev/null && break
  sleep 0.3
done
"$tools/window_check" match --fit "$work/grab.png" "$work/opening.png" ||
  fail "the opening picture full screen under Wayland"
viewer=$(children "$zib")
kill "$weston"
ended 129
for p in $viewer; do gone "$p" "the viewer after the compositor went"; done
wayland zib-seatless headless-backend.so
status=0
env -u DISPLAY XDG_RUNTIME_DIR="$work/run" WAYLAND_DISPLAY=zib-seatless ZIB_HOST=window timeout 20 \
  ./ZIBMAIN >"$work/out" 2>"$work/err" </dev/null || status=$?
[ "$status" = 1 ] || fail "under a compositor without a seat: status $status"
[ "$(wc -l <"$work/err")" = 1 ] || fail "under a compositor without a seat: not one line: $(cat "$work/err")"
kill "$weston"

# The display server goes away while the viewer draws: both end, nothing spins on.
start
wait_for "the opening picture" "$work/opening.png"
viewer=$(children "$zib")
[ -n "$viewer" ] || fail "no viewer running"
kill "$xvfb"
wait "$xvfb" 2>/dev/null || true
xvfb=""
ended 129
for p in $viewer; do gone "$p" "the viewer after the display went"; done

# A laptop's 1366x768 desktop: the window opens as large as it allows at 4:3 (no room for two
# lines each), every dot kept.
x_server 1366x768
start
[ "${width}x$height" = 939x704 ] || fail "the window on a 1366x768 desktop is ${width}x$height"
wait_for "the opening picture on a 1366x768 desktop" "$work/opening.png"
"$tools/wm_close" "$win"
ended 129
echo "window e2e: all passed"
