#!/usr/bin/env bash
# A viewer that dies while its picture shows (killed outright, so it restores nothing; or by
# SIGTERM): the reader carries on without an error, repaints its screen, still answers keys,
# shows the next picture normally and quits with the terminal restored.
. "$(dirname "$0")/lib.sh" "$1"

ft_start ./ZIBMAIN
FT_READER=$(ft_pid)
viewer=$(ft_viewer_pid "$FT_READER")   # the opening picture
sleep 0.5
kill -KILL "$viewer"
ft_wait_menu "after the opening picture was killed"
FT_MENU=1 FT_ITEM=1

for sig in KILL TERM; do
  ft_goto 5 1
  ft_keys Enter
  viewer=$(ft_viewer_pid "$FT_READER")
  sleep 0.5
  kill -s "$sig" "$viewer"
  ft_wait_gone "$viewer"
  ft_wait_menu "after SIG$sig to the viewer"
  ft_screen | grep -q 'ERROR' && ft_fail "an error was reported after SIG$sig to the viewer"
  # The keys still reach the reader, and the box of menu 6 opens.
  ft_keys Right
  FT_MENU=6 FT_ITEM=1
  ft_wait_screen 'Withdraw'
done

# A picture after all that shows and ends normally.
ft_goto 5 3
ft_keys Enter
viewer=$(ft_viewer_pid "$FT_READER")
sleep 0.3
ft_keys Space
ft_wait_gone "$viewer"
ft_wait_menu "after a normal picture"

# The closing picture killed: the reader still ends normally.
ft_keys Escape
viewer=$(ft_viewer_pid "$FT_READER")
sleep 0.5
kill -KILL "$viewer"
ft_wait_gone "$FT_READER"
ft_expect_restored 0
