// The picture viewer: command line, drawing, palette order, the wait and its two mends, and
// the two builds' pictures. Runs the viewer's main (compiled as zibview_main, picture set A)
// on the headless host.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "conio.h"
#include "dos.h"
#include "headless/headless.h"
#include "pictures.h"
#include "zibmouse.h"

int zibview_main(int argc, char** argv);
void DisplayPicRect(short putx, short puty, short minx, short miny, short mostx, short mosty,
                    short num);
void DisplayPicPal(short num);
extern unsigned char CurrentPal[256 * 3];

namespace {

const std::string kToken = ZIB_LAUNCH_TOKEN;
const std::string kRefused = "\n\nBad parameters!\n\n";

// Runs the viewer's main with the given arguments (the program name is added).
int run_viewer(const std::vector<std::string>& args) {
  std::vector<std::string> owned{"ZIB2.DAT"};
  owned.insert(owned.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : owned) argv.push_back(a.data());
  argv.push_back(nullptr);
  return zibview_main(static_cast<int>(owned.size()), argv.data());
}

const unsigned char (*picture(int n))[200] {
  return n == 1 ? Pic1 : n == 2 ? Pic2 : Pic3;
}
const unsigned char* palette(int n) {
  return n == 1 ? PicPal1 : n == 2 ? PicPal2 : PicPal3;
}

// True when the frame (rows of 320) holds picture n at its own position.
bool frame_shows(const uint8_t* frame, int n) {
  for (int y = 0; y < 200; y++)
    for (int x = 0; x < 320; x++)
      if (frame[y * 320 + x] != picture(n)[x][y]) return false;
  return true;
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

TEST(ViewerCommandLine, RefusesBadLinesAndAcceptsWhatTheRuntimeReadsAsOneToThree) {
  struct Case {
    std::vector<std::string> args;
    int picture;  // 0: refused
  } cases[] = {
      {{}, 0},
      {{"1", kToken}, 0},
      {{"1", kToken, "0", "extra"}, 0},
      {{"0", kToken, "0"}, 0},
      {{"4", kToken, "0"}, 0},
      {{"-1", kToken, "0"}, 0},
      {{"two", kToken, "0"}, 0},
      {{"", kToken, "0"}, 0},
      {{"1", lower(kToken), "0"}, 0},
      {{"1", kToken + "X", "0"}, 0},
      {{"1", kToken.substr(0, 5), "0"}, 0},
      {{"1", "", "0"}, 0},
      {{"9", "WRONGS", "0"}, 0},  // two faults, one message
      {{"3", kToken, "0"}, 3},
      {{" 2", kToken, "0"}, 2},
      {{"\t+2", kToken, "0"}, 2},
      {{"02", kToken, "0"}, 2},
      {{"2x", kToken, "0"}, 2},
      {{"65537", kToken, "0"}, 1},  // the low 16 bits of what was read
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& a : c.args) line += "[" + a + "] ";
    SCOPED_TRACE(line);
    zib::Headless pc;
    int bios_calls = 0;
    pc.on_interrupt([&](int n, const REGPACK&) { bios_calls += n == 0x10; });
    pc.key('q', 0, 5);
    int status = run_viewer(c.args);
    if (c.picture == 0) {
      EXPECT_EQ(status, 1);
      EXPECT_EQ(pc.real_stdout(), kRefused);
      EXPECT_EQ(bios_calls, 0);  // the display untouched
      EXPECT_EQ(pc.video_mode(), 3);
    } else {
      EXPECT_EQ(status, 0);
      EXPECT_EQ(pc.real_stdout(), "");
      EXPECT_EQ(std::vector<uint8_t>(pc.dac(), pc.dac() + 768),
                std::vector<uint8_t>(palette(c.picture), palette(c.picture) + 768));
      EXPECT_EQ(pc.video_mode(), 3);
    }
  }
}

TEST(ViewerCommandLine, MouseFlagIsReadAsADecimalNumberToo) {
  struct Case {
    const char* flag;
    short mouse;
  } cases[] = {{"0", 0}, {"1", 1}, {"7", 7}, {" -1", -1}, {"65536", 0}, {"yes", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flag);
    zib::Headless pc;
    Mouse = InitMouse();
    pc.key('q', 0, 5);
    EXPECT_EQ(run_viewer({"1", kToken, c.flag}), 0);
    EXPECT_EQ(Mouse, c.mouse);
  }
}

// The real builds refuse without touching the terminal: their standard output is the message
// and nothing else (no escape sequence of a screen being taken).
TEST(ViewerCommandLine, BothBuildsRefuseAsProgramsOfTheirOwn) {
  for (const char* path : {ZIB2_PATH, ZIB3_PATH}) {
    for (const char* args : {"", " 1 ZIBXXX 0", " 4 " ZIB_LAUNCH_TOKEN " 0"}) {
      std::string command = std::string("'") + path + "'" + args + " </dev/null 2>&1";
      SCOPED_TRACE(command);
      FILE* p = popen(command.c_str(), "r");
      ASSERT_NE(p, nullptr);
      std::string out;
      char buffer[256];
      for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
      int status = pclose(p);
      EXPECT_EQ(out, kRefused);
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), 1);
    }
  }
}

