// The DOS screen as tmux shows it: capture-pane -e output in, text buffer cells out.
#include "terminal/dos_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

namespace zib::terminal {
namespace {

uint16_t cell(const DosScreen& s, int x, int y) { return s.cells[(y - 1) * kColumns + (x - 1)]; }

std::string row_text(const DosScreen& s, int y, int length) {
  std::string text;
  for (int x = 1; x <= length; ++x) text += static_cast<char>(cell(s, x, y) & 0xFF);
  return text;
}

TEST(PaneCapture, TextColoursAndCursor) {
  const std::string capture =
      "line one\n"
      "\x1b[31mred\x1b[39m \x1b[1;34mB\x1b[0m \x1b[7mR\x1b[27m\n"
      "\x1b[38;5;196mx\x1b[48;5;21my\x1b[0m\x1b[38;2;255;255;85mz\x1b[0m\n"
      "\xe2\x94\x80\xe2\x82\xac\xc3\xa9\n";
  const DosScreen s = parse_pane_capture(capture, 4, 4);
  EXPECT_EQ(row_text(s, 1, 9), "line one ");
  EXPECT_EQ(cell(s, 1, 1), 0x0700 | 'l');
  EXPECT_EQ(cell(s, 1, 2), 0x0400 | 'r') << "ANSI red is VGA 4";
  EXPECT_EQ(cell(s, 5, 2), 0x0900 | 'B') << "bold blue is light blue";
  EXPECT_EQ(cell(s, 7, 2), 0x7000 | 'R') << "reverse video";
  EXPECT_EQ(cell(s, 8, 2), 0x0720) << "the rest of a line is blank";
  EXPECT_EQ(cell(s, 1, 3), 0x0400 | 'x') << "xterm 196 is nearest VGA red";
  EXPECT_EQ(cell(s, 2, 3), 0x1400 | 'y') << "xterm 21 background is nearest VGA blue";
  EXPECT_EQ(cell(s, 3, 3), 0x0E00 | 'z') << "truecolor yellow";
  EXPECT_EQ(cell(s, 1, 4), 0x07C4) << "box drawing through code page 437";
  EXPECT_EQ(cell(s, 2, 4), 0x0700 | '?') << "no code page 437 glyph";
  EXPECT_EQ(cell(s, 3, 4), 0x0782);
  EXPECT_EQ(s.cursor_x, 5);
  EXPECT_EQ(s.cursor_y, 5);
}

TEST(PaneCapture, TallPaneKeepsTheRowsUpToTheCursorAndWideOnesAreCut) {
  std::string capture;
  for (int line = 1; line <= 40; ++line) capture += "L" + std::to_string(line) + std::string(100, '.') + "\n";
  const DosScreen s = parse_pane_capture(capture, 90, 29);  // cursor on line 30, column 91
  EXPECT_EQ(row_text(s, 1, 3), "L6.");
  EXPECT_EQ(row_text(s, 25, 3), "L30");
  EXPECT_EQ(s.cursor_y, 25);
  EXPECT_EQ(s.cursor_x, 80);
  const DosScreen low = parse_pane_capture(capture, 0, 2);
  EXPECT_EQ(row_text(low, 1, 3), "L1.");
  EXPECT_EQ(low.cursor_y, 3);
}

TEST(PaneCapture, MalformedSequencesAreHarmless) {
  const DosScreen s = parse_pane_capture("\x1b[38;5m\x1b[38;2;1ma\x1b[999999999999mb\x1b", 0, 0);
  EXPECT_EQ(cell(s, 1, 1) & 0xFF, 'a');
  EXPECT_EQ(cell(s, 2, 1) & 0xFF, 'b');
}

}  // namespace
}  // namespace zib::terminal

// The pane and its server, from TMUX_PANE and TMUX, before anything is run: a pane id is '%'
// and digits; the server's socket comes from TMUX and its binary from the server's process.
TEST(TmuxServer, PaneIdsAndTheServerFromTheEnvironment) {
  for (const char* good : {"%0", "%17"}) EXPECT_TRUE(zib::terminal::is_pane_id(good)) << good;
  for (const char* bad : {"", "%", "17", "%1 -F x", "%1;touch x", "%-1", "%1\n"})
    EXPECT_FALSE(zib::terminal::is_pane_id(bad)) << bad;
  EXPECT_FALSE(zib::terminal::is_pane_id(nullptr));

  for (const char* bad : {"", "/tmp/socket", "/tmp/socket,12", ",1,0"})
    EXPECT_FALSE(zib::terminal::find_tmux_server(bad)) << bad;
  EXPECT_FALSE(zib::terminal::find_tmux_server(nullptr));
  // A process that is not a tmux (this test) is not taken for the server: "tmux" along PATH.
  const std::string self = "/tmp/with,comma/default," + std::to_string(getpid()) + ",0";
  const auto server = zib::terminal::find_tmux_server(self.c_str());
  ASSERT_TRUE(server);
  EXPECT_EQ(server->socket, "/tmp/with,comma/default");
  EXPECT_EQ(server->binary, "tmux");
}
