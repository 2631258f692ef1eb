// ZIBMOUSE on the headless host's mouse driver: the Mouse flag, the cell conversion, the
// registers each procedure loads (seen in the driver's state) and the mickey ratio's checks.
#include <gtest/gtest.h>

#include <string>

#include "conio.h"
#include "headless/headless.h"
#include "machine.h"
#include "zibmouse.h"

// Each test builds a zib::Headless host, calls the mouse procedures on it, then checks the values
// they hand back or the driver state in zib::machine().mouse. The flag below gates them: while it
// is 0 they raise no interrupt 0x33, InitMouse excepted, and the tests store its answer in the
// flag. The order is therefore host, InitMouse, then the other calls. Scripted pointer events
// arrive as the program polls, so tests that use pc.mouse call kbhit() in a loop before they read.
short Mouse = 0;  // the program's mouse flag, as each program defines it

namespace {

struct MouseModule : testing::Test {
  // The flag is a global and outlives a test; a 1 left over from one would open the driver to the
  // next before its InitMouse.
  void SetUp() override { Mouse = 0; }
  zib::MouseDriverState& driver() { return zib::machine().mouse; }
  bool screen_has(zib::Headless& pc, const std::string& text) {
    // Rows count from 1, and each is searched by itself, so a text that runs over a row's end is
    // not found.
    for (int y = 1; y <= 25; ++y)
      if (pc.row_text(y).find(text) != std::string::npos) return true;
    return false;
  }
};

TEST_F(MouseModule, WithoutTheFlagNothingReachesTheDriverButInitMouse) {
  zib::Headless pc;
  int interrupts = 0;
  pc.on_interrupt([&](int number, const REGPACK&) { interrupts += number == 0x33; });
  // Five different values, so a write to any of them, or a swap, shows in the checks below.
  short x = 11, y = 22, b = 33, s = 44, n = 55;
  ShowMouse();
  HideMouse();
  GetMouseStatus(&x, &y, &b);
  GetTextMouseStatus(&x, &y, &b);
  SetMousePosition(100, 100);
  GetMouseButtonPressInfo(&b, &s, &n, &x, &y);
  GetMouseButtonReleaseInfo(&b, &s, &n, &x, &y);
  SetMouseMinMaxX(0, 100);
  SetMouseMinMaxY(0, 100);
  MouseGraphicArrow();
  GetMouseMotionCounters(&x, &y);
  // With the flag set, -1 prints a range error; the empty screen checked below shows that the flag
  // is tested before the range.
  SetMouseMickeyRatio(-1, -1);
  SetMouseProtectPosition(1, 2, 3, 4);
  EXPECT_EQ(interrupts, 0);
  EXPECT_EQ(x, 11);
  EXPECT_EQ(y, 22);
  EXPECT_EQ(b, 33);
  EXPECT_EQ(s, 44);
  EXPECT_EQ(n, 55);
  EXPECT_FALSE(screen_has(pc, "SetMouseMickeyRatio"));

  EXPECT_EQ(InitMouse(), 1);  // the flag is not consulted
  EXPECT_EQ(interrupts, 1);
}

TEST_F(MouseModule, InitMouseAnswersZeroWithoutADriver) {
  zib::HeadlessOptions options;
  options.mouse = false;
  zib::Headless pc(options);
  EXPECT_EQ(InitMouse(), 0);
}

TEST_F(MouseModule, TextCellsAreEightDriverUnitsFromCellOne) {
  zib::Headless pc;
  Mouse = InitMouse();
  ASSERT_EQ(Mouse, 1);
  // Column and row are units / 8 + 1, rounded down: 7 gives 0 + 1 = 1, 8 gives 2, and 639 gives 79
  // + 1 = 80.
  struct Case {
    int px, py;
    short column, row;
  } cases[] = {{0, 0, 1, 1},    {7, 7, 1, 1},       {8, 16, 2, 3},
               {8, 184, 2, 24}, {632, 192, 80, 25}, {639, 199, 80, 25}};
  for (const Case& c : cases) {
    SetMousePosition(c.px, c.py);
    // Starts at -1 so that the 0 expected below must have been written by the call.
    short x = 0, y = 0, b = -1;
    GetTextMouseStatus(&x, &y, &b);
    EXPECT_EQ(x, c.column) << c.px << "," << c.py;
    EXPECT_EQ(y, c.row) << c.px << "," << c.py;
    EXPECT_EQ(b, 0);
    // The plain status keeps driver units: 7 stays 7 here, where the text version gave cell 1.
    GetMouseStatus(&x, &y, &b);
    EXPECT_EQ(x, c.px);
    EXPECT_EQ(y, c.py);
  }
}

TEST_F(MouseModule, ButtonsAndRangeReachTheProgram) {
  zib::Headless pc;
  Mouse = InitMouse();
  SetMouseMinMaxY(8, 184);
  SetMousePosition(300, 199);  // below the range: the driver holds it at 184
  short x = 0, y = 0, b = 0;
  GetMouseStatus(&x, &y, &b);
  EXPECT_EQ(y, 184);
  pc.mouse(10, 5, 2);                    // right button held on cell (10, 5)
  for (int i = 0; i < 10; ++i) kbhit();  // polls advance the virtual clock to the report
  GetTextMouseStatus(&x, &y, &b);  // the pointer there first, then the press
  EXPECT_EQ(b, 0);
  GetTextMouseStatus(&x, &y, &b);
  EXPECT_EQ(b, 2);
  // Cell (10, 5) is (72, 32) in driver units, and row 32 lies inside the 8 to 184 range set above,
  // so the range does not move it.
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, 5);
}

