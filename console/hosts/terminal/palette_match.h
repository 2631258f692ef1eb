// palette_match.h - true colours to the xterm-256 palette, by how different they look.
//
// Used by the picture presenter in a 256-colour terminal: libchafa draws the picture in true
// colour and each colour it chose goes out as the nearest of palette entries 16-255 (0-15 are
// redefined by user themes) by CIEDE2000, which weighs lightness, chroma and hue as people see
// them. Matched in RGB the pictures' purples and blues turn grey; in chafa's DIN99d a dark
// purple turns saturated blue.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace zib::terminal {

// The xterm-256 index (16-255) nearest to rgb (0xRRGGBB).
int nearest_xterm_color(uint32_t rgb);
// The RGB value of xterm-256 index i (16-255).
uint32_t xterm_color_rgb(int i);

// Copies text, with every SGR true colour (38;2;R;G;B and 48;2;R;G;B) as its nearest
// palette entry (38;5;N, 48;5;N). cache keeps the matches of one picture.
void to_xterm_palette(std::string_view text, std::string& out, std::unordered_map<uint32_t, uint8_t>& cache);

// The same for libchafa's true-colour symbols, a line a row, cell by cell: each cell's pair of
// colours chosen for what the cell shows as a whole (a one-colour cell may become a medium
// shade of two). False when the text holds anything else (out is then to be discarded).
bool to_xterm_palette_cells(std::string_view text, std::string& out);

// CIE L*a*b* (D65) of an sRGB colour, and the CIEDE2000 difference of two.
struct Lab {
  double l, a, b;
};
Lab to_lab(uint32_t rgb);
double ciede2000(const Lab& x, const Lab& y);

}  // namespace zib::terminal
