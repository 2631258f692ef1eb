#!/usr/bin/env bash
# What the environment a user starts the programs with must not do:
#   ZIB_HOSTED from outside (the shell's "1", or an older ancestor's process id, which names
#   a grandparent, not the parent): the reader still takes a screen of its own, and the
#   shell's lines are there after quitting;
#   a fake tmux earlier on PATH (and a pane id that is not one): never run, the pane is read
#   by the tmux that serves it;
#   ZIB_PICTURES=kitty inside tmux: no kitty graphics command reaches tmux (it would take one
#   for a title), for the reader and for a viewer started by hand.
. "$(dirname "$0")/lib.sh" "$1"

mkdir -p "$FT_DIR/bin"
printf '#!/bin/sh\ntouch "%s/fake-tmux-ran"\necho fake\n' "$FT_DIR" > "$FT_DIR/bin/tmux"
chmod +x "$FT_DIR/bin/tmux"
marks='echo shell-line-one; echo shell-line-two; '

# what              command line
table='
hosted-1            ZIB_HOSTED=1 ./ZIBMAIN
hosted-grandparent  export ZIB_HOSTED=$$; sh -c "./ZIBMAIN; exit \$?"
fake-tmux           PATH=$FT_BIN:$PATH ./ZIBMAIN
fake-tmux-bad-pane  TMUX_PANE="%0 -F x" PATH=$FT_BIN:$PATH ./ZIBMAIN
kitty               ZIB_PICTURES=kitty ./ZIBMAIN
kitty-viewer        ZIB_PICTURES=kitty ./ZIB2.DAT 3 ZIBVGA 0
'
# The title while a picture shows (a title pushed and popped around the run would hide a
# wrong one at the end).
picture_title() {
  local end=$((SECONDS + FT_TIMEOUT))
  until [ "$(ft_screen | grep -c '[▀▄█▌▐▗▖▝▘▂▃▅▆]')" -ge 22 ] && ! ft_row 3 | grep -qE "$FT_BAR"; do
    [ $SECONDS -lt $end ] || ft_fail "$1: no picture"
    sleep 0.05
  done
  sleep 0.2
  local title
  title=$(tm display -p -t t '#{pane_title}')
  [ "$title" = "$FT_TITLE" ] || ft_fail "$1: the title became '$title' while the picture showed"
}

while read -r what command; do
  [ -n "$what" ] || continue
  rm -f "$FT_DIR/fake-tmux-ran"
  command=${command//\$FT_BIN/$FT_DIR/bin}
  if [ "$what" = kitty-viewer ]; then
    ft_start "$command"
    viewer=$(ft_pid ZIB2.DAT)
    picture_title "$what"
    ft_keys Space
    ft_wait_gone "$viewer"
    ft_expect_restored 0
  elif [ "$what" = kitty ]; then
    ft_start "$command"
    FT_READER=$(ft_pid)
    viewer=$(ft_viewer_pid "$FT_READER")
    picture_title "$what"
    ft_keys Space
    ft_wait_gone "$viewer"
    ft_wait_menu
    FT_MENU=1 FT_ITEM=1
    ft_quit_reader
  else
    ft_start_reader "$marks$command"
    alt=$(tm display -p -t t '#{alternate_on}')
    [ "$alt" = 1 ] || ft_fail "$what: the reader draws on the shell's own screen"
    ft_quit_reader
    ft_wait_screen '^shell-line-one$'
    ft_wait_screen '^shell-line-two$'
  fi
  [ ! -e "$FT_DIR/fake-tmux-ran" ] || ft_fail "$what: the tmux found along PATH was run"
  ft_log "$what: held"
done <<< "$table"
