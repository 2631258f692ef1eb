#!/usr/bin/env bash
# ZIB1.DAT with random bytes overwritten (record separators among them, so fields and records
# shift): in each of a few damaged files every article opens, scrolls and leaves, and in the
# first one every picture item too; the reader quits normally at the end.
. "$(dirname "$0")/lib.sh" "$1"

orig=$FT_DIR/ZIB1.orig
cp "$FT_DIR/issue/ZIB1.DAT" "$orig"
size=$(stat -c %s "$orig")

# damage SEED COUNT: a copy of the file with COUNT bytes set to random values, every tenth of
# them a record separator (0xFA or 0xFF).
damage() {
  RANDOM=$1
  cp "$orig" "$FT_DIR/ZIB1.bad"
  local i pos value
  for ((i = 0; i < $2; i++)); do
    pos=$(((RANDOM * 32768 + RANDOM) % size))
    value=$((RANDOM % 256))
    [ $((i % 10)) -ne 0 ] || value=$((RANDOM % 2 ? 0xFA : 0xFF))
    printf "\\x$(printf %02x "$value")" |
      dd of="$FT_DIR/ZIB1.bad" bs=1 seek="$pos" conv=notrunc status=none
  done
  mv "$FT_DIR/ZIB1.bad" "$FT_DIR/issue/ZIB1.DAT"
}

ft_start_reader
for seed in 11 23 37 41; do
  damage "$seed" 200
  for rec in $(seq 3 16); do
    where=$(ft_record_item "$rec")
    ft_goto $where
    ft_keys Enter
    ft_wait_article "record $rec, seed $seed"
    ft_keys PgDn End Up Home Down
    ft_keys Escape
    ft_wait_menu "after record $rec, seed $seed"
  done
  if [ "$seed" = 11 ]; then
    for item in 1 2 3 4; do
      ft_goto 5 "$item"
      ft_keys Enter
      viewer=$(ft_viewer_pid "$FT_READER")
      sleep 0.2
      ft_keys Space
      ft_wait_gone "$viewer"
      ft_wait_menu "after picture $item, seed $seed"
    done
  fi
  kill -0 "$FT_READER" 2>/dev/null || ft_fail "the reader died with seed $seed"
done
ft_quit_reader
