// The mouse driver on INT 33h: reset, the show counter, position and ranges, the text-cell
// mapping of hardware reports, button counts, motion counters, shapes and the exclusion area.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "conio.h"
#include "dos.h"
#include "headless/headless.h"
#include "machine.h"
#include "mouse_driver.h"

namespace {

REGPACK call(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0, uint16_t si = 0,
             uint16_t di = 0) {
  REGPACK r{};
  r.r_ax = ax;
  r.r_bx = bx;
  r.r_cx = cx;
  r.r_dx = dx;
  r.r_si = si;
  r.r_di = di;
  intr(0x33, &r);
  return r;
}

struct Position {
  int x, y;
  unsigned buttons;
};

Position status() {
  const REGPACK r = call(3);
  return {static_cast<int16_t>(r.r_cx), static_cast<int16_t>(r.r_dx), r.r_bx};
}

zib::MouseDriverState& driver() {
  return zib::machine().mouse;
}

TEST(MouseDriver, ResetAnswersAndRestoresThePowerOnState) {
  zib::Headless pc;
  call(0);
  call(1);
  call(7, 0, 100, 200);
  call(8, 0, 50, 60);
  call(4, 0, 150, 55);
  call(0x0F, 0, 1, 2);
  call(0x10, 0, 1, 2, 3, 4);
  const REGPACK r = call(0);
  EXPECT_EQ(r.r_ax, 0xFFFF);
  EXPECT_GE(r.r_bx, 2);
  EXPECT_EQ(driver().show_counter, -1);
  EXPECT_FALSE(pc.mouse_cursor_shown());
  const Position p = status();
  EXPECT_EQ(p.x, 320);  // centred
  EXPECT_EQ(p.y, 100);
  EXPECT_EQ(driver().min_x, 0);
  EXPECT_EQ(driver().max_x, 639);
  EXPECT_EQ(driver().min_y, 0);
  EXPECT_EQ(driver().max_y, 199);
  EXPECT_EQ(driver().mickey_x, 8);
  EXPECT_EQ(driver().mickey_y, 16);
  EXPECT_EQ(driver().screen_mask, 0x77FF);
  EXPECT_EQ(driver().cursor_mask, 0x7700);
  EXPECT_FALSE(driver().exclusion);
}

TEST(MouseDriver, WithoutADriverRegistersComeBackUnchanged) {
  zib::HeadlessOptions options;
  options.mouse = false;
  zib::Headless pc(options);
  EXPECT_EQ(call(0).r_ax, 0);
  const REGPACK r = call(3, 0x1111, 0x2222, 0x3333);
  EXPECT_EQ(r.r_ax, 3);
  EXPECT_EQ(r.r_bx, 0x1111);
  EXPECT_EQ(r.r_cx, 0x2222);
  EXPECT_EQ(r.r_dx, 0x3333);
  call(1);
  EXPECT_FALSE(pc.mouse_cursor_shown());
}

TEST(MouseDriver, ShowCounterShowsAtZeroAndNeverClimbsAbove) {
  zib::Headless pc;
  call(0);
  call(2);  // -2
  call(1);  // -1
  EXPECT_FALSE(pc.mouse_cursor_shown());
  call(1);  // 0
  EXPECT_TRUE(pc.mouse_cursor_shown());
  call(1);  // stays 0
  call(2);  // -1
  EXPECT_FALSE(pc.mouse_cursor_shown());
  call(1);
  EXPECT_TRUE(pc.mouse_cursor_shown());
  REGPACK mode{};
  mode.r_ax = 0x0013;
  intr(0x10, &mode);  // the text cursor overlay belongs to text mode
  EXPECT_FALSE(pc.mouse_cursor_shown());
}

TEST(MouseDriver, RangesSwapReversedBoundsAndHoldThePosition) {
  struct Case {
    int fn, a, b, lo, hi;
  } cases[] = {
      {7, 16, 600, 16, 600}, {7, 600, 16, 16, 600}, {8, 8, 184, 8, 184}, {8, 184, 8, 8, 184}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.fn) + ": " + std::to_string(c.a) + "," + std::to_string(c.b));
    zib::Headless pc;
    call(0);
    call(static_cast<uint16_t>(c.fn), 0, static_cast<uint16_t>(c.a), static_cast<uint16_t>(c.b));
    call(4, 0, 1000, 1000);
    Position p = status();
    EXPECT_EQ(c.fn == 7 ? p.x : p.y, c.hi);
    call(4, 0, 0xFFF6, 0xFFF6);  // -10, -10
    p = status();
    EXPECT_EQ(c.fn == 7 ? p.x : p.y, c.lo);
  }
}

