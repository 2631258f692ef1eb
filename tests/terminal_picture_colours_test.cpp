// The pictures in a 256-colour terminal keep their colours: against the same picture in
// true colour, few cells lose half their chroma (purples and blues turned grey) and few gain
// double (a dark purple sky turned saturated blue). A cell's colour is what it shows as a whole:
// its symbol's share of foreground and background, mixed as light mixes. Matched by libchafa in
// DIN99d, 14.7 % of the coloured cells lost half their chroma and 19.3 % gained double.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "picture.h"
#include "terminal/palette_match.h"
#include "terminal/pictures.h"

namespace zib::terminal {
namespace {

// How much of a cell a block symbol covers with its foreground (U+2580-U+259F), 0 for a space.
double coverage(char32_t u) {
  static constexpr double kBlocks[32] = {4, 1, 2, 3, 4, 5, 6, 7, 8, 7, 6, 5, 4, 3, 2, 1,
                                         4, 2, 4, 6, 1, 1, 2, 2, 2, 6, 4, 6, 6, 2, 4, 6};
  if (u >= 0x2580 && u <= 0x259F) return kBlocks[u - 0x2580] / 8.0;
  return u == ' ' ? 0.0 : 0.5;
}

// The colour each cell of the picture shows: its symbol's mix of foreground and background.
std::vector<uint32_t> cell_colours(const std::string& out) {
  std::vector<uint32_t> cells;
  uint32_t fg = 0, bg = 0;
  size_t i = out.find("\x1b[1;");  // the picture's first row
  while (i < out.size()) {
    if (out[i] == '\x1b' && i + 1 < out.size() && out[i + 1] == '[') {
      size_t j = i + 2;
      std::vector<int> p;
      int v = 0;
      while (j < out.size() && ((out[j] >= '0' && out[j] <= '9') || out[j] == ';' || out[j] == '?')) {
        if (out[j] == ';') p.push_back(v), v = 0;
        else if (out[j] != '?') v = v * 10 + (out[j] - '0');
        ++j;
      }
      p.push_back(v);
      if (j < out.size() && out[j] == 'm') {
        for (size_t k = 0; k < p.size(); ++k) {
          if ((p[k] == 38 || p[k] == 48) && k + 4 < p.size() && p[k + 1] == 2) {
            (p[k] == 38 ? fg : bg) = static_cast<uint32_t>(p[k + 2] << 16 | p[k + 3] << 8 | p[k + 4]);
            k += 4;
          } else if ((p[k] == 38 || p[k] == 48) && k + 2 < p.size() && p[k + 1] == 5) {
            (p[k] == 38 ? fg : bg) = xterm_color_rgb(p[k + 2]);
            k += 2;
          } else if (p[k] == 7) {
            std::swap(fg, bg);
          }
        }
      }
      i = j + 1;
      continue;
    }
    const unsigned char b = static_cast<unsigned char>(out[i]);
    size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    char32_t u = n == 1 ? b : b & (0x3F >> (n - 1));
    for (size_t k = 1; k < n && i + k < out.size(); ++k) u = u << 6 | (out[i + k] & 0x3F);
    i += n;
    const double c = coverage(u);
    // Mixed as light mixes: in linear intensities, back to sRGB.
    const auto linear = [](uint32_t v) {
      const double x = v / 255.0;
      return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
    };
    uint32_t mix = 0;
    for (int shift : {16, 8, 0}) {
      const double m = c * linear(fg >> shift & 255) + (1 - c) * linear(bg >> shift & 255);
      const double srgb = m <= 0.0031308 ? 12.92 * m : 1.055 * std::pow(m, 1 / 2.4) - 0.055;
      mix |= static_cast<uint32_t>(std::lround(std::clamp(srgb, 0.0, 1.0) * 255)) << shift;
    }
    cells.push_back(mix);
  }
  return cells;
}

double chroma(uint32_t rgb) {
  const Lab lab = to_lab(rgb);
  return std::hypot(lab.a, lab.b);
}

TEST(PictureColours, In256ColoursFewCellsLoseOrGainChroma) {
  int cells = 0, lose = 0, gain = 0;
  for (const auto name : zibpic::generator_names()) {
    const zibpic::Picture picture = zibpic::make_generated(name);
    std::array<uint8_t, kFrameWidth * kFrameHeight> frame{};
    for (int y = 0; y < kFrameHeight; ++y)
      for (int x = 0; x < kFrameWidth; ++x) frame[y * kFrameWidth + x] = picture.index(x, y);
    std::array<uint8_t, 256 * 3> dac{};
    std::copy(picture.palette.begin(), picture.palette.end(), dac.begin());
    std::string exact, indexed;
    PicturePresenter(PictureMode::symbols, ColorMode::truecolor).render(frame, dac, 80, 25, 10, 20, exact);
    PicturePresenter(PictureMode::symbols, ColorMode::indexed256).render(frame, dac, 80, 25, 10, 20, indexed);
    const auto want = cell_colours(exact), got = cell_colours(indexed);
    ASSERT_EQ(want.size(), got.size()) << name;
    int n = 0, l = 0, g = 0;
    for (size_t i = 0; i < want.size(); ++i) {
      const double a = chroma(want[i]), b = chroma(got[i]);
      if (std::max(a, b) < 10) continue;  // near grey either way
      ++n;
      l += b < a / 2;
      g += b > a * 2;
    }
    std::printf("%-16s %5d coloured cells: %5.1f %% lose half their chroma, %5.1f %% gain double\n",
                std::string(name).c_str(), n, 100.0 * l / n, 100.0 * g / n);
    cells += n, lose += l, gain += g;
  }
  std::printf("all six         %5d coloured cells: %5.1f %% lose half their chroma, %5.1f %% gain double\n", cells,
              100.0 * lose / cells, 100.0 * gain / cells);
  EXPECT_LE(lose * 10, cells) << "more than 10 % of the cells lose half their chroma";
  EXPECT_LE(gain * 10, cells) << "more than 10 % of the cells gain double their chroma";
}

}  // namespace
}  // namespace zib::terminal
