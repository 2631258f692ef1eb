#!/usr/bin/env bash
# ZIBMAIN end to end in tmux: start from a shell, menus by keys and by mouse (raw SGR reports),
# an article scrolled by keys and by mouse, quit through the QUIT menu and by Escape; each run
# exits 0 and leaves the shell's screen as it was.
# Usage: reader_e2e.sh ISSUE_DIR   (the folder with ZIBMAIN and whatever .DAT files exist)
. "$(dirname "$0")/lib.sh" e2e
issue=$(cd "$1" && pwd)

cp "$issue/ZIBMAIN" "$work/"
for f in ZIB1.DAT ZIB2.DAT ZIB3.DAT; do [ -e "$issue/$f" ] && cp "$issue/$f" "$work/"; done

row() { screen | sed -n "${1}p"; }
# cells ROW FIRST COUNT: the characters of those cells (the screen is UTF-8).
cells() { row "$1" | perl -CSD -ne "print substr(\$_, $2 - 1, $3)"; }
wait_gone() {
  local deadline=$((SECONDS + ${2:-10}))
  while screen | grep -qF -- "$1"; do
    [ $SECONDS -lt $deadline ] || fail "waited for '$1' to go"
    sleep 0.1
  done
}
# wait_cells ROW FIRST COUNT TEXT [SECONDS]: until those cells read TEXT.
wait_cells() {
  local deadline=$((SECONDS + ${5:-10}))
  while [ "$(cells "$1" "$2" "$3")" != "$4" ]; do
    [ $SECONDS -lt $deadline ] || fail "row $1 columns $2+$3: '$(cells "$1" "$2" "$3")', not '$4'"
    sleep 0.1
  done
}
# click COLUMN ROW [BUTTON]: press and release as an SGR mouse report (1-based cells).
click() {
  local b=${3:-0}
  tm send-keys -t e2e -l $'\e'"[<$b;$1;$2M"; sleep 0.15
  tm send-keys -t e2e -l $'\e'"[<$b;$1;$2m"; sleep 0.4
}
hover() { tm send-keys -t e2e -l $'\e'"[<35;$1;$2M"; sleep 0.3; }
# A picture or the missing viewer's prompt: either waits for a key.
past_picture() {
  if [ -e "$work/ZIB2.DAT" ]; then sleep 2; else wait_for "press any key to continue" 15; fi
  keys Space
}

start() {
  rm -f "$work/status" "$work/go"
  tm -f "$work/tmux.conf" new-session -d -x 80 -y 25 -s e2e -c "$work" \
    "printf 'the shell before the reader\n'; until [ -e go ]; do sleep 0.05; done; ./ZIBMAIN; echo \"EXIT=\$?\" >status; sleep 60"
  wait_for "the shell before the reader"   # seen before the reader starts, which wipes it
  touch "$work/go"
  past_picture
  wait_for "Software Reviews" 15
  row 3 | grep -q "Notes.*Software Reviews.*Programming.*Art Talk.*VGA Art.*QUIT" || fail "menu bar"
  wait_for "Welcome !"
}
finish() {
  past_picture
  wait_exit 0
  sleep 0.5
  screen | grep -qF "the shell before the reader" || fail "the shell's screen is not back"
  tm kill-session -t e2e
}

# Run 1: keys, an article, quit through the QUIT menu.
start
# In a terminal the window's libraries stay out of the process (they cost their own size again).
shell=$(tm display -p -t e2e '#{pane_pid}')
reader=$(pgrep -P "$shell" -x ZIBMAIN) || fail "no reader process under the pane's shell"
if grep -E 'libSDL2|libX11|libwayland' "/proc/$reader/maps"; then fail "window libraries mapped in a terminal"; fi
keys Right
wait_for "Norton 6.01"
keys Right
wait_for "C vs. Pascal"
wait_gone "Norton 6.01"
keys Left Down Enter
wait_gone "Eco Quest"
sleep 0.5
for r in $(seq 6 22); do cells "$r" 79 1; done | grep -q "░" || fail "no scroll bar in the article"
wait_cells 3 76 3 "  0"
keys End
wait_cells 3 76 3 "100"
keys Home
wait_cells 3 76 3 "  0"
keys Escape
wait_for "AnimaPaint 1.0"
keys Left Left
wait_for "Withdraw"
keys Down Down Enter
finish

# Run 2: the mouse, then Escape.
start
click 52 3         # "Art Talk"
wait_for "VGA Controversy"
click 36 3         # "Programming"
wait_for "C vs. Pascal"
hover 40 14        # "Coding ZIB", a long article
click 40 14
wait_gone "C vs. Pascal"
wait_cells 3 76 3 "  0"
click 79 23        # the down arrow
deadline=$((SECONDS + 10))
while [ "$(cells 3 76 3)" = "  0" ]; do
  [ $SECONDS -lt $deadline ] || fail "the down arrow did not scroll"
  sleep 0.1
done
click 40 12 2      # right button: back to the menu
wait_for "C vs. Pascal"
click 75 3         # "QUIT"
wait_for "Withdraw"
keys Escape
finish

echo "reader e2e: 2 passed, 0 failed"
