// vga_font.h - the PC's 8x16 text font, code page 437 order: 256 glyphs of 16 scan lines, one
// byte a line, bit 7 the leftmost dot.
//
// The table is generated at build time by tools/vgafont from the IBM VGA ROM font that Debian's
// fonts-pc package ships (see the README); the generated vga_font.cpp is a plain source file
// any build (native or WebAssembly) compiles.
#pragma once

#include <array>
#include <cstdint>

namespace zib {

extern const std::array<std::array<uint8_t, 16>, 256> kVgaFont;

}  // namespace zib
