// Mode 13h through libchafa: placement, 4:3 shape, re-rendering only on change.
#include "terminal/pictures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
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
  pictures.render(p.frame, p.dac, 200, 50, 10, 20, out);  // capped at 40 rows: 107 columns
  EXPECT_NE(out.find("\x1b[6;47H"), std::string::npos);
  out.clear();
  pictures.render(p.frame, p.dac, 80, 60, 10, 20, out);  // 80 columns: 30 rows high
  EXPECT_NE(out.find("\x1b[16;1H"), std::string::npos);
  EXPECT_EQ(count(out, ";1H\x1b["), 30u) << "30 picture rows";
  EXPECT_EQ(out.find("38;5;1m"), std::string::npos) << "no theme colours 0-15";
}

// A large terminal gets the picture at most 1280x800 of its pixels, 4:3 and centred: 300x100
// cells of 10x20 would otherwise make a 2660x2000 canvas. 1280x800 holds 4:3 at 40 rows of 20
// pixels and 107 columns of 10; sixel keeps off the last row.
TEST(TerminalPictures, LargeTerminalCapsThePictureAndCentresIt) {
  Picture p;
  const struct {
    PictureMode mode;
    int columns, rows, cell_width, cell_height;
    const char* first_row;  // where the picture's first row starts
    int picture_rows;
  } cases[] = {
      {PictureMode::symbols, 300, 100, 10, 20, "\x1b[31;97H", 40},
      {PictureMode::sixel, 300, 100, 10, 20, "\x1b[30;97H", 0},
      {PictureMode::symbols, 300, 100, 8, 16, "\x1b[26;84H", 50},  // 133x50 cells: 1064x800
      {PictureMode::symbols, 100, 30, 10, 20, "\x1b[1;11H", 30},   // under the cap: fills it
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first_row + 2);
    PicturePresenter pictures(c.mode, ColorMode::indexed256);
    std::string out;
    pictures.render(p.frame, p.dac, c.columns, c.rows, c.cell_width, c.cell_height, out);
    EXPECT_NE(out.find(c.first_row), std::string::npos);
    if (c.picture_rows) {
      const std::string column = c.first_row + std::string(c.first_row).find(';');
      EXPECT_EQ(count(out, column), static_cast<size_t>(c.picture_rows)) << "rows of the picture";
    }
  }
}

// The screen around the picture is the PC's black, never the terminal's own background: the
// erase goes out in black, and the cells beside and below the picture are written black as well.
TEST(TerminalPictures, BlackAroundThePicture) {
  Picture p;
  p.frame.fill(1);
  p.dac[3] = 63;
  const struct {
    ColorMode colors;
    const char* black;
  } cases[] = {{ColorMode::truecolor, "\x1b[0;48;2;0;0;0m"},
               {ColorMode::indexed256, "\x1b[0;48;5;16m"},
               {ColorMode::ansi8, "\x1b[0;40m"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.black + 2);
    PicturePresenter pictures(PictureMode::symbols, c.colors);
    std::string out;
    pictures.render(p.frame, p.dac, 80, 25, 10, 20, out);
    const size_t erase = out.find("\x1b[2J");
    ASSERT_NE(erase, std::string::npos);
    EXPECT_EQ(out.rfind(c.black, erase), erase - std::strlen(c.black)) << "erased in black";
    // 67 columns from column 7: six blank columns on the left, seven on the right.
    EXPECT_NE(out.find("\x1b[1;1H      \x1b["), std::string::npos);
    EXPECT_NE(out.find("\x1b[25;74H       \x1b["), std::string::npos);
    EXPECT_LT(out.find("\x1b[25;74H"), out.find("\x1b[1;7H")) << "margins before the picture";
  }
  // Graphics keep off the last row: it is blank in black across the whole width.
  PicturePresenter sixel(PictureMode::sixel, ColorMode::indexed256);
  std::string out;
  sixel.render(p.frame, p.dac, 80, 25, 10, 20, out);
  EXPECT_NE(out.find("\x1b[25;1H" + std::string(80, ' ')), std::string::npos);
}

// A dark purple in a 256-colour terminal stays purple: matched in RGB it comes out as one of
// the palette's greys.
TEST(TerminalPictures, IndexedColoursKeepTheirHue) {
  Picture p;
  p.dac[0] = 16;  // 8-bit 64, 48, 113
  p.dac[1] = 12;
  p.dac[2] = 28;
  PicturePresenter pictures(PictureMode::symbols, ColorMode::indexed256);
  std::string out;
  pictures.render(p.frame, p.dac, 80, 25, 10, 20, out);
  const size_t picture = out.find("\x1b[1;7H");
  ASSERT_NE(picture, std::string::npos);
  int colours = 0;
  for (size_t at = out.find(";5;", picture); at != std::string::npos; at = out.find(";5;", at + 1)) {
    const int index = std::atoi(out.c_str() + at + 3);
    ++colours;
    EXPECT_LT(index, 232) << "a grey of the ramp";
    if (index >= 16 && index < 232) {
      const int r = (index - 16) / 36, g = (index - 16) / 6 % 6, b = (index - 16) % 6;
      EXPECT_FALSE(r == g && g == b) << "a grey of the cube: " << index;
      EXPECT_GT(b, g) << index;
    }
  }
  EXPECT_GT(colours, 0);
}

}  // namespace
}  // namespace zib::terminal
