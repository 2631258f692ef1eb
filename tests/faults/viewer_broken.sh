#!/usr/bin/env bash
# Viewer files that cannot be started: not executable, not a program (random bytes), a
# directory. Each picture that needs one gives the two error lines and waits for a key, then
# the reader goes on; the pictures of the good file still show, and the reader quits normally.
. "$(dirname "$0")/lib.sh" "$1"
issue=$FT_DIR/issue

# expect_refused WHAT: the error lines are up (printed at the cursor, so they may wrap); a key
# brings the main menu back.
expect_refused() {
  ft_wait_screen 'ERROR: ZIB2.DAT or ZIB3.DAT'
  ft_wait_screen 'press any key to continue'
  ft_keys Space
  ft_wait_no_screen 'press any key to continue'
  ft_wait_menu "after $1"
}

chmod -x "$issue/ZIB2.DAT"
ft_start ./ZIBMAIN
FT_READER=$(ft_pid)
expect_refused "a viewer without the execute bit (opening picture)"
FT_MENU=1 FT_ITEM=1
chmod +x "$issue/ZIB2.DAT"

head -c 4096 /dev/urandom > "$issue/ZIB3.DAT"
ft_goto 5 2
ft_keys Enter
expect_refused "a viewer of random bytes"

rm -f "$issue/ZIB3.DAT"
mkdir "$issue/ZIB3.DAT"
ft_goto 5 3
ft_keys Enter
expect_refused "a directory for a viewer"

# ZIB2.DAT is good again: its picture shows and ends on a key.
ft_goto 5 1
ft_keys Enter
viewer=$(ft_viewer_pid "$FT_READER")
sleep 0.3
ft_keys Space
ft_wait_gone "$viewer"
ft_wait_menu "after a good picture"
ft_quit_reader
