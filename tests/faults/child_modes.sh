#!/usr/bin/env bash
# A stand-in viewer that leaves a terminal mode on when it returns: insert mode, the
# line-drawing character set (in G0, and in G1 shifted out), keypad or cursor-key application
# mode, origin mode, autowrap off, a changed title, another mouse encoding. The stand-in
# clears the screen first, so the menu seen afterwards is the reader's repaint, drawn right in
# the modes the stand-in left, and the pane's modes are the reader's own again; at the end the
# reader quits with the terminal as it was.
. "$(dirname "$0")/lib.sh" "$1"

# what                 bytes the stand-in leaves
table='
insert                 \033[4h
line-drawing-G0        \033(0
line-drawing-G1        \033)0\016
keypad                 \033=
cursor-keys            \033[?1h
origin                 \033[?6h\033[5;20r
no-autowrap            \033[?7l
title                  \033]2;stand-in\033\\
utf8-mouse             \033[?1005h
urxvt-mouse            \033[?1006l\033[?1015h
x10-mouse              \033[?1003l\033[?1002l\033[?1000l\033[?9h
all-at-once            \033[4h\033(0\033=\033[?1h\033[?6h\033[?7l\033]2;stand-in\033\\\033[?1005h
'
ft_start_reader
modes=$(ft_flags)
while read -r what bytes; do
  [ -n "$what" ] || continue
  # The stand-in notes that it ran once its bytes are out: until then the pane still shows
  # the menu from before, in the reader's modes or in those of the hand-over.
  rm -f "$FT_DIR/ran"
  {
    echo '#!/bin/sh'
    echo "printf '\\033[H\\033[2J$bytes'"
    echo ": > '$FT_DIR/ran'"
  } > "$FT_DIR/issue/ZIB3.DAT"
  ft_goto 5 2
  ft_keys Enter
  ft_wait_file ran
  # The menu bar and box come back as the reader draws them (letters, not line drawing).
  ft_wait_menu "after a stand-in that left $what"
  ft_wait_screen 'Warped Reality'
  # The pane keeps letters drawn in the line-drawing set as letters, marked by shifts in
  # its escaped capture.
  tm capture-pane -p -e -t t | grep -q $'[\016\017]' && ft_fail "$what: the menu was drawn in the line-drawing set"
  now=$(ft_flags)
  [ "$now" = "$modes" ] || ft_fail "$what: modes after the stand-in: $now; before: $modes"
  # Keys still work (cursor keys decoded whatever mode was left), and rows are where they were.
  ft_keys Right
  FT_MENU=6 FT_ITEM=1
  ft_wait_screen 'Withdraw'
  ft_keys Left
  FT_MENU=5
  ft_wait_screen 'Warped Reality'
  ft_row 3 | grep -qE "$FT_BAR" || ft_fail "$what: the menu bar is not on row 3"
  ft_log "$what: reset after the stand-in"
done <<< "$table"
ft_quit_reader