TEST(MouseDriver, HardwareReportsMapCellsToEightUnitsClampedToTheRange) {
  struct Case {
    int column, row, x, y;
  } cases[] = {{1, 1, 0, 8}, {2, 3, 8, 16},       {2, 24, 8, 184},  {80, 25, 632, 184},
               {0, 0, 0, 8}, {200, 99, 632, 184}, {40, 13, 312, 96}};
  zib::Headless pc;
  call(0);
  call(8, 0, 8, 184);  // the reader's range: rows 2 to 24
  for (const Case& c : cases) {
    pc.mouse(c.column, c.row, 0);
    kbhit();
    const Position p = status();
    EXPECT_EQ(p.x, c.x) << c.column << "," << c.row;
    EXPECT_EQ(p.y, c.y) << c.column << "," << c.row;
    EXPECT_EQ(p.x / 8 + 1, std::clamp(c.column, 1, 80));
  }
}

TEST(MouseDriver, PressAndReleaseCountsResetOnRead) {
  zib::Headless pc;
  call(0);
  pc.mouse(5, 6, 1);  // left down at (5, 6)
  pc.mouse(7, 8, 0);  // up at (7, 8)
  pc.mouse(9, 10, 1);
  pc.mouse(11, 12, 3);  // right joins
  for (int i = 0; i < 4; ++i) kbhit();
  REGPACK r = call(5, 0);
  EXPECT_EQ(r.r_ax, 3);   // buttons held now
  EXPECT_EQ(r.r_bx, 2);   // left presses
  EXPECT_EQ(r.r_cx, 64);  // at the last press, cell (9, 10)
  EXPECT_EQ(r.r_dx, 72);
  EXPECT_EQ(call(5, 0).r_bx, 0);  // reset by the read
  r = call(6, 0);
  EXPECT_EQ(r.r_bx, 1);
  EXPECT_EQ(r.r_cx, 48);
  EXPECT_EQ(r.r_dx, 56);
  r = call(5, 1);
  EXPECT_EQ(r.r_bx, 1);
  EXPECT_EQ(r.r_cx, 80);
  r = call(5, 7);  // no such button
  EXPECT_EQ(r.r_bx, 0);
  EXPECT_EQ(status().buttons, 3u);
}

// A press and its release that arrive before any status read still show as held once, so a
// program that polls the buttons sees a quick click; a press a read has seen is not held over.
TEST(MouseDriver, AClickNoStatusReadSawShowsHeldOnce) {
  zib::Headless pc;
  call(0);
  pc.mouse(5, 6, 0);
  kbhit();
  status();  // the pointer seen at (5, 6)
  pc.mouse(5, 6, 1);
  pc.mouse(5, 6, 0);
  for (int i = 0; i < 3; ++i) kbhit();  // both reports arrive; no status read in between
  EXPECT_EQ(status().buttons, 1u);
  EXPECT_EQ(status().buttons, 0u);
  EXPECT_EQ(call(5, 0).r_bx, 1);  // one press, counted once
  pc.mouse(5, 6, 2);
  kbhit();
  EXPECT_EQ(status().buttons, 2u);  // seen while down
  pc.mouse(5, 6, 0);
  kbhit();
  EXPECT_EQ(status().buttons, 0u);  // so the release shows at once
}

// A press that arrives where no status read has seen the pointer (a tap, or a click report
// that carries its own move) shows first as the pointer there with the buttons as they were,
// so a program that follows the pointer on reads with no button down has moved there before
// it sees the press. Whatever the reports' grouping into pumps.
TEST(MouseDriver, APressWaitsUntilAStatusReadSawWhereItLanded) {
  struct Read {
    int column, row;
    unsigned buttons;
  };
  struct Case {
    const char* name;
    bool one_pump;  // all reports in one pump, else each in a pump of its own
    std::vector<zib::MouseReport> reports;
    std::vector<Read> reads;
  } cases[] = {
      {"tap in one pump", true, {{20, 5, 0}, {20, 5, 1}, {20, 5, 0}},
       {{20, 5, 0}, {20, 5, 1}, {20, 5, 0}}},
      {"tap, a pump each", false, {{20, 5, 0}, {20, 5, 1}, {20, 5, 0}},
       {{20, 5, 0}, {20, 5, 1}, {20, 5, 0}}},
      {"click report with its move", true, {{30, 7, 1}}, {{30, 7, 0}, {30, 7, 1}, {30, 7, 1}}},
      {"two taps", true, {{20, 5, 1}, {20, 5, 0}, {40, 9, 1}, {40, 9, 0}},
       {{20, 5, 0}, {20, 5, 1}, {20, 5, 0}, {40, 9, 0}, {40, 9, 1}, {40, 9, 0}}},
      {"drag", true, {{20, 5, 1}, {21, 5, 1}, {22, 6, 1}, {22, 6, 0}},
       {{20, 5, 0}, {20, 5, 1}, {22, 6, 1}, {22, 6, 0}}},
  };
  for (const Case& c : cases) {
    zib::Headless pc;
    call(0);
    for (const zib::MouseReport& r : c.reports) {
      pc.mouse(r.column, r.row, r.buttons);
      if (!c.one_pump) kbhit();  // a kbhit's pump between reports, no status read
    }
    kbhit();
    for (size_t i = 0; i < c.reads.size(); ++i) {
      const Position p = status();
      EXPECT_EQ(p.x / 8 + 1, c.reads[i].column) << c.name << ", read " << i;
      EXPECT_EQ(p.y / 8 + 1, c.reads[i].row) << c.name << ", read " << i;
      EXPECT_EQ(p.buttons, c.reads[i].buttons) << c.name << ", read " << i;
    }
  }
  // A press where a read has already seen the pointer shows at once.
  zib::Headless pc;
  call(0);
  pc.mouse(20, 5, 0);
  kbhit();
  status();
  pc.mouse(20, 5, 1);
  EXPECT_EQ(status().buttons, 1u);
}

