// color_mode.cpp - how many colours the terminal has.
//
// Kept apart: term.h defines macros with common names (columns, lines, bell), so it comes
// after every other header.
#include "presenter.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace zib::terminal {

ColorMode detect_color_mode() {
  const char* colorterm = std::getenv("COLORTERM");
  if (colorterm && (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0))
    return ColorMode::truecolor;
  // The terminfo entry says how many colours; without one, assume a modern terminal.
  int err = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &err) != OK) return ColorMode::indexed256;
  const int colors = tigetnum(const_cast<char*>("colors"));
  del_curterm(cur_term);
  if (colors >= 256) return ColorMode::indexed256;
  if (colors >= 16) return ColorMode::ansi16;
  return ColorMode::ansi8;
}

bool detect_bce() {
  const char* term = std::getenv("TERM");
  if (std::getenv("TMUX") && term && (std::strncmp(term, "tmux", 4) == 0 || std::strncmp(term, "screen", 6) == 0))
    return true;
  int err = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &err) != OK) return false;
  const bool bce = tigetflag(const_cast<char*>("bce")) > 0;
  del_curterm(cur_term);
  return bce;
}

}  // namespace zib::terminal
