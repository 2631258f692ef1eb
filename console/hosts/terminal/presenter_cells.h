// presenter_cells.h - how the text presenter compares cells: what a cell looks like on the
// terminal, and whether what it shows already is right. Shared by the presenter's cell pass
// (presenter.cpp) and its scrolling of moved rows (presenter_scroll.cpp).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "video.h"

namespace zib::terminal::cells {

inline void append_number(std::string& out, int n) { out += std::to_string(n); }

// Bytes 0, 32 and 255 all show as a blank: only its background and blink are visible, so a
// blank may be written in any foreground and compares equal to any blank of the same look.
inline bool blank_char(uint32_t cell) {
  const uint32_t c = cell & 0xFF;
  return c == 0 || c == ' ' || c == 255;
}
// Background and blink: what a blank shows.
inline uint32_t face(uint32_t cell) { return (cell >> 12) & 0xF; }

// In shown_: a blank the terminal erased in the current background (BCE), foreground unknown.
inline constexpr uint32_t kAnyForeground = 1u << 16;

inline constexpr uint32_t kUnknownCell = 0xFFFFFFFF;  // TextPresenter::kUnknown

// Under the terminal's own cursor (exact) a blank's foreground shows too: terminals draw the
// cursor cell in inverse.
inline bool looks_same(uint32_t shown, uint16_t cell, bool exact) {
  if (shown == cell) [[likely]]
    return true;
  return !exact && shown != kUnknownCell && blank_char(shown) && blank_char(cell) && face(shown) == face(cell);
}

// Whether cell shows right when written in attribute (the current one, for runs and gaps).
inline bool fits(uint16_t cell, int attribute, bool exact) {
  if (attribute < 0) return false;
  return (cell >> 8) == attribute ||
         (!exact && blank_char(cell) && face(cell) == face(static_cast<uint32_t>(attribute) << 8));
}

// A cell as it looks, for comparing whole rows fast: blanks without foreground or byte, and
// 0xFFFF (no look: a blank 255 becomes a space) for a cell not known.
inline uint16_t look(uint32_t cell) {
  if (cell == kUnknownCell) return 0xFFFF;
  return blank_char(cell) ? static_cast<uint16_t>((cell & 0xF000) | ' ') : static_cast<uint16_t>(cell);
}

// The cells of new_row in want that differ from old_row in seen; counting stops above limit.
inline int row_distance(const std::array<uint16_t, kColumns * kRows>& want, const std::array<uint16_t, kColumns * kRows>& seen,
                 int new_row, int old_row, int limit) {
  int differ = 0;
  for (int x = 0; x < kColumns; x += 16) {
    for (int k = x; k < x + 16; ++k) differ += want[new_row * kColumns + k] != seen[old_row * kColumns + k];
    if (differ > limit) break;
  }
  return differ;
}

}  // namespace zib::terminal::cells
