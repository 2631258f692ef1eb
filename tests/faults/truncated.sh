#!/usr/bin/env bash
# ZIB1.DAT cut short at offsets across its records, one after the other while the reader runs
# (it opens the file afresh for every record): the records around each cut open and leave, the
# main menu comes back every time, and the reader quits normally at the end.
. "$(dirname "$0")/lib.sh" "$1"

offsets=(0 751 1681 2897 7162 8298 8693 11721 15213 17634 20746 24959 28876 38351 42881 44066)
orig=$FT_DIR/ZIB1.orig
cp "$FT_DIR/issue/ZIB1.DAT" "$orig"
size=$(stat -c %s "$orig")
[ "$size" -gt 44067 ] || ft_fail "ZIB1.DAT is only $size bytes"

# Cuts: an empty file, then in every record just after its first byte and in its middle, and in
# three articles also inside the title, at the title's end and inside the author.
cuts=(0 1)
for r in $(seq 1 16); do
  start=${offsets[r - 1]}
  if [ "$r" -lt 16 ]; then end=${offsets[r]}; else end=$size; fi
  cuts+=($((start + 1)) $(((start + end) / 2)))
  case $r in 3 | 9 | 16) cuts+=($((start + 3)) $((start + 21)) $((start + 30))) ;; esac
done

ft_start_reader
for cut in "${cuts[@]}"; do
  head -c "$cut" "$orig" > "$FT_DIR/ZIB1.cut"
  mv "$FT_DIR/ZIB1.cut" "$FT_DIR/issue/ZIB1.DAT"
  # The record the cut falls in, and the article after it.
  r=1
  while [ "$r" -lt 16 ] && [ "${offsets[r]}" -lt "$cut" ]; do r=$((r + 1)); done
  [ "$r" -ge 3 ] || r=3
  ft_open_article "$r"
  [ "$r" -ge 16 ] || ft_open_article $((r + 1))
  kill -0 "$FT_READER" 2>/dev/null || ft_fail "the reader died at cut $cut"
done
ft_log "${#cuts[@]} cuts survived"
ft_quit_reader
