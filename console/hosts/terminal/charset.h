// charset.h - how buffer bytes are written for the terminal's locale.
//
// Used by the text presenter (every character it writes) and the host at attach. A terminal in
// a UTF-8 locale gets each byte's code page 437 glyph in UTF-8. Any other terminal (LANG=C, a
// Latin-1 xterm) gets 7-bit bytes only, never one of the C1 range: the line-drawing set where
// terminfo's acsc names the character (as ncurses' ACS does), and an ASCII stand-in for what
// it lacks (blocks, shades, arrows, accents).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace zib::terminal {

struct Charset {
  bool utf8 = true;
  std::array<std::string, 256> text;  // what each buffer byte is written as
  std::array<bool, 256> line_set{};   // written with the line-drawing set selected
  std::string enable;                 // enacs: makes the line-drawing set available
  std::string enter, leave;           // smacs and rmacs: selects it and goes back to ASCII
};

// Whether the locale of the environment is UTF-8: the first of LC_ALL, LC_CTYPE and LANG that
// is set and not empty names a UTF-8 code set ("C.UTF-8", "en_GB.utf8"). Nothing set is the
// C locale, ASCII.
bool utf8_locale(const char* lc_all, const char* lc_ctype, const char* lang);

// The UTF-8 glyphs.
std::shared_ptr<const Charset> utf8_charset();
// 7-bit output through a terminal's line-drawing set: acsc as terminfo gives it (pairs of the
// VT100 character and the terminal's own), smacs, rmacs and enacs; empty strings when the
// terminal has none (then ASCII stand-ins throughout).
std::shared_ptr<const Charset> ascii_charset(std::string_view acsc, std::string_view enter,
                                             std::string_view leave, std::string_view enable);
// The one line said at exit when the locale is not UTF-8.
inline constexpr const char* kNotUtf8Note =
    "ZIB: the locale is not UTF-8; in a UTF-8 locale the issue shows as drawn.\r\n";

}  // namespace zib::terminal
