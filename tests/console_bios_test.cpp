// The video BIOS (INT 10h), the memory segments, the keyboard buffer and the timer on the
// virtual clock, including the running deadline of delay on a host where drawing costs time.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "conio.h"
#include "dos.h"
#include "headless/headless.h"
#include "machine.h"

namespace {

REGPACK video_call(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0,
                   uint16_t es = 0) {
  REGPACK r{};
  r.r_ax = ax;
  r.r_bx = bx;
  r.r_cx = cx;
  r.r_dx = dx;
  r.r_es = es;
  intr(0x10, &r);
  return r;
}

TEST(VideoBios, ModeSetsClearTheirMemory) {
  zib::HeadlessOptions options;
  options.dos_screen.assign(2000, 0x1E41);
  options.cursor_x = 7;
  options.cursor_y = 9;
  zib::Headless pc(options);
  auto* frame = static_cast<uint8_t*>(MK_FP(0xA000, 0));
  std::memset(frame, 5, 64000);
  video_call(0x0013);
  EXPECT_EQ(pc.video_mode(), 0x13);
  EXPECT_EQ(pc.frame()[0], 0);
  EXPECT_EQ(pc.frame()[63999], 0);
  EXPECT_EQ(pc.cell(1, 1), 0x1E41);  // text memory is not the frame's
  frame[320 * 199 + 319] = 9;
  video_call(0x0003);
  EXPECT_EQ(pc.video_mode(), 3);
  EXPECT_EQ(pc.cell(1, 1), 0x0720);
  EXPECT_EQ(pc.cell(80, 25), 0x0720);
  EXPECT_EQ(pc.cursor_x(), 1);
  EXPECT_EQ(pc.cursor_y(), 1);
  EXPECT_EQ(video_call(0x0F00).r_ax & 0xFF, 3);
}

TEST(VideoBios, LoadsABlockOfDacRegistersFromAFarAddress) {
  zib::Headless pc;
  uint8_t palette[256 * 3];
  for (int i = 0; i < 768; ++i) palette[i] = static_cast<uint8_t>(i);
  unsigned short segment = 0, offset = 0;
  far_address(palette, &segment, &offset);
  video_call(0x1012, 0, 256, offset, segment);
  EXPECT_EQ(pc.dac()[0], 0);
  EXPECT_EQ(pc.dac()[63], 63);
  EXPECT_EQ(pc.dac()[64], 0);  // six bits kept
  EXPECT_EQ(pc.dac()[767], 767 & 0xFF & 0x3F);

  uint8_t three[6] = {1, 2, 3, 4, 5, 6};
  far_address(three, &segment, &offset);
  video_call(0x1012, 10, 2, offset, segment);  // registers 10 and 11 only
  EXPECT_EQ(pc.dac()[30], 1);
  EXPECT_EQ(pc.dac()[35], 6);
  EXPECT_EQ(pc.dac()[36], 36);
  video_call(0x1012, 255, 100, offset, segment);  // a block past the end stops at 255
  EXPECT_EQ(pc.dac()[765], 1);
  EXPECT_EQ(pc.dac()[767], 3);
}

TEST(Memory, SegmentsGiveTheTextAndFrameBuffers) {
  zib::Headless pc;
  auto* text = static_cast<uint16_t*>(MK_FP(0xB800, 0));
  text[(3 - 1) * 80 + (5 - 1)] = 0x4E58;
  EXPECT_EQ(pc.cell(5, 3), 0x4E58);
  auto* bytes = static_cast<uint8_t*>(MK_FP(0xB800, 0));
  EXPECT_EQ(bytes[((3 - 1) * 80 + (5 - 1)) * 2], 'X');  // character byte, then attribute
  EXPECT_EQ(bytes[((3 - 1) * 80 + (5 - 1)) * 2 + 1], 0x4E);
  EXPECT_EQ(MK_FP(0xB800, 160), bytes + 160);
  EXPECT_EQ(MK_FP(0xB800, 4000), nullptr);
  EXPECT_EQ(MK_FP(0xA000, 64000), nullptr);
  EXPECT_EQ(MK_FP(0x1234, 0), nullptr);
}

TEST(Interrupts, ObserverSeesReturnedRegistersAndOthersPassUnchanged) {
  zib::Headless pc;
  int seen = 0;
  REGPACK last{};
  pc.on_interrupt([&](int n, const REGPACK& r) {
    seen = n;
    last = r;
  });
  REGPACK r{};
  r.r_ax = 0x1234;
  r.r_bx = 0x5678;
  intr(0x21, &r);
  EXPECT_EQ(seen, 0x21);
  EXPECT_EQ(r.r_ax, 0x1234);
  EXPECT_EQ(r.r_bx, 0x5678);
  r = {};
  intr(0x33, &r);
  EXPECT_EQ(last.r_ax, 0xFFFF);
}

TEST(Keyboard, ExtendedKeysGiveZeroThenTheScanCode) {
  zib::Headless pc;
  pc.extended(72);
  pc.key(13, 28);
  EXPECT_EQ(getch(), 0);
  EXPECT_TRUE(kbhit());  // the scan code waits
  EXPECT_EQ(getch(), 72);
  EXPECT_EQ(getch(), 13);
  EXPECT_FALSE(kbhit());
}

TEST(Keyboard, TheBiosBufferHoldsFifteenStrokes) {
  zib::Headless pc;
  for (int i = 0; i < 20; ++i) zib::machine().key_stroke({static_cast<uint8_t>('a' + i), 0});
  std::string got;
  while (kbhit()) got += static_cast<char>(getch());
  EXPECT_EQ(got, "abcdefghijklmno");
}

TEST(Keyboard, KeysTypedDuringADelayWait) {
  zib::Headless pc;
  pc.text("xy", 30);
  delay(100);
  EXPECT_EQ(pc.now_ms(), 100);
  EXPECT_EQ(getch(), 'x');
  EXPECT_EQ(getch(), 'y');
  EXPECT_EQ(pc.now_ms(), 100);
}

TEST(Keyboard, GetchWaitsForTheScriptedKey) {
  zib::Headless pc;
  pc.key('k', 0, 250);
  EXPECT_EQ(getch(), 'k');
  EXPECT_EQ(pc.now_ms(), 250);
}

TEST(Idle, KbhitGivesUpAMillisecondAndPresentsOnlyChanges) {
  zib::Headless pc;
  int ticks = 0;
  pc.on_tick([&] { ++ticks; });
  kbhit();
  const int presents = pc.presents();
  EXPECT_EQ(presents, 1);  // the first poll shows the screen even though nothing changed
  const int64_t start = pc.now_ms();
  for (int i = 0; i < 10; ++i) EXPECT_FALSE(kbhit());
  EXPECT_EQ(pc.now_ms() - start, 10);
  EXPECT_EQ(ticks, 11);
  EXPECT_EQ(pc.presents(), presents);  // nothing changed, nothing presented
  cprintf("x");
  kbhit();
  EXPECT_EQ(pc.presents(), presents + 1);
  static_cast<uint16_t*>(MK_FP(0xB800, 0))[5] = 0x0741;  // straight into the buffer
  kbhit();
  EXPECT_EQ(pc.presents(), presents + 2);
  REGPACK r{};
  intr(0x33, &r);
  r.r_ax = 1;
  intr(0x33, &r);  // the mouse cursor appearing is a change too
  kbhit();
  EXPECT_EQ(pc.presents(), presents + 3);
}

TEST(Idle, AQuietSpellLengthensThePollsUntilSomethingHappens) {
  zib::HeadlessOptions options;
  options.idle_limit_ms = 60000;
  zib::Headless pc(options);
  const auto step = [&] {
    const int64_t before = pc.now_ms();
    kbhit();
    return pc.now_ms() - before;
  };
  const auto quiet_until = [&](int64_t ms) {
    while (pc.now_ms() < ms) kbhit();
  };
  EXPECT_EQ(step(), 1);
  quiet_until(300);
  const int64_t grown = step();  // still: the slice grows with the spell
  EXPECT_GT(grown, 4);
  EXPECT_LE(grown, 250);
  quiet_until(5000);
  EXPECT_EQ(step(), 250);  // and stops growing
  pc.key('a');
  EXPECT_TRUE(kbhit());
  getch();
  EXPECT_EQ(step(), 1);  // input ends the quiet spell
  quiet_until(pc.now_ms() + 2000);
  cprintf("x");
  EXPECT_EQ(step(), 1);  // so does drawing

  // A held button keeps a quiet poll short: the program acts on it at every pass.
  pc.mouse(10, 10, 1);
  kbhit();
  for (int i = 0; i < 2; ++i) {  // the pointer arrives, then the press shows
    REGPACK r{};
    r.r_ax = 3;
    intr(0x33, &r);
  }
  quiet_until(pc.now_ms() + 2000);
  EXPECT_EQ(step(), 4);
  pc.mouse(10, 10, 0);
  kbhit();
  EXPECT_EQ(step(), 1);
  quiet_until(pc.now_ms() + 2000);
  EXPECT_EQ(step(), 250);

  // Input that came in getch ends the spell too, and a scripted event comes on time.
  pc.key('b', 0, 3000);
  const int64_t asked = pc.now_ms();
  EXPECT_EQ(getch(), 'b');
  EXPECT_EQ(pc.now_ms() - asked, 3000);
  EXPECT_EQ(step(), 1);
  pc.key('c', 0, 1234);
  const int64_t polled = pc.now_ms();
  while (!kbhit()) {
  }
  EXPECT_EQ(pc.now_ms() - polled, 1234);
}

TEST(Idle, AnEmptyScriptEndsPollingButNotDelays) {
  zib::HeadlessOptions options;
  options.idle_limit_ms = 100;
  zib::Headless pc(options);
  delay(1000);  // waiting on the timer is no poll
  EXPECT_EQ(pc.now_ms(), 1000);
  EXPECT_THROW(while (true) kbhit(), zib::ScriptExhausted);
  EXPECT_GE(pc.now_ms(), 1100);  // after the idle limit of polling, not before
  EXPECT_LE(pc.now_ms(), 1105);
  pc.key('a', 0, 500);  // a new script runs again
  EXPECT_EQ(getch(), 'a');
  EXPECT_THROW(getch(), zib::ScriptExhausted);
}

TEST(Delay, AdvancesTheVirtualClockAndPresentsFirst) {
  zib::Headless pc;
  const int64_t start = pc.now_ms();
  cprintf("changed");
  const int presents = pc.presents();
  for (unsigned ms : {1u, 2u, 8u, 15u, 100u, 150u}) delay(ms);
  EXPECT_EQ(pc.now_ms() - start, 276);
  EXPECT_EQ(pc.presents(), presents + 1);
}

// A host on which presenting costs time, as a real terminal does.
class SlowHost final : public zib::Host {
 public:
  int64_t now = 0;
  int64_t present_cost_us;
  explicit SlowHost(int64_t cost) : present_cost_us(cost) {}
  void attach(zib::Machine&) override {}
  void detach() override {}
  int64_t now_us() override { return now; }
  void present() override { now += present_cost_us; }
  void pump(int64_t deadline_us) override { now = std::max(now, deadline_us); }
  bool has_mouse() override { return false; }
  void bell() override {}
  int run_child(const std::string&, const std::vector<std::string>&) override { return -1; }
};

TEST(Delay, KeepsARunningDeadlineDespiteDrawingTime) {
  struct Case {
    int64_t present_cost_us;
    int64_t expected_total_us;
  } cases[] = {
      {300, 100 * 1000},  // drawing time absorbed by the deadline
      {0, 100 * 1000},
      {5000, 100 * 5000},  // slower than the delays: each one starts afresh
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.present_cost_us);
    auto host = std::make_unique<SlowHost>(c.present_cost_us);
    SlowHost* h = host.get();
    zib::install_machine(std::move(host));
    gotoxy(1, 1);
    const int64_t start = h->now;
    for (int i = 0; i < 100; ++i) {
      putch('a' + i % 26);  // one change per step, presented by the delay
      delay(1);
    }
    EXPECT_NEAR(static_cast<double>(h->now - start), static_cast<double>(c.expected_total_us),
                c.expected_total_us * 0.02);
    zib::install_machine(nullptr);
  }
}

TEST(Delay, APollBetweenDelaysStartsANewSequence) {
  auto host = std::make_unique<SlowHost>(0);
  SlowHost* h = host.get();
  zib::install_machine(std::move(host));
  delay(10);
  h->now += 50000;  // the program waited 50 ms for input
  kbhit();
  const int64_t start = h->now;
  delay(10);
  EXPECT_EQ(h->now - start, 10000);  // not cut short to catch up the 50 ms
  zib::install_machine(nullptr);
}

}  // namespace
