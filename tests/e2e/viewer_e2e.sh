#!/usr/bin/env bash
# The picture viewers end to end in tmux: each of the six pictures by hand and from the reader's
# menus, each ended by a key and by a click; a button held from the click that chose a picture
# does not close it; without a mouse flag a click is ignored; a bad command line is refused
# with the terminal left alone.
# Usage: viewer_e2e.sh ISSUE_DIR TOKEN
. "$(dirname "$0")/lib.sh" viewer-e2e
issue=$(cd "$1" && pwd)
token=$2
export LC_ALL=C.UTF-8

for f in ZIBMAIN ZIB1.DAT ZIB2.DAT ZIB3.DAT; do [ -e "$issue/$f" ] && cp "$issue/$f" "$work/"; done

# A picture is up when most rows are drawn in chafa's block symbols.
picture_rows() { screen | grep -c '[▀▄▁▂▃▅▆▇▔▏▎▍▋▊▐▌▖▗▘▝]' || true; }
wait_picture() {
  local deadline=$((SECONDS + ${1:-10}))
  while [ "$(picture_rows)" -lt 18 ]; do
    [ $SECONDS -lt $deadline ] || fail "waited for a picture"
    sleep 0.1
  done
  sleep 0.3
}
press() { tm send-keys -t e2e -l $'\e'"[<0;$1;$2M"; sleep 0.15; }
release() { tm send-keys -t e2e -l $'\e'"[<0;$1;$2m"; sleep 0.3; }
click() { press "$1" "$2"; release "$1" "$2"; }

# by_hand FILE N FLAG: starts one viewer from a shell.
by_hand() {
  rm -f "$work/status"
  tm -f "$work/tmux.conf" new-session -d -x 80 -y 25 -s e2e -c "$work" \
    "printf 'the shell before\n'; ./$1 $2 $token $3; echo \"EXIT=\$?\" >status; sleep 60"
}

# Run 1: every picture by hand, ended once by a key and once by a click; all six different.
declare -A seen=() shot=()
for f in ZIB2.DAT ZIB3.DAT; do
  for n in 1 2 3; do
    for end in key click; do
      by_hand "$f" "$n" 1
      wait_picture
      sum=$(tm capture-pane -p -e -t e2e | md5sum | cut -d' ' -f1)
      if [ $end = key ]; then
        [ -z "${seen[$sum]:-}" ] || fail "$f $n looks like ${seen[$sum]}"
        seen[$sum]="$f $n"
        shot["$f $n"]=$sum
        keys Space
      else
        click 40 12
      fi
      wait_exit 0
      sleep 0.3
      screen | grep -qF "the shell before" || fail "the shell's screen is not back after $f $n"
      tm kill-session -t e2e
    done
  done
done

# Run 2: mouse flag 0 ignores a click; an arrow key (two codes) ends it.
by_hand ZIB3.DAT 2 0
wait_picture
click 40 12
sleep 0.5
[ ! -e "$work/status" ] || fail "a click ended the picture without a mouse flag"
[ "$(picture_rows)" -ge 18 ] || fail "the picture went away on a click"
keys Up
wait_exit 0
tm kill-session -t e2e

# Run 3: a bad command line is refused, the shell's screen untouched.
by_hand ZIB2.DAT 4 0
wait_exit 1
screen | grep -qF "Bad parameters!" || fail "no message for a bad picture number"
screen | grep -qF "the shell before" || fail "the screen was taken on a bad command line"
tm kill-session -t e2e

# Run 4: from the reader. The opening picture, then VGA Art's four items: by keys and a key,
# by a click whose release falls on the picture (it stays), then a second click closes it.
if [ -e "$work/ZIBMAIN" ] && [ -e "$work/ZIB1.DAT" ]; then
  rm -f "$work/status"
  tm -f "$work/tmux.conf" new-session -d -x 80 -y 25 -s e2e -c "$work" \
    "./ZIBMAIN; echo \"EXIT=\$?\" >status; sleep 60"
  wait_picture 15
  keys Space
  wait_for "Software Reviews" 15
  keys Right Right Right Right
  wait_for "Warped Reality"
  # Items 1 to 4 show pictures 3, 5, 4, 6 of the reader: the second and third items crossed.
  expected=("ZIB2.DAT 3" "ZIB3.DAT 2" "ZIB3.DAT 1" "ZIB3.DAT 3")
  for item in 0 1 2 3; do
    keys Enter
    wait_picture
    sum=$(tm capture-pane -p -e -t e2e | md5sum | cut -d' ' -f1)
    [ "$sum" = "${shot[${expected[$item]}]}" ] ||
      fail "item $((item + 1)) shows ${seen[$sum]:-an unknown picture}, not ${expected[$item]}"
    if [ $((item % 2)) -eq 0 ]; then keys Escape; else click 40 12; fi
    wait_for "Warped Reality"
    keys Down
  done
  # The item under the pointer, chosen by a press; the release reaches the viewer.
  line=$(screen | grep -n "AnimaPaint Demo" | head -1 | cut -d: -f1)
  col=$(screen | sed -n "${line}p" | awk '{ print index($0, "AnimaPaint Demo") }')
  press $((col + 2)) "$line"
  wait_picture
  release $((col + 2)) "$line"
  sleep 0.6
  [ "$(picture_rows)" -ge 18 ] || fail "the picture closed on the release of the click that chose it"
  click 40 12
  wait_for "Warped Reality"
  keys Escape
  wait_picture 15
  keys Space
  wait_exit 0
  tm kill-session -t e2e
fi
echo "viewer e2e: all runs passed"
