// Mode 13h through libchafa: placement, 4:3 shape, re-rendering only on change.
#include "terminal/pictures.h"

#include <gtest/gtest.h>

#include <string>

namespace zib::terminal {
namespace {

struct Picture {
  std::array<uint8_t, kFrameWidth * kFrameHeight> frame{};
  std::array<uint8_t, 256 * 3> dac{};
};

size_t count(const std::string& s, const std::string& what) {
  size_t n = 0;
  for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1)) ++n;
  return n;
}

TEST(TerminalPictures, SymbolsFillTheTerminalAtFourToThree) {
  Picture p;
  p.frame.fill(1);
  p.dac[3] = 63;  // colour 1: pure red
  PicturePresenter pictures(PictureMode::symbols, ColorMode::truecolor);
  std::string out;
  pictures.render(p.frame, p.dac, 80, 25, 10, 20, out);
  // 25 rows high, 4:3 on 10x20 cells: 67 columns, centred from column 7.
  EXPECT_NE(out.find("\x1b[1;7H"), std::string::npos);
  EXPECT_NE(out.find("\x1b[25;7H"), std::string::npos);
  EXPECT_EQ(out.find("\x1b[26;"), std::string::npos);
  EXPECT_NE(out.find("255;0;0"), std::string::npos) << "6-bit 63 is 8-bit 255";

  std::string again;
  pictures.render(p.frame, p.dac, 80, 25, 10, 20, again);
  EXPECT_EQ(again, "") << "nothing changed";
  p.dac[3] = 0;
  p.dac[4] = 63;
  pictures.render(p.frame, p.dac, 80, 25, 10, 20, again);
  EXPECT_NE(again.find("0;255;0"), std::string::npos) << "a DAC change draws again";
}

TEST(TerminalPictures, WideTerminalCentresAndTallOneKeepsTheShape) {
  Picture p;
  PicturePresenter pictures(PictureMode::symbols, ColorMode::indexed256);
  std::string out;
  pictures.render(p.frame, p.dac, 200, 50, 10, 20, out);  // 50 rows: 133 columns wide
  EXPECT_NE(out.find("\x1b[1;34H"), std::string::npos);
  out.clear();
  pictures.render(p.frame, p.dac, 80, 60, 10, 20, out);  // 80 columns: 30 rows high
  EXPECT_NE(out.find("\x1b[16;1H"), std::string::npos);
  EXPECT_EQ(count(out, ";1H"), 30u);
  EXPECT_EQ(out.find("38;5;1m"), std::string::npos) << "no theme colours 0-15";
}

}  // namespace
}  // namespace zib::terminal
