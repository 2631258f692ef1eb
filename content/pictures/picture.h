// picture.h - the six pictures, as the viewer stores them.
//
// Used by picgen (writes a set as the viewer's arrays at build time), by tools/picpng (writes
// a picture as PNG) and by the tests.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "art.h"

namespace zibpic {

// 320x200 palette indices stored column by column (index x * 200 + y), with 256 palette
// entries of red, green, blue as 6-bit intensities 0..63.
struct Picture {
  std::array<uint8_t, kWidth * kHeight> pixels{};
  std::array<uint8_t, 256 * 3> palette{};
  uint8_t index(int x, int y) const { return pixels[x * kHeight + y]; }
  int colours_used() const;
};

// Picture `number` (1..3) of set 'A' or 'B'. Throws std::invalid_argument for any other.
Picture make_picture(char set, int number);
// Its title, as the reader's menu or the issue names it.
std::string_view picture_title(char set, int number);

// Reduces a true-colour canvas to 256 colours of 6-bit components with dithering
// (libimagequant: its palette search and remapping are better than a hand-written median cut).
Picture quantise(const Canvas& canvas, float dithering = 1.0f);

// The generators, one per picture (title.cpp, farewell.cpp, ...), each drawing in true colour.
Canvas draw_title();           // A1: the opening picture
Canvas draw_farewell();        // A2: the closing picture
Canvas draw_warped_reality();  // A3
Canvas draw_chrome_ant();      // B1
Canvas draw_dog();             // B2: "? ? ? ? ?"
Picture paint_animapaint();    // B3: drawn straight in palette indices, as a paint program does

}  // namespace zibpic
