#!/usr/bin/env bash
# A data file whose screens and articles are full of escape sequences and control bytes (OSC
# titles, mode switches, queries, DCS, 8-bit C1 codes): none of it reaches the real terminal.
# Its title and modes stay as they were, nothing answers on the input, and in the article the
# bytes show as code page 437 glyphs.
. "$(dirname "$0")/lib.sh" "$1"

dat=$FT_DIR/ZIB1.controls
cp "$FT_DIR/issue/ZIB1.DAT" "$dat"

# put OFFSET: writes standard input over the file at OFFSET.
put() { dd of="$dat" bs=1 seek="$1" conv=notrunc status=none; }
# blank FROM TO: spaces over [FROM, TO).
blank() { head -c $(($2 - $1)) /dev/zero | tr '\0' ' ' | put "$1"; }

nasty() {
  printf '\033]2;PWNED\007 osc title\r\n'
  printf '\033]0;PWNED\033\\ osc st\r\n'
  printf '\033[?1049l\033[?25l\033[?1003l\033[?1006l\033[?7l\033[4h\033= modes\r\n'
  printf '\033c\033[2J\033[H\033[3J reset\r\n'
  printf '\033P+q544e\033\\ dcs\r\n'
  printf '\233?1049l\2352;C1\007\220q\234 eight-bit\r\n'
  printf '\302\233\302\235 utf8-c1\r\n'
  printf '\033[6n\033[c\033[>c\033]52;c;cHduZWQ=\007\033]11;?\007 queries\r\n'
  printf '\001\002\007\010\t\013\014\016\032\177 controls\r\n'
}

# Record 3 (menu 1, item 1): title, author and text full of controls.
blank 1682 2897
{ printf '\033]2;PWNED\007\033[?1049l\372'; printf '\033[?1000h\033[4h\233\235x\372'; nasty; printf '\372'; } | put 1682
# Records 1 and 2 (the screens, through the ANSI driver): the same, less what the driver
# legitimately carries out there: video modes, and 6n, whose answer it types into the keyboard
# buffer as ANSI.SYS does (an ESC that would end the main loop).
blank 1 751
{ printf '\033]2;PWNED\007\033P+q\033\\\033]52;c;eA==\007\233\2352;x\007\033[c\033[?1049l'; printf '\372'; } | put 1
blank 752 1681
{ printf '\033]0;PWNED\033\\\033[?1000h\033[?1003h\033[?25h\033[>c\033]11;?\007\2332J'; printf '\372'; } | put 752

ft_start_reader
modes=$(ft_flags)
cp "$dat" "$FT_DIR/issue/ZIB1.DAT"

# expect_glyphs: the article's lines show the bytes as glyphs (ESC as ←, BEL as •, 0x9B as ¢).
expect_glyphs() {
  local screen
  screen=$(ft_screen)
  for want in '←]2;PWNED• osc title' '←\[\?1049l←\[\?25l' '←c←\[2J' '←P\+q544e←\\ dcs' \
              '¢\?1049l¥2;C1•É' '┬¢┬¥ utf8-c1' '←\[6n←\[c←\[>c←\]52;c;cHduZWQ=•'; do
    grep -qE -- "$want" <<<"$screen" || ft_fail "the article does not show /$want/"
  done
}

for round in 1 2; do
  ft_keys Enter
  ft_wait_article "round $round"
  sleep 0.3
  # Had the terminal seen the queries, its answers would have left the article by now.
  ft_scroll_bar || ft_fail "the article viewer closed by itself"
  expect_glyphs
  ft_keys End Home
  sleep 0.2
  [ "$(ft_flags)" = "$modes" ] || ft_fail "in the article the terminal's modes changed: $(ft_flags), were $modes"
  ft_keys Escape
  ft_wait_menu "round $round"
  sleep 0.3
  [ "$(ft_flags)" = "$modes" ] || ft_fail "at the menu the terminal's modes changed: $(ft_flags), were $modes"
done
kill -0 "$FT_READER" || ft_fail "the reader died"
ft_quit_reader
