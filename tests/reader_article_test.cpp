// The article viewer: opening, the line, page and end steps, the percent rule, the thumb, the
// mouse on the arrows, the track and the thumb, and leaving; on articles of 1 to 300 lines.
#include <gtest/gtest.h>
#include <string.h>

#include "conio.h"
#include "reader_support.h"
#include "zibmouse.h"

using namespace reader_test;

namespace {

const int kItemTop[6] = {8, 7, 10, 9, 8, 7};  // y1 of each menu's box
constexpr int kUp = -72, kDown = -80, kPgUp = -73, kPgDn = -81, kHome = -71, kEnd = -79;

struct ArticleViewer : testing::Test {
  void SetUp() override { reset_globals(); }

  // Opens an article of `lines` numbered lines (record 16: menu 4, item 3) and runs the viewer
  // until it leaves (true) or its script is used up (false).
  void open(zib::Headless&, int lines, const std::string& title = "The Title",
            const std::string& author = "An Author") {
    DataFile data = standard_data();
    data.article(16, title, author, numbered_lines(lines));
    cwd.write("ZIB1.DAT", data.bytes());
    textmode(C80);
    Mouse = InitMouse();
    currentmenu = 4;
    currentselect = 3;
  }
  bool run() {
    try {
      ShowArticle();
      return true;
    } catch (const zib::ScriptExhausted&) {
      return false;
    }
  }
  // The thumb drag reads the mouse alone, and the headless clock runs only on polls and delays;
  // here each mouse read counts as a poll, so the scripted pointer moves on during a drag.
  static void mouse_reads_poll(zib::Headless& pc) {
    pc.on_interrupt([](int number, const REGPACK& r) {
      if (number == 0x33 && r.r_ax == 3) kbhit();
    });
  }
  static void keys(zib::Headless& pc, const std::vector<int>& script) {
    for (int k : script) {
      if (k < 0)
        pc.extended(-k, 5);
      else
        pc.key(k, 0, 5);
    }
  }
  static int thumb_row(const zib::Headless& pc) {
    int row = 0, thumbs = 0;
    for (int y = 6; y <= 22; ++y) {
      EXPECT_EQ(pc.attribute(79, y), 0x0B);
      if (pc.character(79, y) == 219)
        row = y, ++thumbs;
      else
        EXPECT_EQ(pc.character(79, y), 176);
    }
    EXPECT_EQ(thumbs, 1);
    return row;
  }
  static int percent_shown(const zib::Headless& pc) {
    EXPECT_EQ(pc.attribute(76, 3), 0x0F);
    return std::stoi(text_at(pc, 76, 3, 3));
  }
  TempCwd cwd;
};

struct StepCase {
  int lines;
  std::vector<int> keys;
  int currentline, percent, thumb;
};

TEST_F(ArticleViewer, KeyStepsPercentAndThumb) {
  const StepCase cases[] = {
      {1, {}, 1, 100, 22},
      {17, {}, 17, 100, 22},
      {17, {kDown, kPgDn, kEnd, kHome, kUp, kPgUp}, 17, 100, 22},
      {18, {}, 17, 0, 6},
      {18, {kDown}, 18, 100, 22},
      {18, {kDown, kUp}, 17, 0, 6},
      {18, {kDown, kDown, kPgDn}, 18, 100, 22},
      {100, {kDown}, 18, 18, 8},
      {100, {kEnd}, 100, 100, 22},
      {100, {kEnd, kHome}, 17, 0, 6},
      {100, {kPgDn}, 33, 33, 11},
      {100, {kPgDn, kPgUp}, 17, 0, 6},
      {100, {kPgDn, kDown, kPgUp, kPgUp}, 17, 0, 6},
      {100, {kEnd, kPgUp, kUp}, 83, 83, 19},
      {300, {kEnd, kPgUp, kDown, kDown, kDown, kDown, kDown, kDown}, 290, 96, 21},
      {300, {kEnd, kPgUp, kDown, kDown, kDown, kDown, kDown, kDown, kPgDn}, 300, 100, 22},
      {300, {'H', 'P', 'Q', 'I'}, 17, 0, 6},  // plain letters, not extended keys
  };
  for (const StepCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.lines) + " lines, " + std::to_string(c.keys.size()) + " keys");
    zib::Headless pc;
    reset_globals();
    open(pc, c.lines);
    keys(pc, c.keys);
    EXPECT_FALSE(run());
    EXPECT_EQ(lastline, c.lines);
    EXPECT_EQ(currentline, c.currentline);
    EXPECT_EQ(percent, c.percent);
    EXPECT_EQ(percent_shown(pc), c.percent);
    EXPECT_EQ(thumb_row(pc), c.thumb);
    int first = std::max(1, c.currentline - 16);
    EXPECT_EQ(text_at(pc, 4, 6, 8), ("line " + std::to_string(first) + "   ").substr(0, 8));
    if (c.lines >= 17) {
      EXPECT_EQ(text_at(pc, 4, 22, 8),
                ("line " + std::to_string(c.currentline) + "   ").substr(0, 8));
    }
  }
}

