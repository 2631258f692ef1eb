// color_mode.cpp - how many colours the terminal really has.
//
// Kept apart: term.h defines macros with common names (columns, lines, bell), so it comes
// after every other header.
#include "color_mode.h"

#include <cstdlib>
#include <cstring>

#include <curses.h>
#include <term.h>
#include <unistd.h>

namespace zib::terminal {
namespace {

bool is(const char* s, const char* t) { return s && std::strcmp(s, t) == 0; }
bool starts(const char* s, const char* prefix) { return s && std::strncmp(s, prefix, std::strlen(prefix)) == 0; }
bool has(const char* s) { return s && *s; }

ColorMode at_least(ColorMode a, ColorMode b) { return static_cast<int>(a) >= static_cast<int>(b) ? a : b; }

}  // namespace

const char* color_mode_name(ColorMode mode) {
  switch (mode) {
    case ColorMode::ansi8: return "8";
    case ColorMode::ansi16: return "16";
    case ColorMode::indexed256: return "256";
    case ColorMode::truecolor: return "truecolor";
  }
  return "256";
}

ColorMode choose_color_mode(const ColorEvidence& e) {
  const auto env = [&](const char* name) { return e.env ? e.env(name) : nullptr; };
  const char* forced = env(kColorsVariable);
  if (is(forced, "8")) return ColorMode::ansi8;
  if (is(forced, "16")) return ColorMode::ansi16;
  if (is(forced, "256")) return ColorMode::indexed256;
  if (is(forced, "truecolor") || is(forced, "24bit")) return ColorMode::truecolor;

  const char* colorterm = env("COLORTERM");
  if (is(colorterm, "truecolor") || is(colorterm, "24bit")) return ColorMode::truecolor;

  // What TERM's entry says; without one, a modern terminal.
  ColorMode mode = e.terminfo_colors < 0      ? ColorMode::indexed256
                   : e.terminfo_colors >= 256 ? ColorMode::indexed256
                   : e.terminfo_colors >= 16  ? ColorMode::ansi16
                                              : ColorMode::ansi8;
  if (e.terminfo_colors >= (1 << 24)) mode = ColorMode::truecolor;  // xterm-direct and the like

  // tmux keeps 256 colours whatever its TERM, and maps them to what its own terminal has. The
  // variables of the terminal it runs in are still set, but speak of that terminal, not of tmux;
  // so do they inside GNU screen, which is left to its entry.
  const char* term = env("TERM");
  if (has(env("TMUX"))) return at_least(mode, ColorMode::indexed256);
  if (has(env("STY")) || starts(term, "screen") || starts(term, "tmux")) return mode;

  if (e.palette_answered) mode = at_least(mode, ColorMode::indexed256);
  // Terminals that say who they are: xterm, mlterm and the VTE terminals (GNOME Terminal,
  // xfce4-terminal, Tilix) all have 256 colours whatever TERM says; VTE has 24-bit colour since
  // 0.36 (VTE_VERSION 3600).
  if (has(env("XTERM_VERSION")) || has(env("MLTERM")) || has(env("VTE_VERSION")))
    mode = at_least(mode, ColorMode::indexed256);
  if (const char* vte = env("VTE_VERSION"); has(vte) && std::atoi(vte) >= 3600) mode = ColorMode::truecolor;
  return mode;
}

bool take_palette_answer(std::string& bytes) {
  const size_t start = bytes.find("\x1b]4;255;");
  if (start == std::string::npos) return false;
  size_t end = bytes.find_first_of("\a\x1b", start + 1);
  if (end == std::string::npos) {
    end = bytes.size();
  } else {
    end += bytes[end] == '\a' ? 1 : (end + 1 < bytes.size() && bytes[end + 1] == '\\' ? 2 : 1);
  }
  bytes.erase(start, end - start);
  return true;
}

ColorMode detect_color_mode(bool palette_answered) {
  ColorEvidence e;
  e.env = [](const char* name) -> const char* { return std::getenv(name); };
  e.palette_answered = palette_answered;
  int err = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &err) == OK) {
    e.terminfo_colors = tigetnum(const_cast<char*>("colors"));
    del_curterm(cur_term);
  }
  return choose_color_mode(e);
}

namespace {

// A terminfo string without its padding ("$<5>"), or "" when the capability is missing.
std::string capability(const char* name) {
  const char* s = tigetstr(const_cast<char*>(name));
  if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return "";
  std::string out;
  for (const char* p = s; *p; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* end = std::strchr(p, '>');
      if (end) {
        p = end;
        continue;
      }
    }
    out += *p;
  }
  return out;
}

}  // namespace

std::shared_ptr<const Charset> detect_charset() {
  if (utf8_locale(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"))) return utf8_charset();
  int err = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &err) != OK) return ascii_charset("", "", "", "");
  auto charset = ascii_charset(capability("acsc"), capability("smacs"), capability("rmacs"), capability("enacs"));
  del_curterm(cur_term);
  return charset;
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
