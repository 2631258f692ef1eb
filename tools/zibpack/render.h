// render.h - a screen record as the reader shows it, worked out on the platform's ANSI driver.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "screen.h"

namespace zibpack {

struct Rendered {
  Grid cells{};                    // the screen after the record
  std::vector<int64_t> scrolls;    // offsets in the record of the bytes that scrolled the screen
  std::vector<int64_t> mode_sets;  // offsets of sequences that set a video mode
  std::vector<int64_t> bells;      // offsets of BEL bytes
  int64_t last_change = -1;        // offset of the last byte that changed a cell, -1 for none
};

// Renders bytes as ShowAscii does: onto a screen cleared to grey-on-black blanks with the
// cursor at the top left and the driver's attribute 07, each line feed written as CR LF.
Rendered render_screen(const std::string& bytes);

}  // namespace zibpack