TEST_F(MouseModule, SetProceduresLoadTheirRegisters) {
  zib::Headless pc;
  Mouse = InitMouse();
  SetMouseMinMaxX(16, 600);
  SetMouseMinMaxY(8, 184);
  SetMouseMickeyRatio(4, 12);
  SetMouseProtectPosition(10, 20, 30, 40);
  MouseGraphicArrow();
  ShowMouse();
  EXPECT_EQ(driver().min_x, 16);
  EXPECT_EQ(driver().max_x, 600);
  EXPECT_EQ(driver().min_y, 8);
  EXPECT_EQ(driver().max_y, 184);
  EXPECT_EQ(driver().mickey_x, 4);
  EXPECT_EQ(driver().mickey_y, 12);
  EXPECT_EQ(driver().exclusion_x1, 10);
  EXPECT_EQ(driver().exclusion_y1, 20);
  EXPECT_EQ(driver().exclusion_x2, 30);
  EXPECT_EQ(driver().exclusion_y2, 40);
  EXPECT_EQ(driver().hot_x, -1);
  EXPECT_EQ(driver().hot_y, -1);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(driver().graphics_cursor[i], ArrowMask[i]) << i;
  // The loop compares the driver with ArrowMask and would still pass if the table itself changed;
  // these two literals pin one word in each 16-word half.
  EXPECT_EQ(driver().graphics_cursor[9], 0x800F);
  EXPECT_EQ(driver().graphics_cursor[16 + 9], 0x3FE0);
  HideMouse();
  EXPECT_FALSE(pc.mouse_cursor_shown());
}

TEST_F(MouseModule, MickeyRatioChecksXFirstAndSkipsTheDriver) {
  // The accepted range is 0 to 32767. The first case has both values wrong and must name X alone.
  struct Case {
    int x, y;
    const char* message;  // nullptr: accepted
  } cases[] = {
      {-1, -1, "SetMouseMickeyRatio Error : X value out of range"},
      {40000, 8, "SetMouseMickeyRatio Error : X value out of range"},
      {8, -5, "SetMouseMickeyRatio Error : Y value out of range"},
      {8, 32768, "SetMouseMickeyRatio Error : Y value out of range"},
      {0, 32767, nullptr},
  };
  for (const Case& c : cases) {
    // A new host for each case: the accepted one expects no message on the screen, and the refused
    // ones expect the driver's defaults.
    zib::Headless pc;
    Mouse = InitMouse();
    SetMouseMickeyRatio(c.x, c.y);
    if (c.message) {
      EXPECT_TRUE(screen_has(pc, c.message)) << c.x << "," << c.y;
      // The capital Y occurs only in the Y messages, so this also checks that an X error is not
      // followed by a Y error.
      EXPECT_EQ(screen_has(pc, "Y value"), std::string(c.message).find('Y') != std::string::npos);
      EXPECT_EQ(driver().mickey_x, 8);  // reset default, untouched
      EXPECT_EQ(driver().mickey_y, 16);
    } else {
      EXPECT_FALSE(screen_has(pc, "SetMouseMickeyRatio"));
      EXPECT_EQ(driver().mickey_x, 0);
      EXPECT_EQ(driver().mickey_y, 32767);
    }
  }
}

TEST_F(MouseModule, MotionCountersAndButtonInfoReadTheirRegisters) {
  zib::Headless pc;
  Mouse = InitMouse();
  short mx = 99, my = 99;
  GetMouseMotionCounters(&mx, &my);
  EXPECT_EQ(mx, 0);
  EXPECT_EQ(my, 0);
  pc.mouse(20, 10, 1);
  pc.mouse(20, 10, 0, 5);
  for (int i = 0; i < 50; ++i) kbhit();  // polls advance the virtual clock past both reports
  // Button number 0 is the left one, which pc.mouse gives as bit value 1. The status is expected
  // to be 0 because the release has arrived by now.
  short which = 0, status = -1, count = -1, px = -1, py = -1;
  GetMouseButtonPressInfo(&which, &status, &count, &px, &py);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(count, 1);
  // Cell 20 starts at (20 - 1) * 8 = 152 units, and row 10 at 72.
  EXPECT_EQ(px, 19 * 8);
  EXPECT_EQ(py, 9 * 8);
  // Presses and releases are counted apart: reading the press count leaves this one at 1.
  GetMouseButtonReleaseInfo(&which, &status, &count, &px, &py);
  EXPECT_EQ(count, 1);
  GetMouseButtonPressInfo(&which, &status, &count, &px, &py);
  EXPECT_EQ(count, 0);  // the count resets on reading
}

}  // namespace