TEST_F(ArticleViewer, ShortArticleShowsItsLinesOverTheFrameAndNeverMoves) {
  zib::Headless pc;
  open(pc, 5);
  keys(pc, {kUp});
  std::vector<uint16_t> opened;
  bool first = true;
  pc.on_tick([&] {
    if (!first) return;
    first = false;
    for (int y = 1; y <= 25; ++y)
      for (int x = 1; x <= 80; ++x) opened.push_back(pc.cell(x, y));
  });
  keys(pc, {kDown, kPgDn, kEnd, kHome, kPgUp, kUp});
  EXPECT_FALSE(run());
  EXPECT_EQ(currentline, 17);  // the last Up set it to 17 again
  for (int y = 1; y <= 25; ++y)
    for (int x = 1; x <= 80; ++x)
      ASSERT_EQ(pc.cell(x, y), opened[(y - 1) * 80 + x - 1]) << x << "," << y;
  for (int y = 6; y <= 10; ++y) EXPECT_EQ(pc.attribute(4, y), 0x09);
  EXPECT_EQ(text_at(pc, 4, 10, 6), "line 5");
  EXPECT_NE(pc.attribute(4, 11), 0x09);  // the frame below stays
  EXPECT_EQ(percent_shown(pc), 100);
}

TEST_F(ArticleViewer, UpInAShortArticleSetsSeventeenWithoutRedrawing) {
  zib::Headless pc;
  open(pc, 5);
  keys(pc, {kUp});
  EXPECT_FALSE(run());
  EXPECT_EQ(currentline, 17);
  EXPECT_EQ(percent_shown(pc), 100);
  EXPECT_EQ(thumb_row(pc), 22);
}

TEST_F(ArticleViewer, TitleAndAuthorCellsAndColours) {
  zib::Headless pc;
  open(pc, 3, "Big dog 2", "zed Q");
  EXPECT_FALSE(run());
  EXPECT_EQ(text_at(pc, 53, 3, 20), "Big dog 2           ");
  EXPECT_EQ(text_at(pc, 15, 3, 20), "zed Q               ");
  const char* title = "Big dog 2";
  for (int i = 0; i < 20; ++i) {
    char c = i < 9 ? title[i] : ' ';
    EXPECT_EQ(pc.attribute(53 + i, 3), c >= 'a' && c <= 'z' ? 0x05 : 0x0D) << i;
  }
  EXPECT_EQ(pc.attribute(15, 3), 0x05);
  EXPECT_EQ(pc.attribute(19, 3), 0x0D);
}

TEST_F(ArticleViewer, ControlBytesInTheTitleActOnTheConsoleAndLeaveTheFrame) {
  zib::Headless pc;
  DataFile data = standard_data();
  data.record(2, "\r\n\r\n" + std::string(80, '~'));  // the frame's row 3 full of '~'
  data.article(16,
               std::string("A\x07"
                           "B\x08"
                           "C\x0A"
                           "D\x0D"
                           "E",
                           9),
               "x", "text\r\n");
  cwd.write("ZIB1.DAT", data.bytes());
  textmode(C80);
  currentmenu = 4;
  currentselect = 3;
  EXPECT_FALSE(run());
  EXPECT_EQ(text_at(pc, 53, 3, 10), "A~B~C~D~E ");
  EXPECT_EQ(pc.bells(), 1);
}

