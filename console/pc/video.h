// video.h - the display adapter's state: what the screen of the emulated PC shows.
//
// Shared by the machine, the DOS console's ANSI driver (which works on any Video), the BIOS
// and the raster. Hardware state only; the BIOS and conio keep their own state in their units.
#pragma once

#include <array>
#include <cstdint>

namespace zib {

constexpr int kColumns = 80;
constexpr int kRows = 25;
constexpr int kFrameWidth = 320;
constexpr int kFrameHeight = 200;

// The display adapter: what the screen shows.
struct Video {
  int mode = 3;                                   // 3: 80x25 colour text, 0x13: 320x200x256
  std::array<uint16_t, kColumns * kRows> text{};  // segment 0xB800: char low byte, attr high
  std::array<uint8_t, kFrameWidth * kFrameHeight> frame{};  // segment 0xA000, rows of 320
  std::array<uint8_t, 256 * 3> dac{};                       // colour registers, 6-bit R, G, B
  int cursor_x = 1;            // hardware cursor, 1-based screen column
  int cursor_y = 1;            // hardware cursor, 1-based screen row
  bool cursor_visible = true;  // cursor shape other than "no cursor"
};

}  // namespace zib