// DisplayPicRect on a frame filled with a marker: which screen columns and rows receive which
// picture bytes, and which keep what they held.
TEST(ViewerDrawing, DisplayPicRectMovesAndClipsEachAxisOnItsOwn) {
  struct Case {
    short putx, puty, num;
  } cases[] = {{0, 0, 1},   {10, 0, 1},    {-10, 0, 2}, {0, 7, 3},
               {-5, -9, 1}, {319, 199, 2}, {320, 0, 1}, {0, 0, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "putx " << c.putx << " puty " << c.puty << " num " << c.num);
    zib::Headless pc;
    auto* screen = static_cast<uint8_t*>(MK_FP(0xA000, 0));
    std::fill(screen, screen + 64000, 0xEE);
    DisplayPicRect(c.putx, c.puty, 0, 0, 319, 199, c.num);
    int wrong = 0;
    for (int row = 0; row < 200; row++)
      for (int column = 0; column < 320; column++) {
        int x = column - c.putx, y = row - c.puty;
        bool covered = c.num >= 1 && c.num <= 3 && x >= 0 && x < 320 && y >= 0 && y < 200;
        uint8_t expected = covered ? picture(c.num)[x][y] : 0xEE;
        wrong += pc.frame()[row * 320 + column] != expected;
      }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(ViewerDrawing, DisplayPicRectCopiesOnlyTheSourceRectangle) {
  zib::Headless pc;
  auto* screen = static_cast<uint8_t*>(MK_FP(0xA000, 0));
  std::fill(screen, screen + 64000, 0xEE);
  DisplayPicRect(100, 50, 20, 30, 29, 34, 2);  // 10 x 5 pixels to (120, 80)
  for (int row = 0; row < 200; row++)
    for (int column = 0; column < 320; column++) {
      bool inside = column >= 120 && column <= 129 && row >= 80 && row <= 84;
      uint8_t expected = inside ? Pic2[column - 100][row - 50] : 0xEE;
      ASSERT_EQ(pc.frame()[row * 320 + column], expected) << column << "," << row;
    }
}

TEST(ViewerDrawing, DisplayPicPalOfAnUnknownPictureLoadsThePaletteUnchanged) {
  zib::Headless pc;
  DisplayPicPal(3);
  DisplayPicPal(0);
  EXPECT_TRUE(std::equal(pc.dac(), pc.dac() + 768, PicPal3));
  EXPECT_TRUE(std::equal(CurrentPal, CurrentPal + 768, PicPal3));
}

// What the display does, call by call: mode 13h, all black, the picture drawn while black,
// its palette loaded in one call of all 256 registers, then text mode.
TEST(ViewerRun, BlacksOutDrawsThenLoadsThePaletteAndEndsInTextMode) {
  for (int n = 1; n <= 3; n++) {
    SCOPED_TRACE(n);
    zib::Headless pc;
    struct Step {
      int ax, mode;
      bool dac_black, frame_black, frame_picture, dac_picture;
      int first, count;
    };
    std::vector<Step> steps;
    pc.on_interrupt([&](int intno, const REGPACK& r) {
      if (intno != 0x10) return;
      const uint8_t* f = pc.frame();
      steps.push_back({r.r_ax, pc.video_mode(),
                       std::all_of(pc.dac(), pc.dac() + 768, [](uint8_t v) { return v == 0; }),
                       std::all_of(f, f + 64000, [](uint8_t v) { return v == 0; }),
                       frame_shows(f, n), std::equal(pc.dac(), pc.dac() + 768, palette(n)), r.r_bx,
                       r.r_cx});
    });
    pc.key(' ', 0, 10);
    ASSERT_EQ(run_viewer({std::to_string(n), kToken, "0"}), 0);
    ASSERT_EQ(steps.size(), 4u);
    EXPECT_EQ(steps[0].mode, 0x13);
    EXPECT_TRUE(steps[0].frame_black);
    EXPECT_EQ(steps[1].ax, 0x1012);  // black-out, before anything is drawn
    EXPECT_TRUE(steps[1].dac_black);
    EXPECT_TRUE(steps[1].frame_black);
    EXPECT_EQ(steps[2].ax, 0x1012);  // the picture is all there when its palette loads
    EXPECT_TRUE(steps[2].frame_picture);
    EXPECT_TRUE(steps[2].dac_picture);
    EXPECT_EQ(steps[2].first, 0);
    EXPECT_EQ(steps[2].count, 256);
    EXPECT_EQ(steps[3].mode, 3);
  }
}

// The wait. Times are virtual; the picture shows at about 0 ms. `ends_ms` bounds when main
// returned: a wait ended by the key at 300 ms returns after it, one ended by a click before.
TEST(ViewerWait, EndsOnAKeyOrOnAClickAfterThePictureShowed) {
  struct Case {
    const char* name;
    const char* flag;
    bool held_at_start;  // a button is down as the picture shows (the click that chose it)
    std::vector<std::pair<unsigned, int64_t>> mouse;  // buttons, at ms
    bool ended_by_click;
  } cases[] = {
      {"no mouse: a click is ignored", "0", false, {{1, 50}, {0, 80}}, false},
      {"mouse: a click ends it", "1", false, {{1, 50}, {0, 80}}, true},
      {"any nonzero flag is a mouse", "2", false, {{2, 50}, {0, 80}}, true},
      {"held button released: still waits", "1", true, {{0, 50}}, false},
      {"held button released and pressed again", "1", true, {{0, 50}, {1, 100}}, true},
      {"held left, right pressed", "1", true, {{3, 50}}, true},
      {"press and release between two looks", "1", false, {{4, 50}, {0, 50}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zib::Headless pc;
    Mouse = InitMouse();
    if (c.held_at_start) {  // down before the viewer starts: its first read sees it held
      short x = 0, y = 0, b = 0;
      pc.mouse(10, 10, 1);
      kbhit();
      GetMouseStatus(&x, &y, &b);
      GetMouseStatus(&x, &y, &b);
    }
    int64_t at = 0;
    for (auto [buttons, when] : c.mouse) {
      pc.mouse(10, 10, buttons, when - at);
      at = when;
    }
    pc.key('x', 0, 300 - at);
    ASSERT_EQ(run_viewer({"1", kToken, c.flag}), 0);
    if (c.ended_by_click) {
      EXPECT_LT(pc.now_ms(), 300);
    } else {
      EXPECT_GE(pc.now_ms(), 300);
    }
    EXPECT_EQ(pc.video_mode(), 3);
  }
}

// Started by hand with a mouse flag on a PC without a driver: every driver call comes back
// unanswered, so no button ever shows and only a key ends the picture.
TEST(ViewerWait, MouseFlagWithoutDriverWaitsForAKey) {
  for (const char* flag : {"1", "7"}) {
    SCOPED_TRACE(flag);
    zib::HeadlessOptions options;
    options.mouse = false;
    zib::Headless pc(options);
    reg = {};  // as at program start
    pc.key('x', 0, 300);
    ASSERT_EQ(run_viewer({"3", kToken, flag}), 0);
    EXPECT_GE(pc.now_ms(), 300);
    EXPECT_FALSE(kbhit());
    EXPECT_EQ(pc.video_mode(), 3);
  }
}

// After the wait a key still waiting is dropped, with or without a mouse, and never half of
// one. With a mouse that is the key that ended the wait; without one the wait reads one code,
// so an extended key is dropped whole, and a key typed after a plain one goes too. Either way
// an extended key leaves neither of its codes for the reader.
TEST(ViewerWait, DropsTheKeyStillWaitingAfterTheWait) {
  const struct {
    const char* flag;
    bool extended_first, extended_second;  // Alt+D or Space, then Alt+N or 'n'
    bool second_stays;
  } cases[] = {
      {"1", false, false, true},  {"1", true, false, true},   {"0", true, false, true},
      {"0", false, false, false}, {"0", false, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "mouse " << c.flag << (c.extended_first ? " Alt+D" : " Space")
                                    << (c.extended_second ? " Alt+N" : " n"));
    zib::Headless pc;
    Mouse = InitMouse();
    if (c.extended_first)
      pc.extended(32, 20);
    else
      pc.key(' ', 57, 20);
    if (c.extended_second)
      pc.extended(49);
    else
      pc.key('n', 49);
    ASSERT_EQ(run_viewer({"1", kToken, c.flag}), 0);
    if (c.second_stays) {
      ASSERT_TRUE(kbhit());
      EXPECT_EQ(getch(), 'n');
    }
    EXPECT_FALSE(kbhit());
  }
}

std::vector<char> read_all(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each build carries its own set: every picture and palette of set A is inside ZIB2.DAT and
// not inside ZIB3.DAT, and the other way round.
TEST(ViewerBuilds, EachBuildCarriesItsOwnPictureSet) {
  const std::vector<char> zib2 = read_all(ZIB2_PATH), zib3 = read_all(ZIB3_PATH);
  const std::vector<char> set_a = read_all(PICTURES_A), set_b = read_all(PICTURES_B);
  const size_t each = 64000 + 768;
  ASSERT_EQ(set_a.size(), 3 * each);
  ASSERT_EQ(set_b.size(), 3 * each);
  auto holds = [](const std::vector<char>& file, const char* data, size_t size) {
    return std::search(file.begin(), file.end(), data, data + size) != file.end();
  };
  for (int n = 0; n < 3; n++) {
    SCOPED_TRACE(n + 1);
    const char* a = set_a.data() + n * each;
    const char* b = set_b.data() + n * each;
    EXPECT_TRUE(holds(zib2, a, 64000));
    EXPECT_TRUE(holds(zib2, a + 64000, 768));
    EXPECT_FALSE(holds(zib3, a, 64000));
    EXPECT_TRUE(holds(zib3, b, 64000));
    EXPECT_TRUE(holds(zib3, b + 64000, 768));
    EXPECT_FALSE(holds(zib2, b, 64000));
  }
  // The test build links set A: its arrays are the ones ZIB2 carries.
  EXPECT_TRUE(std::equal(&Pic1[0][0], &Pic1[0][0] + 64000,
                         reinterpret_cast<const unsigned char*>(set_a.data())));
}

}  // namespace
