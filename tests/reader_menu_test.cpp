// The reader's menus: the box of each menu, its frame, items and growth; the bar's colours;
// erasing; and the main loop's key and mouse rules, run through the whole program.
#include <gtest/gtest.h>
#include <string.h>

#include "conio.h"
#include "reader_support.h"
#include "zibmouse.h"

using namespace reader_test;

namespace {

struct ReaderMenus : testing::Test {
  void SetUp() override { reset_globals(); }
};

struct Geometry {
  int menu, x1, y1, x2, y2;
  std::vector<int> item_rows;
  int popup_steps;
};

const Geometry kGeometry[] = {
    {1, 32, 8, 48, 18, {10, 12, 14, 16}, 6}, {2, 31, 7, 49, 19, {9, 11, 13, 15, 17}, 7},
    {3, 32, 10, 48, 16, {12, 14}, 6},        {4, 28, 9, 52, 17, {11, 13, 15}, 10},
    {5, 31, 8, 49, 18, {10, 12, 14, 16}, 7}, {6, 34, 7, 46, 19, {9, 11, 13, 15, 17}, 4},
};

TEST_F(ReaderMenus, EachMenuBoxFrameItemsAndGrowth) {
  for (const Geometry& g : kGeometry) {
    SCOPED_TRACE("menu " + std::to_string(g.menu));
    zib::Headless pc;
    reset_globals();
    textmode(C80);
    gotoxy(1, 1);
    cprintf("top row stays");
    currentmenu = g.menu;
    currentselect = 1;
    int64_t before = pc.now_ms();
    int first_tick_grey = -1;  // grey cells around the centre at PopUp's first pause
    pc.on_tick([&] {
      if (first_tick_grey >= 0) return;
      first_tick_grey = 0;
      for (int y = 12; y <= 14; ++y)
        for (int x = 39; x <= 41; ++x) first_tick_grey += (pc.attribute(x, y) >> 4) == 7;
    });
    DrawMenu();
    EXPECT_EQ(pc.now_ms() - before, 8 * g.popup_steps);
    EXPECT_EQ(first_tick_grey, 1);  // the growth starts with the single centre cell

    Box b = box();
    EXPECT_EQ(b.x1, g.x1);
    EXPECT_EQ(b.y1, g.y1);
    EXPECT_EQ(b.x2, g.x2);
    EXPECT_EQ(b.y2, g.y2);

    for (int x = g.x1; x <= g.x2; ++x) {
      EXPECT_EQ(pc.cell(x, g.y1), 0x0FDC) << x;  // white lower half on black
      EXPECT_EQ(pc.cell(x, g.y2), 0x08DF) << x;  // dark grey upper half on black
    }
    for (int y = g.y1 + 1; y <= g.y2 - 1; ++y) {
      EXPECT_EQ(pc.cell(g.x1, y), 0x7FDD) << y;
      EXPECT_EQ(pc.cell(g.x2, y), 0x78DE) << y;
    }
    EXPECT_EQ(pc.cell(g.x1 + 1, g.y1 + 1) >> 12, 7);    // interior light grey
    EXPECT_EQ(text_at(pc, 1, 1, 13), "top row stays");  // the bottom-right cell scrolled nothing
    EXPECT_EQ(pc.cell(g.x2, g.y2 + 1), 0x0720);

    for (size_t i = 0; i < g.item_rows.size(); ++i) {
      const char* item = SELStrings[g.menu - 1][i];
      int length = strlen(item), column = 40 - length / 2;
      EXPECT_EQ(text_at(pc, column, g.item_rows[i], length), item);
      EXPECT_EQ(pc.attribute(column, g.item_rows[i]), i == 0 ? 0x7B : 0x78) << item;
      EXPECT_EQ(pc.attribute(column - 1, g.item_rows[i]) >> 4, 7);
    }
  }
}

TEST_F(ReaderMenus, OddItemsCentreOnColumnFortyEvenOnesLeanLeft) {
  zib::Headless pc;
  textmode(C80);
  currentmenu = 6;
  DrawMenu();
  EXPECT_EQ(text_at(pc, 38, 13, 5), "Leave");  // 38-42
  EXPECT_EQ(text_at(pc, 38, 9, 4), "Quit");    // 38-41
}

TEST_F(ReaderMenus, HighlightMovesOnlyItemColours) {
  zib::Headless pc;
  textmode(C80);
  currentmenu = 2;
  DrawMenu();
  std::vector<uint16_t> before;
  for (int y = 1; y <= 25; ++y)
    for (int x = 1; x <= 80; ++x) before.push_back(pc.cell(x, y));
  currentselect = 3;
  DrawMenuSelects();
  int changed = 0;
  for (int y = 1; y <= 25; ++y)
    for (int x = 1; x <= 80; ++x)
      if (pc.cell(x, y) != before[(y - 1) * 80 + x - 1]) {
        ++changed;
        EXPECT_TRUE(y == 9 || y == 13) << x << "," << y;
        EXPECT_EQ(pc.character(x, y), before[(y - 1) * 80 + x - 1] & 0xFF);
      }
  EXPECT_EQ(changed, 11 + 9);  // "Norton 6.01" and "Eco Quest"
  EXPECT_EQ(pc.attribute(36, 13), 0x7B);
}

TEST_F(ReaderMenus, EraseLeavesTheBoxBlackOverAnyScreen) {
  zib::Headless pc;
  textmode(C80);
  textbackground(RED);
  textcolor(YELLOW);
  clrscr();
  currentmenu = 4;
  DrawMenu();
  int64_t before = pc.now_ms();
  EraseMenu();
  EXPECT_EQ(pc.now_ms() - before, 150);
  for (int y = 9; y <= 17; ++y)
    for (int x = 28; x <= 52; ++x) ASSERT_EQ(pc.cell(x, y), 0x0720) << x << "," << y;
  EXPECT_EQ(pc.cell(27, 13), 0x4E20);
  EXPECT_EQ(pc.cell(40, 18), 0x4E20);
}

TEST_F(ReaderMenus, BarShowsTheOpenMenuWhiteOnBlueTheRestLightBlue) {
  zib::Headless pc;
  TempCwd cwd;
  cwd.write("ZIB1.DAT", standard_data().bytes());
  textmode(C80);
  currentmenu = 4;
  DrawMainMenu();
  EXPECT_EQ(article, 1);
  EXPECT_EQ(text_at(pc, 1, 1, 11), "MAIN SCREEN");
  const int ends[6] = {9, 29, 44, 57, 68, 76};
  for (int m = 1; m <= 6; ++m) {
    EXPECT_EQ(text_at(pc, TBLOCX[m - 1], 3, strlen(TBStrings[m - 1])), TBStrings[m - 1]);
    for (int x = TBLOCX[m - 1]; x <= ends[m - 1]; ++x)
      EXPECT_EQ(pc.attribute(x, 3), m == 4 ? 0x1F : 0x09) << m << " " << x;
  }
  // Between the titles the main screen's own cells stay.
  for (int x : {1, 4, 10, 13, 30, 45, 58, 69, 77, 80}) EXPECT_EQ(pc.character(x, 3), '#') << x;
}

TEST_F(ReaderMenus, MissingMainScreenStillGetsBarAndMenu) {
  zib::Headless pc;
  TempCwd cwd;  // no data file
  textmode(C80);
  DrawMainMenu();
  EXPECT_TRUE(screen_has(pc, "ERROR: ZIB1.DAT data file not found!"));
  EXPECT_EQ(text_at(pc, 5, 3, 5), "Notes");
  EXPECT_EQ(text_at(pc, 36, 10, 9), "Welcome !");
}

// The main loop, run from start-up with a script; the opening and closing pictures are
// played by a spawn hook that records them.
struct MainLoop : ReaderMenus {
  void start(zib::Headless& pc) {
    cwd.write("ZIB1.DAT", standard_data().bytes());
    pc.on_spawn([this](const std::string& path, const std::vector<std::string>& argv) {
      launches.push_back({path, argv});
      return 0;
    });
  }
  TempCwd cwd;
  std::vector<Launch> launches;
};

struct KeyCase {
  const char* name;
  std::vector<int> keys;  // plain keys; negative: extended scan code
  int menu, select, done;
};

TEST_F(MainLoop, KeysMoveBetweenMenusAndItems) {
  const int L = -75, R = -77, U = -72, D = -80;
  const KeyCase cases[] = {
      {"left of the first menu is QUIT", {L}, 6, 1, 0},
      {"right of QUIT is Notes", {L, R}, 1, 1, 0},
      {"a switch highlights item 1", {D, D, R}, 2, 1, 0},
      {"up from item 1 of QUIT", {L, U}, 6, 5, 0},
      {"up from item 1 of Programming", {R, R, U}, 3, 2, 0},
      {"down from the last item", {R, R, D, D}, 3, 1, 0},
      {"other keys do nothing", {'K', 'H', -71, -73, -81, 9, U, D}, 1, 1, 0},
      {"Enter runs a QUIT item", {L, D, D, 13}, 6, 3, 1},
      {"Space runs it too", {L, 32}, 6, 1, 1},
      {"Escape", {R, 27}, 2, 1, 1},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    zib::Headless pc;
    reset_globals();
    start(pc);
    launches.clear();
    int64_t after = kStartMs;
    for (int k : c.keys) {
      if (k < 0)
        pc.extended(-k, after);
      else
        pc.key(k, 0, after);
      after = 20;
    }
    int result = run_reader();
    EXPECT_EQ(currentmenu, c.menu);
    EXPECT_EQ(currentselect, c.select);
    EXPECT_EQ(done, c.done);
    EXPECT_EQ(result, c.done ? 0 : kExhausted);
    Box b = box();
    EXPECT_EQ(b.x1, kGeometry[c.menu - 1].x1);
    // the highlighted item is the one drawn in light cyan
    int row = kGeometry[c.menu - 1].item_rows[c.select - 1];
    if (!c.done) {
      EXPECT_EQ(pc.attribute(40, row), 0x7B);
    }
  }
}

TEST_F(MainLoop, EscapeScrollsAwayShowsTheClosingPictureAndRestoresTheDosScreen) {
  zib::HeadlessOptions options;
  options.dos_screen.assign(2000, 0x1E41);  // 'A' yellow on blue
  options.cursor_x = 7;
  options.cursor_y = 4;
  zib::Headless pc(options);
  start(pc);
  pc.key(27, 0, kStartMs);
  EXPECT_EQ(run_reader(), 0);
  ASSERT_EQ(launches.size(), 2u);
  EXPECT_EQ(launches[0].argv.at(1), "1");
  EXPECT_EQ(launches[1].argv.at(1), "2");
  for (int y = 1; y <= 4; ++y)
    for (int x = 1; x <= 80; ++x) ASSERT_EQ(pc.cell(x, y), 0x1E41) << x << "," << y;
  EXPECT_EQ(pc.cell(1, 5), 0x0720);  // below the cursor: the cleared screen
  EXPECT_EQ(pc.cursor_x(), 7);
  EXPECT_EQ(pc.cursor_y(), 4);
  EXPECT_TRUE(pc.cursor_visible());
}

TEST_F(MainLoop, ExitScrollsTheMenuScreenOffRowByRow) {
  zib::Headless pc;
  start(pc);
  pc.key(27, 0, kStartMs);
  struct Seen {
    int row;
    int64_t ms;
  };
  std::vector<Seen> bar;  // the row the menu bar stands on, at each change
  pc.on_tick([&] {
    int row = 0;
    for (int y = 1; y <= 25; ++y)
      if (text_at(pc, 14, y, 16) == "Software Reviews") row = y;
    if (bar.empty() || bar.back().row != row) bar.push_back({row, pc.now_ms()});
  });
  EXPECT_EQ(run_reader(), 0);
  ASSERT_GE(bar.size(), 4u);
  size_t n = bar.size();
  EXPECT_EQ(bar[n - 4].row, 3);
  EXPECT_EQ(bar[n - 3].row, 2);
  EXPECT_EQ(bar[n - 2].row, 1);
  EXPECT_EQ(bar[n - 1].row, 0);
  EXPECT_EQ(bar[n - 2].ms - bar[n - 3].ms, 15);
  EXPECT_EQ(bar[n - 1].ms - bar[n - 2].ms, 15);
}

// The pointer: cells are given as (column, row); buttons 1 left, 2 right.
TEST_F(MainLoop, ButtonOnTheBarOpensOnlyAnotherTitle) {
  struct Case {
    const char* name;
    int column, row, menu;
  } cases[] = {
      {"own title", 7, 3, 1},
      {"between two titles", 11, 3, 1},
      {"first cell of Programming", 34, 3, 3},
      {"last cell of QUIT", 76, 3, 6},
      {"past QUIT", 77, 3, 1},
      {"row 4 under a title", 36, 4, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zib::Headless pc;
    reset_globals();
    start(pc);
    pc.mouse(c.column, c.row, 1, kStartMs);
    pc.mouse(c.column, c.row, 0, 50);
    EXPECT_EQ(run_reader(), kExhausted);
    EXPECT_EQ(currentmenu, c.menu);
    EXPECT_EQ(currentselect, 1);
    EXPECT_EQ(pc.attribute(TBLOCX[c.menu - 1], 3), 0x1F);
  }
}

TEST_F(MainLoop, HeldButtonDraggedAlongTheBarOpensEachTitle) {
  zib::Headless pc;
  start(pc);
  pc.mouse(6, 3, 1, kStartMs);
  pc.mouse(15, 3, 1, 400);
  pc.mouse(51, 3, 1, 400);
  pc.mouse(51, 3, 0, 400);
  EXPECT_EQ(run_reader(), kExhausted);
  EXPECT_EQ(currentmenu, 4);
}

TEST_F(MainLoop, HoverHighlightsOnlyWhenThePointerMoves) {
  zib::Headless pc;
  start(pc);
  pc.mouse(40, 12, 0, kStartMs);  // onto "Instructions"
  pc.extended(80, 100);           // Down: "Greets", the pointer resting on "Instructions"
  pc.key('x', 0, 300);            // time passes, the pointer stays
  std::vector<int> seen;
  pc.on_tick([&] {
    if (seen.empty() || seen.back() != currentselect) seen.push_back(currentselect);
  });
  EXPECT_EQ(run_reader(), kExhausted);
  EXPECT_EQ(currentselect, 3);
  EXPECT_EQ((std::vector<int>{1, 2, 3}), seen);
}

TEST_F(MainLoop, MovingAlongAnItemRowFrameColumnsIncludedHighlightsIt) {
  struct Case {
    int column, row, select;
  } cases[] = {{32, 14, 3}, {48, 16, 4}, {33, 11, 1}, {20, 12, 1}, {40, 8, 1}};
  for (const Case& c : cases) {
    zib::Headless pc;
    reset_globals();
    start(pc);
    pc.mouse(c.column, c.row, 0, kStartMs);
    EXPECT_EQ(run_reader(), kExhausted);
    EXPECT_EQ(currentselect, c.select) << c.column << "," << c.row;
  }
}

TEST_F(MainLoop, ButtonAnywhereInTheBoxRunsTheHighlightedItem) {
  zib::Headless pc;
  start(pc);
  pc.extended(75, kStartMs);  // QUIT... and on to VGA Art
  pc.extended(75, 20);
  pc.mouse(40, 14, 0, 400);  // hover "Chrome Ant" (item 3)
  pc.mouse(31, 15, 0, 50);   // the frame, on a blank row: the highlight stays
  pc.mouse(31, 15, 1, 50);   // press there
  pc.mouse(31, 15, 0, 30);
  EXPECT_EQ(run_reader(), kExhausted);
  ASSERT_EQ(launches.size(), 2u);
  EXPECT_EQ(launches[1].path, "ZIB3.DAT");
  EXPECT_EQ(launches[1].argv.at(1), "1");
  EXPECT_EQ(currentmenu, 5);
  EXPECT_EQ(currentselect, 3);
}

// After an action returns, a button still held is no button until all are released: one
// picture per click, one article per right-button exit, however long the button stays down.
TEST_F(MainLoop, ButtonHeldAfterAnActionDoesNotRunItAgain) {
  zib::Headless pc;
  start(pc);
  pc.extended(75, kStartMs);
  pc.extended(75, 20);       // VGA Art
  pc.mouse(40, 10, 0, 400);  // item 1
  pc.mouse(40, 10, 1, 50);   // pressed and held for a second
  pc.mouse(40, 10, 0, 1000);
  pc.mouse(41, 10, 0, 50);
  pc.mouse(41, 10, 1, 50);  // a second click shows the picture again
  pc.mouse(41, 10, 0, 50);
  EXPECT_EQ(run_reader(), kExhausted);
  ASSERT_EQ(launches.size(), 3u);
  EXPECT_EQ(launches[1].argv.at(1), "3");
  EXPECT_EQ(launches[2].argv.at(1), "3");
}

TEST_F(MainLoop, RightButtonThatLeavesAnArticleDoesNotReopenIt) {
  zib::Headless pc;
  start(pc);
  int opened = 0;
  bool in_article = false;
  pc.on_tick([&] {
    bool now = text_at(pc, 1, 1, 13) == "ARTICLE FRAME";
    if (now && !in_article) ++opened;
    in_article = now;
  });
  pc.mouse(40, 10, 0, kStartMs);
  pc.mouse(40, 10, 1, 50);  // opens "Welcome !"
  pc.mouse(40, 10, 0, 100);
  pc.mouse(40, 10, 2, 300);  // right button: leave, and hold it over the box
  pc.mouse(42, 12, 2, 300);  // moved while held: counts as no button, hover acts
  pc.mouse(42, 12, 0, 700);
  pc.mouse(43, 12, 0, 50);
  pc.mouse(44, 12, 1, 50);  // a fresh press opens the article again
  pc.mouse(44, 12, 0, 50);
  pc.mouse(44, 12, 2, 300);
  pc.mouse(44, 12, 0, 50);
  EXPECT_EQ(run_reader(), kExhausted);
  EXPECT_EQ(opened, 2);
  EXPECT_EQ(currentselect, 2);
  EXPECT_FALSE(in_article);
}

TEST_F(MainLoop, KeysAloneWithoutAMouseDriver) {
  zib::HeadlessOptions options;
  options.mouse = false;
  zib::Headless pc(options);
  start(pc);
  pc.mouse(36, 3, 1, kStartMs);  // nobody reads this
  pc.extended(77, 100);
  pc.extended(80, 20);
  pc.key(13, 0, 20);  // opens "AnimaPaint 1.0"
  pc.key(27, 0, 200);
  EXPECT_EQ(run_reader(), kExhausted);
  EXPECT_EQ(Mouse, 0);
  EXPECT_EQ(currentmenu, 2);
  EXPECT_EQ(currentselect, 2);
  EXPECT_EQ(text_at(pc, 1, 1, 11), "MAIN SCREEN");
}

}  // namespace
