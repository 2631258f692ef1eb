#!/usr/bin/env bash
# SIGTERM, SIGHUP and SIGINT at the menu, in an article and while a picture shows: the reader
# (and its viewer) end by the signal and the terminal is restored: main screen, mouse
# reporting off, cursor shown, settings as before. SIGTERM goes to the reader alone, as a
# `kill` would send it; SIGHUP and SIGINT go to the whole process group, as the terminal sends
# them. The viewer started on its own is checked the same way.
. "$(dirname "$0")/lib.sh" "$1"

declare -A number=([TERM]=15 [HUP]=1 [INT]=2)
for sig in ${FT_SIGNALS:-TERM HUP INT}; do
  for place in ${FT_PLACES:-menu article picture}; do
    ft_start_reader
    viewer=
    case $place in
      article) ft_keys Down Enter; ft_wait_article ;;
      picture)
        ft_goto 5 1
        ft_keys Enter
        viewer=$(ft_viewer_pid "$FT_READER")
        sleep 0.5
        ;;
    esac
    if [ "$sig" = TERM ]; then
      kill -s "$sig" "$FT_READER"
    else
      kill -s "$sig" -- "-$(ps -o pgid= "$FT_READER" | tr -d ' ')"
    fi
    ft_wait_gone "$FT_READER"
    [ -z "$viewer" ] || ft_wait_gone "$viewer"
    ft_expect_restored $((128 + number[$sig]))
    ft_log "SIG$sig $place: restored"
  done
done

# The viewer started on its own (not from the reader) owns the terminal the same way: a key
# ends it with the terminal restored, and so does SIGTERM.
for how in key TERM; do
  ft_start './ZIB2.DAT 3 ZIBVGA 0'
  viewer=$(ft_pid ZIB2.DAT)
  sleep 0.5
  if [ "$how" = key ]; then ft_keys Space; else kill -s TERM "$viewer"; fi
  ft_wait_gone "$viewer"
  if [ "$how" = key ]; then ft_expect_restored 0; else ft_expect_restored 143; fi
  ft_log "viewer alone, ended by $how: restored"
done
