#!/usr/bin/env bash
# A VGA Art item opened by a click that stays held: the picture must stay up while the button
# is held and dragged (the press happened in the reader, before the viewer started), end on the
# next click, and the reader must not start the viewer again for that held button.
# Usage: held_click_e2e.sh ISSUE_DIR
. "$(dirname "$0")/lib.sh" held t
issue=$(cd "$1" && pwd)
mouse() { tm send-keys -t t -l $'\e'"[<$1;$2;$3$4"; sleep 0.2; }

tm -f /dev/null new-session -d -s t -x 80 -y 25 -c "$issue" "./ZIBMAIN; echo STATUS=\$?; sleep 60"
tm set -g escape-time 10
sleep 3
tm send-keys -t t Space            # past the opening picture (or its error line)
wait_for "Welcome !"
tm send-keys -t t Left; sleep 0.4; tm send-keys -t t Left
wait_for "Warped Reality"
mouse 35 40 10 M                   # the pointer onto item 1, no button
mouse 0 40 10 M                    # press: starts the viewer, button still held
sleep 1.5
mouse 32 41 10 M                   # drag while held: no new press for the viewer
mouse 32 42 11 M
sleep 1
screen | grep -qF "Warped Reality" && fail "the held button closed the picture"
mouse 0 42 11 m                    # release, then a real click ends the picture
sleep 0.5
screen | grep -qF "Warped Reality" && fail "a release alone closed the picture"
mouse 0 42 11 M
mouse 0 42 11 m
wait_for "Warped Reality"
sleep 2
screen | grep -qF "Warped Reality" || fail "the viewer started again"
tm send-keys -t t Escape           # quit: the exit scroll, then the closing picture
sleep 3
tm send-keys -t t Space
wait_for "STATUS=0" 30
echo "held click: ok"