TEST_F(ArticleViewer, TextCellsHoldEveryByteAsACharacter) {
  zib::Headless pc;
  DataFile data = standard_data();
  data.article(16, "t", "a", std::string("\x01\x1B[31m\t\x07", 8) + std::string(70, 'x') + "\r\n");
  cwd.write("ZIB1.DAT", data.bytes());
  textmode(C80);
  currentmenu = 4;
  currentselect = 3;
  EXPECT_FALSE(run());
  EXPECT_EQ(pc.cell(4, 6), 0x0901);
  EXPECT_EQ(pc.cell(5, 6), 0x091B);
  EXPECT_EQ(pc.cell(9, 6), 0x096D);
  EXPECT_EQ(pc.cell(10, 6), 0x0909);
  EXPECT_EQ(pc.cell(11, 6), 0x0907);
  EXPECT_EQ(pc.cell(75, 6), 0x0978);  // the 72nd character, column 75
  EXPECT_EQ(pc.bells(), 0);
  EXPECT_EQ(lastline, 2);  // 72 characters wrap once, and the line end
}

TEST_F(ArticleViewer, MissingDataFileOpensAnEmptyOneLineArticle) {
  zib::Headless pc;
  textmode(C80);
  currentmenu = 1;
  currentselect = 2;
  keys(pc, {kDown, kEnd});
  EXPECT_FALSE(run());
  EXPECT_EQ(article, 4);
  EXPECT_EQ(lastline, 1);
  EXPECT_EQ(currentline, 1);
  EXPECT_EQ(percent, 100);
  EXPECT_TRUE(screen_has(pc, "ERROR: ZIB1.DAT data file not found!"));
  EXPECT_EQ(text_at(pc, 4, 6, 72), std::string(72, ' '));
}

TEST_F(ArticleViewer, ThereAndBackAgain) {
  struct Case {
    int menu, select, record;
  } cases[] = {{1, 1, 3}, {1, 4, 6}, {2, 1, 7}, {2, 5, 11}, {3, 2, 13}, {4, 1, 14}, {4, 3, 16}};
  for (const Case& c : cases) {
    zib::Headless pc;
    reset_globals();
    cwd.write("ZIB1.DAT", standard_data().bytes());
    textmode(C80);
    currentmenu = c.menu;
    currentselect = c.select;
    int frame_seen = 0;
    pc.on_tick([&] {
      if (text_at(pc, 1, 1, 13) == "ARTICLE FRAME" && frame_seen == 0)
        frame_seen = article;  // the record of the article being shown
    });
    keys(pc, {27});
    EXPECT_TRUE(run());
    EXPECT_EQ(frame_seen, c.record) << c.menu << "/" << c.select;
    EXPECT_EQ(article, 1);
    EXPECT_EQ(text_at(pc, 1, 1, 11), "MAIN SCREEN");
    EXPECT_EQ(currentmenu, c.menu);
    EXPECT_EQ(currentselect, c.select);
    EXPECT_EQ(pc.attribute(40, 2 * c.select + kItemTop[c.menu - 1]), 0x7B);
  }
}

TEST_F(ArticleViewer, LeavingKeys) {
  struct Case {
    std::vector<int> keys;
    bool leaves;
  } cases[] = {{{27}, true},  {{13}, true},   {{32}, true},  {{-32}, true} /* Alt+D */,
               {{-13}, true}, {{'q'}, false}, {{-16}, false} /* Alt+Q */};
  for (const Case& c : cases) {
    zib::Headless pc;
    reset_globals();
    open(pc, 40);
    keys(pc, c.keys);
    EXPECT_EQ(run(), c.leaves) << c.keys[0];
  }
}

// The pointer on column 79: arrows on rows 5 and 23, the track and thumb between.
TEST_F(ArticleViewer, HeldArrowRepeatsOneLineAPass) {
  zib::Headless pc;
  open(pc, 100);
  pc.mouse(79, 23, 1, 5);
  pc.mouse(79, 23, 0, 10);
  EXPECT_FALSE(run());
  EXPECT_GT(currentline, 19);  // more than one line for one press
  EXPECT_LE(currentline, 30);
  int down = currentline;
  EXPECT_EQ(percent, down);
}

TEST_F(ArticleViewer, UpArrowCellScrollsBack) {
  zib::Headless pc;
  open(pc, 100);
  keys(pc, {kEnd});
  pc.mouse(79, 5, 1, 5);
  pc.mouse(79, 5, 0, 3);
  EXPECT_FALSE(run());
  EXPECT_LT(currentline, 100);
  EXPECT_GT(currentline, 90);
}

TEST_F(ArticleViewer, ClicksOffTheBarDoNothing) {
  struct Case {
    int column, row;
    unsigned buttons;
  } cases[] = {{79, 4, 1}, {79, 24, 1}, {78, 23, 1}, {80, 23, 1}, {40, 12, 1}};
  for (const Case& c : cases) {
    zib::Headless pc;
    reset_globals();
    open(pc, 100);
    pc.mouse(c.column, c.row, c.buttons, 5);
    pc.mouse(c.column, c.row, 0, 20);
    EXPECT_FALSE(run());
    EXPECT_EQ(currentline, 17) << c.column << "," << c.row;
  }
}

