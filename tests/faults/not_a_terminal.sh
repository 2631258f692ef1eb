#!/usr/bin/env bash
# The programs started without a terminal on standard input or output: a message on standard
# error, status 1, nothing written to standard output and the terminal (if any) left alone.
# The viewer's command-line check comes first and still answers without a terminal.
. "$(dirname "$0")/lib.sh" "$1"
cd "$FT_DIR/issue"
# No display either, or the programs would choose a window.
unset DISPLAY WAYLAND_DISPLAY ZIB_HOST

# expect_refusal STATUS-WANTED COMMAND...: run with no terminal at all.
refuse() {
  local status=0
  timeout 20 "$@" </dev/null >"$FT_DIR/out" 2>"$FT_DIR/err" || status=$?
  [ "$status" = 1 ] || ft_fail "$* without a terminal: status $status"
  [ ! -s "$FT_DIR/out" ] || ft_fail "$* without a terminal wrote to standard output: $(head -c 200 "$FT_DIR/out" | od -c | head -3)"
  grep -qi 'terminal' "$FT_DIR/err" || ft_fail "$* without a terminal: no clear message: $(cat "$FT_DIR/err")"
}
refuse ./ZIBMAIN
refuse ./ZIB2.DAT 1 ZIBVGA 0
refuse ./ZIB3.DAT 3 ZIBVGA 1

# A rejected command line needs no terminal: the message on standard output, status 1.
status=0
./ZIB2.DAT 1 WRONG 0 </dev/null >"$FT_DIR/out" 2>&1 || status=$?
[ "$status" = 1 ] && grep -q 'Bad parameters!' "$FT_DIR/out" || ft_fail "bad parameters: status $status"

# In a terminal, with only one of the two redirected: the message shows in the pane, and the
# terminal's modes and settings stay as they were.
for how in '</dev/null' ">'$FT_DIR/out'"; do
  for program in ./ZIBMAIN './ZIB2.DAT 2 ZIBVGA 0'; do
    rm -f "$FT_DIR/out"
    ft_start "$program $how"
    ft_wait_file status
    ft_expect_restored 1
    ft_wait_screen 'terminal'
    [ ! -s "$FT_DIR/out" ] || ft_fail "$program $how wrote to standard output"
  done
done
