// conio on the headless host: cprintf's wrap, scroll and control characters inside windows,
// window and gotoxy validation, textmode's attribute, colours, clrscr and the cursor shape.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conio.h"
#include "headless/headless.h"

namespace {

// Fills the screen with row letters ('A' row 1 ... 'Y' row 25) in attribute 07h.
std::vector<uint16_t> lettered_screen() {
  std::vector<uint16_t> cells(2000);
  for (int y = 0; y < 25; ++y)
    for (int x = 0; x < 80; ++x) cells[y * 80 + x] = static_cast<uint16_t>(0x0700 | ('A' + y));
  return cells;
}

std::string text_at(const zib::Headless& pc, int x, int y, int n) {
  return pc.row_text(y).substr(x - 1, n);
}

struct CprintfCase {
  const char* name;
  int left, top, right, bottom;  // window
  int x, y;                      // gotoxy, relative
  std::string output;
  // Expected afterwards: screen texts at positions, cursor (screen), bells.
  std::vector<std::tuple<int, int, std::string>> texts;
  int cursor_x, cursor_y;
  int bells;
};

TEST(Cprintf, WrapsScrollsAndControlsInsideTheWindow) {
  const CprintfCase cases[] = {
      {"plain text at the cursor", 1, 1, 80, 25, 5, 3, "abc", {{5, 3, "abc"}}, 8, 3, 0},
      {"wrap to the window's left column",
       11,
       5,
       15,
       8,
       4,
       1,
       "abcdef",
       {{14, 5, "ab"}, {11, 6, "cdef"}, {16, 5, "E"}, {10, 6, "F"}},
       15,
       6,
       0},
      {"the bottom-right cell scrolls the window",
       11,
       5,
       15,
       8,
       5,
       4,
       "Z",
       // rows 6..8 moved up to 5..7 inside the window only, row 8 blank
       {{11, 5, "FFFFF"},
        {11, 7, "HHHHZ"},
        {10, 7, "G"},
        {11, 8, "     "},
        {15, 7, "Z"},
        {16, 5, "E"}},
       11,
       8,
       0},
      {"LF goes down in the same column",
       11,
       5,
       15,
       8,
       3,
       1,
       "a\nb",
       {{13, 5, "a"}, {14, 6, "b"}},
       15,
       6,
       0},
      {"CR goes to the window's left column",
       11,
       5,
       15,
       8,
       3,
       2,
       "ab\rc",
       {{11, 6, "cFab"}},
       12,
       6,
       0},
      {"BS moves left, not past the left column",
       11,
       5,
       15,
       8,
       2,
       1,
       "\b\b\bx",
       {{11, 5, "xE"}},
       12,
       5,
       0},
      {"BEL beeps and does not move", 1, 1, 80, 25, 1, 1, "a\ab", {{1, 1, "ab"}}, 3, 1, 1},
      {"LF on the bottom row scrolls",
       1,
       20,
       80,
       25,
       1,
       6,
       "\n",
       {{1, 24, "YYY"}, {1, 25, "   "}, {1, 19, "SSS"}},
       1,
       25,
       0},
      {"formats %s %c %3d", 1, 1, 80, 25, 1, 1, "", {}, 0, 0, 0},
  };
  for (const CprintfCase& c : cases) {
    SCOPED_TRACE(c.name);
    zib::HeadlessOptions options;
    options.dos_screen = lettered_screen();
    zib::Headless pc(options);
    window(c.left, c.top, c.right, c.bottom);
    gotoxy(c.x, c.y);
    if (c.output.empty()) {  // the format case
      EXPECT_EQ(cprintf("%s|%c|%3d|%3d", "ab", 'Q', 7, 1234), 13);
      EXPECT_EQ(text_at(pc, 1, 1, 13), "ab|Q|  7|1234");
      continue;
    }
    cprintf("%s", c.output.c_str());
    for (const auto& [x, y, text] : c.texts)
      EXPECT_EQ(text_at(pc, x, y, text.size()), text) << x << "," << y;
    EXPECT_EQ(pc.cursor_x(), c.cursor_x);
    EXPECT_EQ(pc.cursor_y(), c.cursor_y);
    EXPECT_EQ(pc.bells(), c.bells);
  }
}

TEST(Cprintf, WritesInTheCurrentAttributeAndScrollsInIt) {
  zib::Headless pc;
  textmode(C80);
  window(1, 24, 80, 25);
  textcolor(YELLOW + BLINK);
  textbackground(BLUE);
  gotoxy(80, 2);
  putch('x');  // bottom-right cell of the screen: the window scrolls in the attribute
  EXPECT_EQ(pc.cell(80, 24), 0x9E00 | 'x');
  EXPECT_EQ(pc.cell(1, 25), 0x9E20);
  EXPECT_EQ(pc.cell(1, 23), 0x0720);  // outside the window: untouched
  EXPECT_EQ(wherex(), 1);
  EXPECT_EQ(wherey(), 2);
}

TEST(Window, InvalidCoordinatesAreIgnored) {
  const int bad[][4] = {{0, 1, 80, 25}, {1, 0, 80, 25}, {1, 1, 81, 25},  {1, 1, 80, 26},
                        {10, 1, 9, 25}, {1, 10, 80, 9}, {-5, -5, -1, -1}};
  for (const auto& w : bad) {
    SCOPED_TRACE(std::to_string(w[0]) + "," + std::to_string(w[1]) + "," + std::to_string(w[2]) +
                 "," + std::to_string(w[3]));
    zib::Headless pc;
    window(5, 5, 10, 10);
    gotoxy(2, 2);
    window(w[0], w[1], w[2], w[3]);
    EXPECT_EQ(pc.cursor_x(), 6);  // neither the window nor the cursor changed
    EXPECT_EQ(pc.cursor_y(), 6);
    gotoxy(6, 6);
    EXPECT_EQ(pc.cursor_x(), 10);
  }
  zib::Headless pc;
  window(80, 25, 80, 25);  // a one-cell window is valid
  EXPECT_EQ(pc.cursor_x(), 80);
  EXPECT_EQ(pc.cursor_y(), 25);
}

TEST(Gotoxy, IsRelativeToTheWindowAndIgnoredOutside) {
  zib::Headless pc;
  window(11, 6, 20, 10);
  gotoxy(3, 2);
  EXPECT_EQ(pc.cursor_x(), 13);
  EXPECT_EQ(pc.cursor_y(), 7);
  EXPECT_EQ(wherex(), 3);
  EXPECT_EQ(wherey(), 2);
  const int outside[][2] = {{0, 1}, {1, 0}, {11, 1}, {1, 6}, {-1, -1}, {100, 100}};
  for (const auto& p : outside) {
    gotoxy(p[0], p[1]);
    EXPECT_EQ(wherex(), 3) << p[0] << "," << p[1];
    EXPECT_EQ(wherey(), 2) << p[0] << "," << p[1];
  }
  gotoxy(10, 5);
  EXPECT_EQ(pc.cursor_x(), 20);
  EXPECT_EQ(pc.cursor_y(), 10);
}

TEST(Textmode, TakesTheStartAttributeWithoutBlinkAndResetsTheWindow) {
  zib::HeadlessOptions options;
  options.dos_screen.assign(2000, 0x0720);
  options.dos_screen[2 * 80 + 4] = 0x9E41;  // (5, 3): blinking yellow on blue
  options.cursor_x = 5;
  options.cursor_y = 3;
  zib::Headless pc(options);
  window(10, 10, 20, 20);
  textcolor(RED);
  textmode(C80);
  EXPECT_EQ(pc.cell(5, 3), 0x0720);  // cleared in 07h
  EXPECT_EQ(pc.cursor_x(), 1);
  EXPECT_EQ(pc.cursor_y(), 1);
  cprintf("x");
  EXPECT_EQ(pc.cell(1, 1), 0x1E00 | 'x');  // blink cleared
  gotoxy(80, 25);                          // the window is the whole screen again
  EXPECT_EQ(pc.cursor_x(), 80);
  EXPECT_EQ(pc.cursor_y(), 25);
}

TEST(Colours, TextcolorKeepsBackgroundTextbackgroundKeepsForegroundAndBlink) {
  zib::Headless pc;
  textmode(C80);
  textbackground(MAGENTA);
  textcolor(140);     // blinking light red
  textbackground(9);  // only bits 0-2: blue
  cprintf("a");
  EXPECT_EQ(pc.attribute(1, 1), 0x9C);
  textcolor(WHITE);
  cprintf("b");
  EXPECT_EQ(pc.attribute(2, 1), 0x1F);
}

TEST(Clrscr, FillsOnlyTheWindowInTheAttribute) {
  zib::HeadlessOptions options;
  options.dos_screen = lettered_screen();
  zib::Headless pc(options);
  window(3, 2, 5, 3);
  textbackground(RED);
  textcolor(WHITE);
  gotoxy(2, 2);
  clrscr();
  EXPECT_EQ(pc.row_text(2).substr(0, 6), "BB   B");
  EXPECT_EQ(pc.cell(3, 3), 0x4F20);
  EXPECT_EQ(pc.cell(6, 3), 0x0700 | 'C');
  EXPECT_EQ(pc.cell(3, 4), 0x0700 | 'D');
  EXPECT_EQ(pc.cursor_x(), 3);
  EXPECT_EQ(pc.cursor_y(), 2);
}

TEST(Cursor, ShapeZeroHidesOthersShow) {
  zib::Headless pc;
  EXPECT_TRUE(pc.cursor_visible());
  _setcursortype(_NOCURSOR);
  EXPECT_FALSE(pc.cursor_visible());
  textmode(C80);  // keeps the shape: no cursor from here on
  EXPECT_FALSE(pc.cursor_visible());
  _setcursortype(_NORMALCURSOR);
  EXPECT_TRUE(pc.cursor_visible());
  _setcursortype(_SOLIDCURSOR);
  EXPECT_TRUE(pc.cursor_visible());
}

}  // namespace