TEST(MouseDriver, MotionCountersInMickeysResetOnRead) {
  zib::Headless pc;
  call(0);
  pc.mouse(41, 13, 0);  // from (320, 100) to (320, 96)
  pc.mouse(43, 14, 0);  // to (336, 104)
  for (int i = 0; i < 3; ++i) kbhit();
  REGPACK r = call(0x0B);
  EXPECT_EQ(static_cast<int16_t>(r.r_cx), 16);  // 16 pixels at 8 mickeys per 8 pixels
  EXPECT_EQ(static_cast<int16_t>(r.r_dx), 8);   // 4 pixels at 16 per 8
  r = call(0x0B);
  EXPECT_EQ(r.r_cx, 0);
  EXPECT_EQ(r.r_dx, 0);
  call(0x0F, 0, 16, 8);
  pc.mouse(42, 14, 0);
  kbhit();
  kbhit();
  r = call(0x0B);
  EXPECT_EQ(static_cast<int16_t>(r.r_cx), -16);
}

TEST(MouseDriver, GraphicsCursorComesFromAFarAddress) {
  zib::Headless pc;
  call(0);
  uint8_t masks[64];
  for (int i = 0; i < 64; ++i) masks[i] = static_cast<uint8_t>(i);
  unsigned short segment = 0, offset = 0;
  far_address(masks, &segment, &offset);
  REGPACK r{};
  r.r_ax = 9;
  r.r_bx = 0xFFFF;
  r.r_cx = 0xFFFF;
  r.r_es = segment;
  r.r_dx = offset;
  intr(0x33, &r);
  EXPECT_EQ(driver().hot_x, -1);
  EXPECT_EQ(driver().hot_y, -1);
  EXPECT_EQ(driver().graphics_cursor[0], 0x0100);
  EXPECT_EQ(driver().graphics_cursor[31], 0x3F3E);
  r.r_ax = 9;
  r.r_es = 0x0042;  // an address nobody gave out: shape unchanged, no crash
  intr(0x33, &r);
  EXPECT_EQ(driver().graphics_cursor[0], 0x0100);
}

TEST(MouseDriver, ExclusionAreaHidesTheCursorUntilShown) {
  zib::Headless pc;
  call(0);
  call(1);
  call(4, 0, 100, 50);
  call(0x10, 0, 200, 80, 80, 40);  // given reversed: left 80, right 200, top 40, bottom 80
  EXPECT_FALSE(pc.mouse_cursor_shown());
  call(4, 0, 300, 50);
  EXPECT_TRUE(pc.mouse_cursor_shown());
  call(4, 0, 100, 50);
  call(1);  // showing ends the exclusion
  EXPECT_TRUE(pc.mouse_cursor_shown());
  int column = 0, row = 0;
  ASSERT_TRUE(zib::machine().mouse_cursor_cell(column, row));
  EXPECT_EQ(column, 13);
  EXPECT_EQ(row, 7);
}

}  // namespace

// A started program takes the pointer its parent handed over: cells clamped to the screen,
// buttons to the three the driver knows; a missing or malformed value leaves the driver alone.
TEST(MouseHandover, ChildTakesThePositionAndHeldButtonsItsParentHandedOver) {
  zib::MouseDriverState parent;
  parent.x = 79 * 8;
  parent.y = 24 * 8;
  parent.buttons = 5;
  const std::string handed = zib::mouse_handover(parent);
  const std::string name = handed.substr(0, handed.find('='));
  ASSERT_EQ(handed, name + "=80,25,5");

  struct Case {
    const char* value;  // nullptr: variable unset
    unsigned held;
    int x, y;
  };
  const Case cases[] = {
      {"80,25,5", 5, 79 * 8, 24 * 8}, {"1,1,0", 0, 0, 0},  {"0,99,15", 7, 0, 24 * 8},
      {"300,-4,2", 2, 79 * 8, 0},     {"12,7", 0, 40, 40}, {"x,1,1", 0, 40, 40},
      {nullptr, 0, 40, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(unset)");
    if (c.value)
      setenv(name.c_str(), c.value, 1);
    else
      unsetenv(name.c_str());
    zib::MouseDriverState child;
    child.x = child.y = 40;
    EXPECT_EQ(zib::inherit_mouse(child), c.held);
    EXPECT_EQ(child.x, c.x);
    EXPECT_EQ(child.y, c.y);
    EXPECT_EQ(child.buttons, c.held);
  }
  unsetenv(name.c_str());
}
