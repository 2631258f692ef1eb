#!/usr/bin/env bash
# Every signal whose default action ends the process, sent to the reader at its menu, to the
# reader while its viewer shows a picture (the viewer must end too) and to a viewer started
# by hand: each ends by that very signal, with the terminal's modes and settings as before.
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
'
while read -r sig place; do
  [ -n "$sig" ] || continue
  number=$(kill -l "$sig")
  viewer=
  case $place in
    alone)
      ft_start 'ulimit -c 0; ./ZIB2.DAT 3 ZIBVGA 0'
      FT_READER=$(ft_pid ZIB2.DAT)
      sleep 0.5
      ;;
    *)
      ft_start_reader 'ulimit -c 0; ./ZIBMAIN'
      if [ "$place" = picture ]; then
        ft_goto 5 1
        ft_keys Enter
        viewer=$(ft_viewer_pid "$FT_READER")
        sleep 0.5
      fi
      ;;
  esac
  kill -s "$sig" "$FT_READER"
  ft_wait_gone "$FT_READER"
  [ -z "$viewer" ] || ft_wait_gone "$viewer"
  ft_expect_restored $((128 + number))
  ft_log "SIG$sig ($place): ended by it, terminal restored"
done <<< "$table"
