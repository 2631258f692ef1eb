// screen.h - screen records from an editable source: a grid of characters and a grid of
// colour keys, compiled into a short ANSI byte stream.
//
// Source (.scr, UTF-8): comment lines starting with '#' and blank lines anywhere outside the
// grids; a "palette" section of lines "KEY AA [note]" (a one-character key and the PC text
// attribute in two hex digits, background then foreground: 1F is white on blue, 8E blinking
// yellow on black); a "text" line followed by exactly 25 rows of at most 80 characters, each
// the Unicode look of a code page 437 glyph; a "colours" line followed by 25 rows of palette
// keys, one per cell (a space or a missing cell: 07, grey on black); and "end".
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zibpack {

constexpr int kScreenColumns = 80;
constexpr int kScreenRows = 25;

// Cells as the text buffer holds them: character in the low byte, attribute in the high.
using Grid = std::array<uint16_t, kScreenColumns * kScreenRows>;

inline uint16_t& grid_cell(Grid& grid, int x, int y) {
  return grid[(y - 1) * kScreenColumns + x - 1];
}
inline uint16_t grid_cell(const Grid& grid, int x, int y) {
  return grid[(y - 1) * kScreenColumns + x - 1];
}

// A cell that shows as plain black: a blank character (space, 0 or 255) on background 0.
bool cell_blank(uint16_t cell);
// Two cells that look alike: both blank on the same background, or equal in character and
// attribute.
bool cells_look_alike(uint16_t a, uint16_t b);

// UTF-8 to code points; -1 marks a byte that is not valid UTF-8.
std::vector<int32_t> decode_utf8(const std::string& text);

// Why code point u cannot be a character of the issue, for a message: its number and the
// character itself, and for the typographic quotes, dashes, ellipsis and the like what to
// write instead ("U+201C (“) is not in code page 437; use \"").
std::string not_in_code_page(int32_t u);

// The grid a screen source describes; problems (with line numbers) go to errors.
std::optional<Grid> parse_screen_source(const std::string& source,
                                        std::vector<std::string>& errors);

// ANSI bytes that draw grid on a screen just cleared by the reader: a clear in the driver's
// attribute first (the reader's own clear may be in other colours), then only the cells that
// are not plain black, with the cheapest cursor moves and attribute changes. Line feeds are
// bare: the console writes them as CR LF. A cell at (80, 25) cannot be written without
// scrolling the screen, and is an error.
std::string compile_screen(const Grid& grid, std::vector<std::string>& errors);

// The .scr source of a grid: a palette of the attributes it uses (a space key for grey on
// black), its characters as their Unicode look and its colour keys, each row as long as it
// needs. Nothing, with the reason in why, when the grid has more colours than keys. heading
// becomes the first comment line.
std::optional<std::string> screen_source(const Grid& grid, const std::string& heading,
                                         std::string& why);

}  // namespace zibpack
