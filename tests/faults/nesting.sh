#!/usr/bin/env bash
# The reader as its own viewer (ZIB2.DAT a link to ZIBMAIN): each reader would start the next
# as its opening picture. The chain stays at most three programs deep; the deepest reports
# that it cannot start its viewer (the reader's own message), and answering each reader in
# turn (a key for a message, Escape at a menu) ends them all, the first with status 0 and the
# terminal as it was.
. "$(dirname "$0")/lib.sh" "$1"

ln -sf ZIBMAIN "$FT_DIR/issue/ZIB2.DAT"
ft_start ./ZIBMAIN
FT_READER=$(ft_pid)

most=0 reported=0
end=$((SECONDS + 300))
while kill -0 "$FT_READER" 2>/dev/null; do
  [ $SECONDS -lt $end ] || ft_fail "the readers did not all end"
  running=$(ft_descendants "$FT_SHELL" | xargs -r ps -o comm= -p | grep -cE '^(ZIBMAIN|ZIB2\.DAT)$' || true)
  [ "$running" -le 3 ] || ft_fail "$running readers run at once"
  [ "$running" -le "$most" ] || most=$running
  screen=$(ft_screen)
  if grep -q 'press any key to continue' <<< "$screen"; then
    grep -q 'ERROR: ZIB2.DAT or ZIB3.DAT does not exist, or not enough memory!' <<< "$screen" ||
      ft_fail "the message is not the reader's own"
    reported=$((reported + 1))
    ft_keys Space
    ft_wait_no_screen 'press any key to continue'
  elif ft_in_menu; then
    ft_keys Escape
    wait_end=$((SECONDS + FT_TIMEOUT))
    while ft_in_menu; do
      [ $SECONDS -lt $wait_end ] || ft_fail "Escape did not leave the menu"
      sleep 0.05
    done
  fi
  sleep 0.05
done
[ "$most" -eq 3 ] || ft_fail "at most $most readers ran at once, expected the chain to reach 3"
[ "$reported" -gt 0 ] || ft_fail "no start was refused"
ft_log "$most readers deep at most, $reported starts refused"
ft_expect_restored 0
