// The picture launcher (which viewer, which arguments, the mouse put back, a missing viewer)
// and the DOS screen's save, wipe-out and wipe-in.
#include <gtest/gtest.h>

#include "conio.h"
#include "machine.h"
#include "reader_support.h"
#include "zibmouse.h"

using namespace reader_test;

namespace {

// Each test builds its own Headless machine, while the launch list and the temporary directory
// live in the fixture and so outlast any one machine within a test.
struct Launcher : testing::Test {
  void SetUp() override { reset_globals(); }
  // The hook appends every start to launches and hands status back as the child's result. It must
  // be installed on each new machine, since the hook belongs to pc and not to the fixture.
  void record_launches(zib::Headless& pc, int status = 0) {
    pc.on_spawn([this, status](const std::string& path, const std::vector<std::string>& argv) {
      launches.push_back({path, argv});
      return status;
    });
  }
  TempCwd cwd;
  std::vector<Launch> launches;
};

TEST_F(Launcher, EachPictureStartsItsViewerWithItsArguments) {
  struct Case {
    int pic;
    const char* file;
    const char* picture;
  } cases[] = {{1, "ZIB2.DAT", "1"}, {2, "ZIB2.DAT", "2"}, {3, "ZIB2.DAT", "3"},
               {4, "ZIB3.DAT", "1"}, {5, "ZIB3.DAT", "2"}, {6, "ZIB3.DAT", "3"}};
  for (bool mouse : {false, true}) {
    for (const Case& c : cases) {
      zib::HeadlessOptions options;
      options.mouse = mouse;
      zib::Headless pc(options);
      // The list is shared by all twelve passes, so without this the size check would fail from
      // the second pass on.
      launches.clear();
      record_launches(pc);
      textmode(C80);
      Mouse = InitMouse();
      pic = c.pic;
      ShowVGA();
      ASSERT_EQ(launches.size(), 1u);
      EXPECT_EQ(launches[0].path, c.file);
      EXPECT_EQ(launches[0].argv,
                (std::vector<std::string>{c.file, c.picture, ZIB_LAUNCH_TOKEN, mouse ? "1" : "0"}));
      EXPECT_FALSE(pc.cursor_visible());
    }
  }
}

TEST_F(Launcher, VgaArtItemsMapToPicturesTwoAndThreeCrossed) {
  // The order matters: the last case is menu 4, which leaves pic alone, so it expects the 6 set by
  // the case before it.
  struct Case {
    int menu, select, pic;
  } cases[] = {{5, 1, 3}, {5, 2, 5}, {5, 3, 4}, {5, 4, 6}, {4, 1, 6}};
  cwd.write("ZIB1.DAT", standard_data().bytes());
  zib::Headless pc;
  record_launches(pc);
  textmode(C80);
  for (const Case& c : cases) {
    currentmenu = c.menu;
    currentselect = c.select;
    ShowAPic();
    EXPECT_EQ(pic, c.pic);
    EXPECT_EQ(currentmenu, c.menu);
    EXPECT_EQ(text_at(pc, 1, 1, 11), "MAIN SCREEN");
  }
  EXPECT_EQ(launches.size(), 5u);  // the last (not a VGA Art item) shows the picture before
  EXPECT_EQ(launches[4].argv.at(1), launches[3].argv.at(1));
}

TEST_F(Launcher, MouseIsResetAndPutBackWhereItWas) {
  zib::Headless pc;
  textmode(C80);
  Mouse = InitMouse();
  SetMouseMinMaxY(8, 184);
  SetMousePosition(200, 120);
  ShowMouse();
  int interrupts_in_child = 0;
  // The child resets the driver (function 0) and moves the pointer to 600,10 (function 4). Both
  // differ from the state set up above, so the checks below pass only if ShowVGA puts position,
  // range and visibility back.
  pc.on_spawn([&](const std::string&, const std::vector<std::string>&) {
    // the child plays with the driver as it likes
    REGPACK r{};
    r.r_ax = 0;
    intr(0x33, &r);
    r.r_ax = 4;
    r.r_cx = 600;
    r.r_dx = 10;
    intr(0x33, &r);
    ++interrupts_in_child;
    return 0;
  });
  pic = 3;
  ShowVGA();
  EXPECT_EQ(interrupts_in_child, 1);
  short x = 0, y = 0, b = 0;
  GetMouseStatus(&x, &y, &b);
  EXPECT_EQ(x, 200);
  EXPECT_EQ(y, 120);
  EXPECT_EQ(zib::machine().mouse.min_y, 8);
  EXPECT_EQ(zib::machine().mouse.max_y, 184);
  EXPECT_TRUE(pc.mouse_cursor_shown());
}

TEST_F(Launcher, WithoutAMouseOnlyTheResetReachesTheDriver) {
  zib::HeadlessOptions options;
  options.mouse = false;
  zib::Headless pc(options);
  record_launches(pc);
  textmode(C80);
  Mouse = InitMouse();
  std::vector<int> functions;
  // Hooked after InitMouse, so the driver calls made by that detection are not counted.
  pc.on_interrupt([&](int number, const REGPACK& r) {
    if (number == 0x33) functions.push_back(r.r_ax);
  });
  ShowVGA();
  EXPECT_EQ(functions, std::vector<int>{0});
  EXPECT_EQ(launches.at(0).argv.at(3), "0");
}

TEST_F(Launcher, MissingViewerShowsTwoLinesAndWaitsForAKey) {
  cwd.write("ZIB1.DAT", standard_data().bytes());
  zib::Headless pc;  // no spawn hook: every start fails
  textmode(C80);
  currentmenu = 5;
  currentselect = 2;
  // The key arrives after 500 ms and the tick hook accepts the message only before 400 ms, which
  // proves that the text was up while the reader was still waiting.
  pc.key('k', 0, 500);
  int64_t before = pc.now_ms();
  bool message_before_key = false;
  pc.on_tick([&] {
    if (pc.now_ms() - before < 400 && screen_has(pc, "press any key to continue"))
      message_before_key = true;
  });
  ShowAPic();
  EXPECT_TRUE(message_before_key);
  EXPECT_GE(pc.now_ms() - before, 500);             // it waited for the key
  EXPECT_EQ(text_at(pc, 1, 1, 11), "MAIN SCREEN");  // and the main screen came back
  EXPECT_EQ(currentselect, 2);
}

TEST_F(Launcher, MissingViewerMessageLines) {
  zib::Headless pc;
  textmode(C80);
  pc.key(' ', 0, 10);
  ShowVGA();
  const std::string first = "ERROR: ZIB2.DAT or ZIB3.DAT does not exist, or not enough memory!";
  const std::string second = "press any key to continue";
  // The whole 80-column row is compared, padding included, so stray text after the message would
  // fail too.
  EXPECT_EQ(pc.row_text(1), first + std::string(80 - first.size(), ' '));
  EXPECT_EQ(pc.row_text(2), second + std::string(80 - second.size(), ' '));
}

TEST_F(Launcher, FailedViewerStatusIsIgnored) {
  zib::Headless pc;
  // A viewer that starts and returns 1 is a different case from one that cannot start: no message
  // and no wait for a key, so none is queued here.
  record_launches(pc, 1);
  textmode(C80);
  ShowVGA();
  EXPECT_EQ(launches.size(), 1u);
  EXPECT_FALSE(screen_has(pc, "ERROR"));
}

// The DOS screen: a pattern of cells with attributes, the cursor on row 1 or 25.
std::vector<uint16_t> dos_pattern() {
  std::vector<uint16_t> cells(2000);
  // Attributes run from 1 to 127 and characters from '!' to 'z', so no cell can equal the wiped
  // values 0x0000 and 0x0020. The periods 127 and 90 share no factor, so all 2000 cells differ and
  // a misplaced one shows. Cell 80, for example, is 0x5171.
  for (int i = 0; i < 2000; ++i) cells[i] = (uint16_t)(((i % 127 + 1) << 8) | ('!' + i % 90));
  return cells;
}

struct DosScreen : testing::TestWithParam<int> {
  void SetUp() override { reset_globals(); }
};

TEST_P(DosScreen, WipesOffToTheRowOfTheCursorAndBackCellForCell) {
  const int row = GetParam();
  zib::HeadlessOptions options;
  options.dos_screen = dos_pattern();
  options.cursor_x = 9;
  options.cursor_y = row;
  zib::Headless pc(options);
  const std::vector<uint16_t> saved = dos_pattern();
  _setcursortype(_NOCURSOR);  // as the reader starts

  // During the wipe-out, column 80 of the row being wiped is blank from its first step.
  int first_steps_checked = 0;
  uint16_t last_column = 0;
  int64_t start = pc.now_ms();
  pc.on_tick([&] {
    int64_t t = pc.now_ms() - start;
    // A row takes 79 ms, so remainder 1 marks its first step: t = 1 is row 1, t = 80 is row 2.
    if (t % 79 == 1 && t / 79 < row) {
      int r = (int)(t / 79) + 1;
      EXPECT_EQ(pc.cell(80, r), 0x0020) << r;
      EXPECT_EQ(pc.cell(1, r), 0x0000) << r;
      EXPECT_EQ(pc.cell(2, r), saved[(r - 1) * 80]) << r;  // moved one column right
      ++first_steps_checked;
      last_column = pc.cell(80, r);
    }
  });
  DosOff();
  EXPECT_EQ(first_steps_checked, row);
  EXPECT_EQ(last_column, 0x0020);
  EXPECT_EQ(pc.now_ms() - start, 79 * row);
  EXPECT_EQ(dosx, 9);
  EXPECT_EQ(dosy, row);
  for (int y = 1; y <= 25; ++y)
    for (int x = 1; x <= 80; ++x) {
      // Wiped rows end as 0x0000 with 0x0020 in column 80; rows below the cursor keep their cells.
      uint16_t want = y <= row ? (x == 80 ? 0x0020 : 0x0000) : saved[(y - 1) * 80 + x - 1];
      ASSERT_EQ(pc.cell(x, y), want) << x << "," << y;
    }

  // Replaces the wipe-out checks, which hold start by reference and would otherwise run again
  // during DosOn.
  pc.on_tick([] {});
  textmode(C80);
  textbackground(BLACK);
  textcolor(LIGHTGRAY);
  clrscr();
  _setcursortype(_NOCURSOR);
  start = pc.now_ms();
  DosOn();
  // Wipe-in takes 80 steps a row at 2 ms each, so 25 rows need 4000 ms.
  EXPECT_EQ(pc.now_ms() - start, 160 * row);
  for (int y = 1; y <= 25; ++y)
    for (int x = 1; x <= 80; ++x)
      ASSERT_EQ(pc.cell(x, y), y <= row ? saved[(y - 1) * 80 + x - 1] : 0x0720) << x << "," << y;
  EXPECT_EQ(pc.cursor_x(), 9);
  EXPECT_EQ(pc.cursor_y(), row);
  EXPECT_TRUE(pc.cursor_visible());
}

// The first and last screen rows are the extremes: a single row wiped, and no row left untouched.
INSTANTIATE_TEST_SUITE_P(CursorRows, DosScreen, testing::Values(1, 25));

TEST(DosScreenSteps, WipeInEntersFromTheRight) {
  reset_globals();
  zib::HeadlessOptions options;
  options.dos_screen = dos_pattern();
  options.cursor_y = 1;
  zib::Headless pc(options);
  _setcursortype(_NOCURSOR);
  DosOff();
  int step = 0;
  pc.on_tick([&] {
    ++step;
    // The column that the row's first cell has reached: 80 at step 1, 41 at step 40. Columns to
    // its left still hold the 0x0000 left by DosOff, as the screen is not cleared in between.
    int s = 81 - step;  // steps 80, 79, ...
    if (step == 1 || step == 40) {
      for (int c = 1; c < s; ++c) EXPECT_EQ(pc.cell(c, 1), 0x0000) << c;
      EXPECT_EQ(pc.cell(s, 1), dos_pattern()[0]);  // the row's first cell enters first
    }
  });
  DosOn();
  // Also proves that steps 1 and 40 were reached, so the checks in the hook did run.
  EXPECT_EQ(step, 80);
}

}  // namespace
