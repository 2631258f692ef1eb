#!/usr/bin/env bash
# The terminal shrunk to 20x5 and grown back to 80x25 at the menu, in an article and while a
# picture shows: the program keeps running, asks for a larger terminal meanwhile, and the screen
# comes back exactly as it was.
. "$(dirname "$0")/lib.sh" "$1"

# The pane cell by cell as it looks: glyph, colours and attributes, but no foreground for a
# blank, which shows none unless reversed (the presenter leaves any foreground in one).
capture() {
  tm capture-pane -p -e -t t | perl -CS -ne '
    BEGIN { our ($fg, $bg, %at) = ("", ""); }
    chomp;
    my $out = "";
    for my $part (split /(\e\[[0-9;]*m)/) {
      if ($part =~ /^\e\[([0-9;]*)m$/) {
        my @p = split /;/, $1; @p = (0) unless @p;
        while (@p) {
          my $v = shift @p;
          if ($v == 0) { ($fg, $bg, %at) = ("", ""); }
          elsif ($v == 38 || $v == 48) {
            my $c = shift @p; my $n = $c == 5 ? shift @p : join(",", splice(@p, 0, 3));
            if ($v == 38) { $fg = "$c:$n" } else { $bg = "$c:$n" }
          }
          elsif ($v == 39) { $fg = "" } elsif ($v == 49) { $bg = "" }
          elsif (($v >= 30 && $v <= 37) || ($v >= 90 && $v <= 97)) { $fg = $v }
          elsif (($v >= 40 && $v <= 47) || ($v >= 100 && $v <= 107)) { $bg = $v }
          elsif ($v == 22) { delete @at{1, 2} } elsif ($v >= 23 && $v <= 29) { delete $at{$v - 20} }
          else { $at{$v} = 1 }
        }
      } else {
        my $at = join ";", sort keys %at;
        for my $ch (split //, $part) { $out .= $ch eq " " && !$at{7} ? "{$bg|$at} " : "{$fg/$bg|$at}$ch"; }
      }
    }
    print "$out\n";'
}

# Waits for the pane to settle (two equal captures in a row) and prints it.
settled() {
  local a b end=$((SECONDS + FT_TIMEOUT))
  a=$(capture)
  while :; do
    sleep 0.3
    b=$(capture)
    [ "$a" = "$b" ] && { printf '%s' "$a"; return; }
    a=$b
    [ $SECONDS -lt $end ] || ft_fail "the screen never settled"
  done
}

# waits until the pane shows exactly WANT (with colours), or fails with the difference.
expect_capture() {
  local want=$1 what=$2 got end=$((SECONDS + FT_TIMEOUT))
  while :; do
    got=$(capture)
    [ "$got" = "$want" ] && return 0
    if [ $SECONDS -ge $end ]; then
      diff <(echo "$want") <(echo "$got") | head -20 >&2
      ft_fail "$what"
    fi
    sleep 0.1
  done
}

# The text must come back exactly. Colours are compared with a full repaint of the same screen
# (a resize by one column forces one): a blank may be written in any foreground, so a screen
# built step by step and the same screen painted at once differ in the blanks' foregrounds.
round_trip() {
  local text baseline
  settled >/dev/null
  text=$(tm capture-pane -p -t t)
  tm resize-window -t t -x 81 -y 25
  sleep 0.3
  tm resize-window -t t -x 80 -y 25
  baseline=$(settled)
  [ "$(tm capture-pane -p -t t)" = "$text" ] || ft_fail "a repaint changed the screen ($1)"
  tm resize-window -t t -x 20 -y 5
  sleep 0.5
  kill -0 "$FT_READER" 2>/dev/null || ft_fail "the reader died at 20x5 ($1)"
  [ "$(tm display -p -t t '#{pane_width}x#{pane_height}')" = 20x5 ] || ft_fail "no resize"
  # A text screen asks for a larger terminal; a picture is drawn small.
  [ "$1" = picture ] || ft_wait_screen 'Please'
  tm resize-window -t t -x 80 -y 25
  expect_capture "$baseline" "the screen did not come back after 20x5 ($1)"
  ft_log "$1: back after 20x5"
}

ft_start_reader
round_trip menu
ft_keys Down Enter
FT_ITEM=2
ft_wait_article
round_trip article
ft_keys Escape
ft_wait_menu
ft_goto 5 4
ft_keys Enter
viewer=$(ft_viewer_pid "$FT_READER")
round_trip picture
ft_keys Space
ft_wait_gone "$viewer"
ft_wait_menu
round_trip "menu after a picture"
ft_quit_reader
