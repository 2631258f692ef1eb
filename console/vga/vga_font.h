// vga_font.h - the PC's text font, code page 437 order: 256 glyphs of 16 scan lines, one byte a
// line, bit 7 the leftmost dot.
//
// The tables are generated at build time by tools/vgafont from the IBM VGA ROM fonts that
// Debian's fonts-pc package ships (see the README); the generated vga_font.cpp is a plain source
// file any build (native or WebAssembly) compiles.
#pragma once

#include <array>
#include <cstdint>

namespace zib {

// The ROM's 8x16 glyphs, as the 8-dot text modes draw them.
extern const std::array<std::array<uint8_t, 16>, 256> kVgaFont;

// The glyphs the VGA draws in its 9-dot text mode (mode 3's 720x400): the 8x16 glyphs with the
// BIOS's alternate 9x16 shapes in place of 21 of them (0, M, T, V-Z, m, v-x among them). The
// ninth dot column is the hardware's, not the table's.
extern const std::array<std::array<uint8_t, 16>, 256> kVgaFont9;

}  // namespace zib
