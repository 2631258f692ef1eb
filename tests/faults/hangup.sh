#!/usr/bin/env bash
# The terminal closed under the programs (the pane killed: the pseudo-terminal goes away and
# the session gets SIGHUP) at the menu, in an article and while a picture shows: the reader and
# its viewer end within a few seconds instead of running on without a terminal.
. "$(dirname "$0")/lib.sh" "$1"

for place in menu article picture; do
  ft_start_reader
  viewer=
  case $place in
    article) ft_keys Enter; ft_wait_article ;;
    picture)
      ft_goto 5 2
      ft_keys Enter
      viewer=$(ft_viewer_pid "$FT_READER")
      sleep 0.5
      ;;
  esac
  tm kill-pane -t t
  ft_wait_gone "$FT_READER"
  [ -z "$viewer" ] || ft_wait_gone "$viewer"
  ft_log "closed at the $place: all ended"
done
