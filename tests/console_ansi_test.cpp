// The DOS console's ANSI driver on a Video of its own (sequences in; cells, cursor and
// attribute out), and standard output through it once a program has taken the screen.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "ansi.h"
#include "conio.h"
#include "headless/headless.h"
#include "machine.h"

namespace {

struct Screen {
  zib::Video video;
  zib::AnsiConsole console{video};
  Screen() { video.text.fill(0x0720); }
  uint16_t cell(int x, int y) const { return video.text[(y - 1) * 80 + (x - 1)]; }
  std::string row(int y) const {
    std::string s;
    for (int x = 1; x <= 80; ++x) s += static_cast<char>(cell(x, y) & 0xFF);
    return s;
  }
};

struct CellCheck {
  int x, y;
  uint16_t cell;
};

struct AnsiCase {
  const char* name;
  std::string input;
  int cursor_x, cursor_y;
  int attribute;  // -1: not checked
  std::vector<CellCheck> cells;
};

TEST(AnsiDriver, SequencesInCellsCursorAndAttributeOut) {
  const AnsiCase cases[] = {
      {"plain text", "ab", 3, 1, 0x07, {{1, 1, 0x0761}, {2, 1, 0x0762}}},
      {"CUP row;column", "\x1b[5;10HX", 11, 5, -1, {{10, 5, 0x0758}}},
      {"f like H", "\x1b[2;3f", 3, 2, -1, {}},
      {"H alone homes", "\x1b[9;9H\x1b[H", 1, 1, -1, {}},
      {"empty and zero parameters count as 1 for moves", "\x1b[0;0H\x1b[;5H", 5, 1, -1, {}},
      {"row past the last line ignores the sequence", "\x1b[3;3H\x1b[26;10H", 3, 3, -1, {}},
      {"column past 80 clamps", "\x1b[4;200H", 80, 4, -1, {}},
      {"A B C D with counts", "\x1b[10;10H\x1b[3A\x1b[2B\x1b[5C\x1b[D", 14, 9, -1, {}},
      {"moves clamp at the edges", "\x1b[99A\x1b[99D", 1, 1, -1, {}},
      {"moves clamp at the far edges", "\x1b[40B\x1b[90C", 80, 25, -1, {}},
      {"parameters are kept in one byte", "\x1b[1;300H", 44, 1, -1, {}},
      {"save and restore", "\x1b[7;8H\x1b[s\x1b[20;1H\x1b[u", 8, 7, -1, {}},
      {"K clears to end of line in the attribute",
       "abc\x1b[1;2H\x1b[44m\x1b[K",
       2,
       1,
       0x17,
       {{1, 1, 0x0761}, {2, 1, 0x1720}, {80, 1, 0x1720}, {1, 2, 0x0720}}},
      {"J clears the screen and homes", "\x1b[10;10Hx\x1b[2J", 1, 1, -1, {{10, 10, 0x0720}}},
      {"m 0 1 5", "\x1b[1;5m", 1, 1, 0x8F, {}},
      {"m colours map ANSI to IBM order", "\x1b[31;42m", 1, 1, 0x24, {}},
      {"m 33 44 = brown on blue", "\x1b[33;44m", 1, 1, 0x16, {}},
      {"m 4 sets foreground blue", "\x1b[37;41;4m", 1, 1, 0x41, {}},
      {"m 7 reverse keeps only blink", "\x1b[1;5;32;7m", 1, 1, 0xF0, {}},
      {"m 4 sets the whole foreground", "\x1b[1;4m", 1, 1, 0x01, {}},
      {"m 8 keeps only bits 3 and 7", "\x1b[1;5;36;45;8m", 1, 1, 0x88, {}},
      {"m left to right", "\x1b[1;31;0;32m", 1, 1, 0x02, {}},
      {"m empty resets", "\x1b[1;31m\x1b[m", 1, 1, 0x07, {}},
      {"ESC[0;m resets", "\x1b[1;31m\x1b[0;m", 1, 1, 0x07, {}},
      {"m unknown codes ignored", "\x1b[1m\x1b[22;39;49;99m", 1, 1, 0x0F, {}},
      {"text takes the attribute", "\x1b[1;33;44mZ", 2, 1, 0x1E, {{1, 1, 0x1E5A}}},
      {"= and ? are ignored", "\x1b[=3;?4H", 4, 3, -1, {}},
      {"unknown final letter is printed", "\x1b[5Z", 2, 1, -1, {{1, 1, 0x075A}}},
      {"ESC + non-[ drops the ESC", "\x1bQx", 3, 1, -1, {{1, 1, 0x0751}, {2, 1, 0x0778}}},
      {"CR and LF", "ab\r\ncd\ncd", 5, 3, -1, {{1, 2, 0x0763}, {3, 3, 0x0763}}},
      {"BS moves left without erasing", "ab\b\b\bc", 2, 1, -1, {{1, 1, 0x0763}, {2, 1, 0x0762}}},
      {"TAB to the next eighth column", "a\tb", 10, 1, -1, {{9, 1, 0x0762}, {5, 1, 0x0720}}},
      {"column 80 wraps at once", "\x1b[3;80Hx", 1, 4, -1, {{80, 3, 0x0778}}},
      {"wrap off stays on column 80",
       "\x1b[7l\x1b[3;79Hxyz",
       80,
       3,
       -1,
       {{79, 3, 0x0778}, {80, 3, 0x077A}, {1, 4, 0x0720}}},
      {"wrap back on", "\x1b[?7l\x1b[?7h\x1b[3;80Hx", 1, 4, -1, {}},
      {"control glyphs are printed",
       std::string("\x01\x00", 2),
       3,
       1,
       -1,
       {{1, 1, 0x0701}, {2, 1, 0x0700}}},
      {"a control byte ends a sequence", "\x1b[5\rX", 2, 1, -1, {{1, 1, 0x0758}}},
      {"a quoted key reassignment is skipped",
       "\x1b[0;59;\"dir\";13pX",
       2,
       1,
       -1,
       {{1, 1, 0x0758}}},
      {"truncated sequence at the end waits", "ab\x1b[3", 3, 1, -1, {{3, 1, 0x0720}}},
      {"many parameters", "\x1b[2;3;4;5;6;7;8;9;1;2;3;4;5;6;7;8;9;1;2H", 3, 2, -1, {}},
      {"an unclosed string gives the output back",
       "\x1b[\"" + std::string(300, 'q'),
       45,
       1,
       -1,
       {{1, 1, 0x0771}}},
      {"huge parameter count", "\x1b[" + std::string(1000, ';') + "5H", 1, 1, -1, {}},
      {"huge digits", "\x1b[" + std::string(5000, '9') + "Cx", 2, 1, -1, {{1, 1, 0x0778}}},
  };
  for (const AnsiCase& c : cases) {
    SCOPED_TRACE(c.name);
    Screen s;
    s.console.write(c.input);
    EXPECT_EQ(s.video.cursor_x, c.cursor_x);
    EXPECT_EQ(s.video.cursor_y, c.cursor_y);
    if (c.attribute >= 0) EXPECT_EQ(s.console.attribute(), c.attribute);
    for (const CellCheck& k : c.cells) EXPECT_EQ(s.cell(k.x, k.y), k.cell) << k.x << "," << k.y;
  }
}

TEST(AnsiDriver, ScrollsOnLineFeedAtRow25AndOnTheLastCell) {
  for (const std::string& input : {std::string("\x1b[25;1H\n"), std::string("\x1b[25;80Hx")}) {
    SCOPED_TRACE(input);
    Screen s;
    s.console.write("top\r\n\x1b[41msecond");
    int callbacks = 0;
    s.console.on_scroll = [&] { ++callbacks; };
    s.console.write(input);
    EXPECT_EQ(s.console.scrolls, 1);
    EXPECT_EQ(callbacks, 1);
    EXPECT_EQ(s.row(1).substr(0, 6), "second");
    EXPECT_EQ(s.cell(1, 25), 0x4720);  // the new row in the current attribute
    EXPECT_EQ(s.video.cursor_y, 25);
  }
}

TEST(AnsiDriver, ObserversSeeWritesBellsReportsAndModes) {
  Screen s;
  std::vector<std::pair<int, int>> cells;
  int bells = 0;
  std::string report;
  std::vector<int> modes;
  s.console.on_cell = [&](int x, int y) { cells.emplace_back(x, y); };
  s.console.on_bell = [&] { ++bells; };
  s.console.on_report = [&](std::string_view r) { report += r; };
  s.console.on_video_mode = [&](int m) { modes.push_back(m); };
  s.console.write("\x1b[4;7Hab\a\x1b[6n\x1b[5n");
  EXPECT_EQ(cells, (std::vector<std::pair<int, int>>{{7, 4}, {8, 4}}));
  EXPECT_EQ(s.console.cells_written, 2);
  EXPECT_EQ(bells, 1);
  EXPECT_EQ(report, "\x1b[4;9R");
  s.console.write("\x1b[=19h");
  EXPECT_EQ(s.video.mode, 0x13);
  s.console.write("\x1b[=3h");
  EXPECT_EQ(s.video.mode, 3);
  EXPECT_EQ(s.cell(7, 4), 0x0720);  // a text mode set clears the screen
  EXPECT_EQ(modes, (std::vector<int>{19, 3}));
}

TEST(AnsiDriver, RandomBytesNeverLeaveTheScreen) {
  std::mt19937 random(12345);
  const char alphabet[] = "\x1b[;0123456789=?\"ABCDHJKsumhlnfpZ\r\n\b\t\a x\x80\xff";
  for (int round = 0; round < 200; ++round) {
    Screen s;
    std::string input;
    for (int i = 0; i < 2000; ++i) input += alphabet[random() % (sizeof alphabet - 1)];
    s.console.write(input);
    ASSERT_GE(s.video.cursor_x, 1);
    ASSERT_LE(s.video.cursor_x, 80);
    ASSERT_GE(s.video.cursor_y, 1);
    ASSERT_LE(s.video.cursor_y, 25);
  }
}

TEST(DosConsole, StandardOutputIsRealBeforeAttachAndTheConsoleAfter) {
  zib::Headless pc;
  std::printf("before\n");
  EXPECT_EQ(pc.real_stdout(), "before\n");
  gotoxy(1, 24);  // takes the screen
  std::printf("\x1b[1;32mline\nnext");
  EXPECT_EQ(pc.real_stdout(), "before\n");  // nothing more reaches the real stdout
  EXPECT_EQ(pc.row_text(24).substr(0, 4), "line");
  EXPECT_EQ(pc.row_text(25).substr(0, 4), "next");  // '\n' went out as CR LF
  EXPECT_EQ(pc.attribute(1, 25), 0x0A);
  EXPECT_EQ(pc.cursor_x(), 5);
  std::printf("\n");  // LF on row 25 scrolls the whole screen
  EXPECT_EQ(pc.row_text(24).substr(0, 4), "next");
  EXPECT_EQ(pc.cursor_x(), 1);
}

TEST(DosConsole, IgnoresTheWindowAndTheConioAttributeButSharesTheCursor) {
  zib::Headless pc;
  window(10, 10, 20, 12);
  textcolor(RED);
  gotoxy(3, 2);  // screen (12, 11)
  std::printf("stdout ignores the window");
  EXPECT_EQ(pc.row_text(11).substr(11, 25), "stdout ignores the window");
  EXPECT_EQ(pc.attribute(12, 11), 0x07);
  std::printf("\x1b[2;3H");
  EXPECT_EQ(wherex(), 3 - 10 + 1);  // conio sees the moved hardware cursor
  cprintf("c");
  EXPECT_EQ(pc.cell(3, 2), 0x0463);
}

TEST(DosConsole, CursorReportArrivesAsKeys) {
  zib::Headless pc;
  gotoxy(1, 1);  // takes the screen
  std::printf("\x1b[3;12H\x1b[6n");
  std::string keys;
  while (kbhit()) keys += static_cast<char>(getch());
  EXPECT_EQ(keys, "\x1b[3;12R");
}

TEST(DosConsole, BellReachesTheHost) {
  zib::Headless pc;
  gotoxy(1, 1);
  std::printf("\a");
  putch(7);
  EXPECT_EQ(pc.bells(), 2);
}

TEST(DosConsole, StandardOutputIsGivenBackWhenTheMachineGoes) {
  FILE* before = stdout;
  for (int i = 0; i < 3; ++i) {
    zib::Headless pc;
    gotoxy(1, 1);
    std::printf("x");
    EXPECT_EQ(pc.character(1, 1), 'x');
  }
  EXPECT_EQ(stdout, before);
}

// Records what the machine asks of its host.
class RecordingHost final : public zib::Host {
 public:
  std::vector<std::string>& log;
  explicit RecordingHost(std::vector<std::string>& l) : log(l) {}
  void attach(zib::Machine&) override { log.push_back("attach"); }
  void detach() override { log.push_back(stdout == stdout_at_detach ? "detach" : "detach?"); }
  int64_t now_us() override { return 0; }
  void present() override { log.push_back("present"); }
  void pump(int64_t) override {}
  bool has_mouse() override { return false; }
  void bell() override {}
  int run_child(const std::string&, const std::vector<std::string>&) override { return -1; }
  FILE* stdout_at_detach = stdout;  // the stdout in place before attach
};

TEST(DosConsole, TheEndPresentsTheLastFrameGivesStdoutBackThenDetaches) {
  std::vector<std::string> log;
  FILE* before = stdout;
  zib::install_machine(std::make_unique<RecordingHost>(log));
  EXPECT_TRUE(log.empty());  // nothing happens before the first console call
  gotoxy(2, 2);
  EXPECT_NE(stdout, before);
  std::printf("last words");
  zib::install_machine(nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"attach", "present", "detach"}));
  EXPECT_EQ(stdout, before);
}

}  // namespace
