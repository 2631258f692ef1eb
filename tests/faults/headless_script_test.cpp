// Faults found by fuzzing the headless host, each with the case that showed it.
#include <gtest/gtest.h>

#include "dos.h"
#include "headless/headless.h"

namespace {

// Keys scripted while the program only polls the mouse (the article viewer's thumb drag) fill
// the BIOS buffer; the next key then waits for room and holds up the pointer events behind it.
// The program can never see the release it waits for, so the host must stop it as it stops a
// program with no script left, not let it spin forever.
TEST(HeadlessScript, KeysWaitingForAFullBufferStopAProgramThatPollsOnlyTheMouse) {
  zib::HeadlessOptions options;
  options.idle_limit_ms = 50;
  zib::Headless pc(options);
  pc.mouse(79, 6, 1);
  for (int i = 0; i < 20; ++i) pc.key('a', 30, 1);  // five more than the buffer holds
  pc.mouse(79, 12, 0, 1);                           // the release, behind the keys

  REGPACK reset{};
  intr(0x33, &reset);
  bool stopped = false;
  long polls = 0;
  try {
    for (; polls < 1000000; ++polls) {
      REGPACK status{};
      status.r_ax = 3;
      intr(0x33, &status);
      // The first read sees the pointer arrive at the press's cell, the press after it.
      if (polls > 0) ASSERT_NE(status.r_bx & 1, 0) << "the release overtook the keys";
    }
  } catch (const zib::ScriptExhausted&) {
    stopped = true;
  }
  EXPECT_TRUE(stopped) << "still polling after " << polls << " mouse reads";
}

}  // namespace