TEST_F(ArticleViewer, BothButtonsActAsLeftRightAloneLeaves) {
  {
    zib::Headless pc;
    open(pc, 100);
    pc.mouse(79, 23, 3, 5);
    pc.mouse(79, 23, 0, 2);
    EXPECT_FALSE(run());
    EXPECT_GT(currentline, 17);
  }
  {
    zib::Headless pc;
    reset_globals();
    open(pc, 100);
    pc.mouse(79, 23, 2, 5);
    EXPECT_TRUE(run());
    EXPECT_EQ(currentline, 17);
  }
}

TEST_F(ArticleViewer, TrackPagesWithAPauseEach) {
  zib::Headless pc;
  open(pc, 300);
  pc.mouse(79, 20, 1, 5);    // below the thumb on row 6
  pc.mouse(79, 20, 0, 250);  // three page steps: at 0, 100 and 200 ms
  EXPECT_FALSE(run());
  EXPECT_EQ(currentline, 17 + 3 * 16);
}

TEST_F(ArticleViewer, TrackAboveTheThumbPagesUp) {
  zib::Headless pc;
  open(pc, 300);
  keys(pc, {kEnd});
  pc.mouse(79, 10, 1, 5);
  pc.mouse(79, 10, 0, 50);  // one page step
  EXPECT_FALSE(run());
  EXPECT_EQ(currentline, 300 - 16);
}

struct DragCase {
  int row, percent, thumb;
};
// Percent and thumb for each pointer row, as the drag works them out; a percent whose line
// falls at or below 17 reads 0 at the top.
const DragCase kDrag[] = {{6, 0, 6},    {7, 6, 6},    {8, 13, 8},   {9, 19, 9},   {10, 25, 10},
                          {11, 31, 10}, {12, 38, 12}, {13, 44, 13}, {14, 50, 14}, {15, 56, 14},
                          {16, 63, 16}, {17, 69, 17}, {18, 75, 18}, {19, 81, 18}, {20, 88, 20},
                          {21, 94, 21}, {22, 100, 22}};

TEST_F(ArticleViewer, DragTheThumbRowByRow) {
  for (int lines : {18, 100, 300}) {
    for (const DragCase& d : kDrag) {
      SCOPED_TRACE(std::to_string(lines) + " lines, row " + std::to_string(d.row));
      zib::Headless pc;
      reset_globals();
      open(pc, lines);
      mouse_reads_poll(pc);
      pc.mouse(79, 6, 1, 5);  // press on the thumb
      pc.mouse(79, d.row, 1, 5);
      pc.mouse(79, d.row, 0, 5);
      EXPECT_FALSE(run());
      int line = std::min(lines, std::max(17, d.percent * lines / 100));
      int shown = lines > 17 && line == 17 ? 0 : d.percent;
      EXPECT_EQ(currentline, line);
      EXPECT_EQ(percent, shown);
      EXPECT_EQ(thumb_row(pc), shown == 0 ? 6 : d.thumb);
      EXPECT_EQ(percent_shown(pc), shown);
    }
  }
}

TEST_F(ArticleViewer, DragEndsWhenThePointerLeavesTheBar) {
  zib::Headless pc;
  open(pc, 100);
  mouse_reads_poll(pc);
  pc.mouse(79, 6, 1, 5);
  pc.mouse(79, 14, 1, 5);  // 50
  pc.mouse(79, 24, 1, 5);  // off the bar: the drag ends, nothing moves
  pc.mouse(60, 18, 1, 5);  // back, but a drag only starts on the thumb
  pc.mouse(60, 18, 0, 5);
  EXPECT_FALSE(run());
  EXPECT_EQ(currentline, 50);
  EXPECT_EQ(percent, 50);
}

TEST_F(ArticleViewer, ThumbOfAShortArticleDoesNotDrag) {
  zib::Headless pc;
  open(pc, 17);
  pc.mouse(79, 22, 1, 5);
  pc.mouse(79, 10, 1, 5);  // above the thumb: a page up, which has nothing to do
  pc.mouse(79, 10, 0, 200);
  EXPECT_FALSE(run());
  EXPECT_EQ(currentline, 17);
  EXPECT_EQ(percent, 100);
}

}  // namespace
