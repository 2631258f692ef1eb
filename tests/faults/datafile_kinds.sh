#!/usr/bin/env bash
# ZIB1.DAT that is not a regular file: a link to /dev/zero (never ends), a FIFO (opening it
# would wait for a writer), a directory. Each counts as a data file that cannot be opened:
# the reader's "data file not found!" message, the menu still comes, an article opens and
# leaves, and the reader quits normally.
. "$(dirname "$0")/lib.sh" "$1"

# what        how ZIB1.DAT is made
table='
dev-zero      ln -s /dev/zero ZIB1.DAT
fifo          mkfifo ZIB1.DAT
directory     mkdir ZIB1.DAT
'
while read -r what how; do
  [ -n "$what" ] || continue
  rm -rf "$FT_DIR/issue/ZIB1.DAT"
  (cd "$FT_DIR/issue" && eval "$how")
  ft_start_reader
  ft_wait_screen 'ERROR: ZIB1.DAT data file not found!'
  ft_open_article 3
  ft_wait_screen 'ERROR: ZIB1.DAT data file not found!'
  ft_quit_reader
  ft_log "$what: reported as not found, the reader went on"
done <<< "$table"
