// cp437.h - code page 437 glyphs as Unicode, both ways.
//
// Used by the presenter (buffer bytes to what the terminal shows), the DOS screen capture and
// the input decoder (typed characters back to buffer bytes).
#pragma once

#include <cstdint>
#include <string>

namespace zib::terminal {

// The Unicode character that shows buffer byte b. Bytes 1-31 and 127 give their CP437 glyphs
// (never a control); 0 and 255 give a space.
char32_t cp437_to_unicode(uint8_t b);

// The buffer byte that shows u, or -1 when code page 437 has no glyph for it.
int unicode_to_cp437(char32_t u);

// Appends the UTF-8 form of u.
void append_utf8(std::string& out, char32_t u);

}  // namespace zib::terminal
