#!/usr/bin/env bash
# Every signal whose default action ends the process, sent to the reader at its menu, to the
# reader while its viewer shows a picture (the viewer must end too), to a viewer started by
# hand and to one still starting (it reads the screen through a slow tmux with echo off): each
# ends by that very signal, with the terminal's modes and settings as before.
. "$(dirname "$0")/lib.sh" "$1"

# signal        where
table='
ILL             menu
TRAP            menu
SYS             menu
XCPU            menu
XFSZ            menu
USR1            menu
USR2            menu
ALRM            menu
VTALRM          menu
PROF            menu
PWR             menu
STKFLT          menu
PIPE            menu
IO              menu
RTMIN           menu
RTMAX           menu
USR1            picture
ALRM            picture
SYS             picture
ILL             alone
USR2            alone
PIPE            alone
RTMIN           alone
TERM            starting
USR1            starting
'
# A tmux that notes its pid and takes its time, for the viewer that reads the screen at start.
mkdir -p "$FT_DIR/bin"
printf '#!/bin/sh\necho $$ > "%s/reading"\nexec sleep 10\n' "$FT_DIR" > "$FT_DIR/bin/tmux"
chmod +x "$FT_DIR/bin/tmux"
while read -r sig place; do
  [ -n "$sig" ] || continue
  number=$(kill -l "$sig")
  viewer=
  case $place in
    alone)
      ft_start 'ulimit -c 0; ./ZIB2.DAT 3 ZIBVGA 0'
      FT_READER=$(ft_pid ZIB2.DAT)
      ft_wait_picture "$sig $place"
      ;;
    starting)
      # The server is named without a process, so the tmux found on PATH reads the pane.
      rm -f "$FT_DIR/reading"
      ft_start "ulimit -c 0; TMUX=\"\${TMUX%,*,*},0,0\" PATH='$FT_DIR/bin':\$PATH ./ZIB2.DAT 3 ZIBVGA 0"
      FT_READER=$(ft_pid ZIB2.DAT)
      ft_wait_file reading
      ;;
    *)
      ft_start_reader 'ulimit -c 0; ./ZIBMAIN'
      if [ "$place" = picture ]; then
        ft_goto 5 1
        ft_keys Enter
        viewer=$(ft_viewer_pid "$FT_READER")
        ft_wait_picture "$sig $place"
      fi
      ;;
  esac
  kill -s "$sig" "$FT_READER"
  ft_wait_gone "$FT_READER"
  [ -z "$viewer" ] || ft_wait_gone "$viewer"
  [ "$place" != starting ] || kill "$(cat "$FT_DIR/reading")" 2>/dev/null || true
  ft_expect_restored $((128 + number))
  ft_log "SIG$sig ($place): ended by it, terminal restored"
done <<< "$table"
