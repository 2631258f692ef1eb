// The terminal host end to end: the probe program in a real terminal (tmux, on a private
// server per test), keys and raw mouse bytes typed into the pane, the screen and the
// terminal's modes read back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "shell.h"

namespace {

using e2e_shell::run;

// A tmux server of our own with one pane running the probe from its folder.
class Pane {
 public:
  // With shell, the pane runs an interactive bash (job control) and the probe is typed there.
  Pane(int width, int height, const std::string& extra_env = "", bool shell = false) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    socket_ = std::string("zib-e2e-") + info->name() + "-" + std::to_string(getpid());
    for (char& c : socket_)
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') c = '-';
    pidfile_ = "/tmp/" + socket_ + ".pid";
    std::remove(pidfile_.c_str());
    const std::string dir = ZIB_PROBE_DIR;
    const std::string probe = "ZIB_PROBE_PIDFILE=" + pidfile_ + " " + extra_env + " ./terminal_e2e_probe; echo EXIT=$?";
    const std::string inner =
        "cd " + e2e_shell::quote(dir) + " && printf 'line one\\n\\033[31mred two\\033[0m\\n' && " +
        "exec env -u COLORTERM TERM=tmux-256color " +
        (shell ? "PS1='$ ' bash --norc --noprofile -i" : "sh -c " + e2e_shell::quote(probe + "; sleep 600"));
    tmux("-f /dev/null new-session -d -x " + std::to_string(width) + " -y " + std::to_string(height) +
         " -s e2e " + e2e_shell::quote(inner) + " \\; set -g escape-time 10");
    if (shell) {
      wait_for_text("$");
      literal(probe);
      keys("Enter");
    }
  }
  ~Pane() {
    tmux("kill-server");
    std::remove(pidfile_.c_str());
  }

  std::string tmux(const std::string& arguments) const {
    return run("env -u TMUX -u TMUX_PANE TERM=xterm-256color tmux -L " + socket_ + " " + arguments + " 2>/dev/null");
  }
  std::string display(const std::string& format) const {
    std::string s = tmux("display -p -t e2e " + e2e_shell::quote(format));
    while (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
  }
  std::vector<std::string> lines(bool colours = false) const {
    std::vector<std::string> rows;
    std::string text = tmux(std::string("capture-pane -p ") + (colours ? "-e " : "") + "-t e2e");
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
      rows.push_back(text.substr(start, end - start));
    return rows;
  }
  std::string line(int row, bool colours = false) const {  // 1-based
    const auto rows = lines(colours);
    return row >= 1 && row <= static_cast<int>(rows.size()) ? rows[row - 1] : "";
  }
  void keys(const std::string& names) const { tmux("send-keys -t e2e " + names); }
  void literal(const std::string& bytes) const { tmux("send-keys -t e2e -l " + e2e_shell::quote(bytes)); }

  // Waits up to twenty seconds for the condition: a loaded machine (the whole suite at once,
  // browsers and X servers included) starts programs slowly, and each look asks tmux.
  bool wait_for(const std::function<bool()>& condition) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      if (condition()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
  }
  bool wait_for_text(const std::string& text) const {
    return wait_for([&] {
      for (const auto& l : lines())
        if (l.find(text) != std::string::npos) return true;
      return false;
    });
  }
  int probe_pid() const {
    std::ifstream f(pidfile_);
    int pid = 0;
    f >> pid;
    return pid;
  }
  // The terminal's modes: alternate screen, any mouse reporting, cursor shown.
  std::string modes() const { return display("alt=#{alternate_on} mouse=#{mouse_any_flag} cursor=#{cursor_flag}"); }

 private:
  std::string socket_, pidfile_;
};

// True when text appears in the captured line in the colour the SGR parameters give.
bool coloured(const std::string& line, const std::string& sgr, const std::string& text) {
  const size_t at = line.find(text);
  if (at == std::string::npos) return false;
  const size_t colour = line.rfind("\x1b[" + sgr + "m", at);
  if (colour == std::string::npos) return false;
  const std::string between = line.substr(colour + sgr.size() + 3, at - colour - sgr.size() - 3);
  return between.find(sgr.substr(0, 3)) == std::string::npos;  // not changed again on the way
}

constexpr const char* kRunning = "alt=1 mouse=1 cursor=1";
constexpr const char* kRestored = "alt=0 mouse=0 cursor=1";

struct Geometry {
  int width, height, offset_x, offset_y;
};

class ProbeIn : public ::testing::TestWithParam<Geometry> {};

TEST_P(ProbeIn, DrawsKeysAndMouse) {
  const Geometry g = GetParam();
  Pane pane(g.width, g.height);
  ASSERT_TRUE(pane.wait_for_text("READY")) << "the probe did not start";
  EXPECT_EQ(pane.modes(), kRunning);

  // The DOS screen as the pane showed it, placed like the rest of the PC screen.
  const auto cell_row = [&](int y) { return pane.line(y + g.offset_y); };
  const auto at = [&](int y) { return cell_row(y).substr(std::min<size_t>(g.offset_x, cell_row(y).size())); };
  EXPECT_EQ(at(1).rfind("line one", 0), 0u) << at(1);
  EXPECT_EQ(at(12).rfind("START 1 3", 0), 0u) << at(12);
  EXPECT_TRUE(coloured(pane.line(2 + g.offset_y, true), "38;5;124", "red two"))
      << "red as xterm 124: " << pane.line(2 + g.offset_y, true);
  EXPECT_TRUE(coloured(pane.line(12 + g.offset_y, true), "38;5;227", "START")) << "yellow";
  EXPECT_TRUE(coloured(pane.line(12 + g.offset_y, true), "48;5;19", "START")) << "on blue";
  EXPECT_EQ(at(13).rfind("ANSI RED plain", 0), 0u) << at(13);
  EXPECT_TRUE(coloured(pane.line(13 + g.offset_y, true), "38;5;203", "ANSI RED"))
      << "bold red is light red: " << pane.line(13 + g.offset_y, true);
  EXPECT_EQ(at(14).rfind("\u263A\u263B\u2665\u2190\u00A2\u2022  \u266A\u25D9Z", 0), 0u)
      << "control bytes show as glyphs: " << at(14);
  EXPECT_EQ(pane.display("#{cursor_x},#{cursor_y}"),
            std::to_string(4 + g.offset_x) + "," + std::to_string(23 + g.offset_y));

  struct KeyCase {
    std::string send;  // tmux key names, or raw bytes after "-l "
    std::string codes;
  };
  const std::vector<KeyCase> cases = {
      {"Up Down Left Right", "0 72 0 80 0 75 0 77"},
      {"Home End PPage NPage IC DC", "0 71 0 79 0 73 0 81 0 82 0 83"},
      {"F1 F2 F5 F10", "0 59 0 60 0 63 0 68"},
      // Escape last: a key within the escape time after it is that key with Alt.
      {"Space BSpace Tab Enter Escape", "32 8 9 13 27"},
      {"M-Down M-NPage M-Enter", "0 80 0 81 0 28"},
      {"M-d M-q C-c", "0 32 0 16 3"},
      {"-l \x1b[H\x1bOH\x1b[1~\x1b[7~", "0 71 0 71 0 71 0 71"},
      {"-l \x1b[F\x1bOF\x1b[4~\x1b[8~", "0 79 0 79 0 79 0 79"},
      {"-l wZ\xc3\xa9", "119 90 130"},
  };
  for (const auto& c : cases) {
    pane.keys("'#'");
    ASSERT_TRUE(pane.wait_for([&] { return at(20) == "KEYS:"; })) << at(20);
    if (c.send.rfind("-l ", 0) == 0) {
      pane.literal(c.send.substr(3));
    } else {
      pane.keys(c.send);
    }
    EXPECT_TRUE(pane.wait_for([&] { return at(20) == "KEYS: " + c.codes; }))
        << c.send << " gave " << at(20) << ", not " << c.codes;
  }

  // Mouse: PC cell (11, 6) is driver position (80, 40); SGR and X10 reports.
  const auto sgr = [&](int button, int x, int y, char final) {
    return "\x1b[<" + std::to_string(button) + ";" + std::to_string(x + g.offset_x) + ";" +
           std::to_string(y + g.offset_y) + final;
  };
  struct MouseCase {
    std::string bytes, state;
  };
  const std::vector<MouseCase> mouse = {
      {sgr(35, 21, 11, 'M'), "MOUSE 160 80 0"},  // motion, no button
      {sgr(0, 11, 6, 'M'), "MOUSE 80 40 1"},     // left press
      {sgr(32, 12, 6, 'M'), "MOUSE 88 40 1"},    // drag
      {sgr(0, 12, 6, 'm'), "MOUSE 88 40 0"},     // release
      {sgr(2, 80, 25, 'M'), "MOUSE 632 192 2"},  // right press, bottom-right cell
      {sgr(2, 80, 25, 'm'), "MOUSE 632 192 0"},
      {std::string("\x1b[M ") + char(32 + 3 + g.offset_x) + char(32 + 2 + g.offset_y), "MOUSE 16 8 1"},
      {std::string("\x1b[M#") + char(32 + 3 + g.offset_x) + char(32 + 2 + g.offset_y), "MOUSE 16 8 0"},
  };
  for (const auto& m : mouse) {
    pane.literal(m.bytes);
    EXPECT_TRUE(pane.wait_for([&] { return at(21).rfind(m.state, 0) == 0; }))
        << "wanted " << m.state << ", got " << at(21);
  }

  pane.keys("q");
  ASSERT_TRUE(pane.wait_for_text("EXIT=0"));
  EXPECT_EQ(pane.modes(), kRestored);
  EXPECT_EQ(pane.line(1), "line one") << "the main screen is back as it was";
  EXPECT_EQ(pane.line(3), "EXIT=0");
}

INSTANTIATE_TEST_SUITE_P(Terminal, ProbeIn,
                         ::testing::Values(Geometry{80, 25, 0, 0}, Geometry{120, 40, 20, 7}),
                         [](const auto& info) {
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

// Every way out gives the terminal back: exit(), SIGTERM, SIGHUP, a crash.
TEST(ProbeEnds, TerminalRestoredOnEveryWayOut) {
  struct Case {
    std::string name, key;
    int signal;
    std::string status;
  };
  const std::vector<Case> cases = {
      {"exit", "x", 0, "EXIT=3"},
      {"abort", "a", 0, "EXIT=134"},
      {"SIGTERM", "", SIGTERM, "EXIT=143"},
      {"SIGHUP", "", SIGHUP, "EXIT=129"},
      {"SIGINT", "", SIGINT, "EXIT=130"},
  };
  for (const auto& c : cases) {
    Pane pane(80, 25);
    ASSERT_TRUE(pane.wait_for_text("READY")) << c.name;
    EXPECT_EQ(pane.modes(), kRunning) << c.name;
    if (c.signal) {
      ASSERT_GT(pane.probe_pid(), 0);
      kill(pane.probe_pid(), c.signal);
    } else {
      pane.keys(c.key);
    }
    EXPECT_TRUE(pane.wait_for_text(c.status)) << c.name << ": " << pane.line(3) << pane.line(4);
    EXPECT_EQ(pane.modes(), kRestored) << c.name;
    EXPECT_EQ(pane.line(1), "line one") << c.name;
  }
}

// Outside a UTF-8 locale only 7-bit bytes go out, the line-drawing set for the lines (tmux
// marks its cells), ASCII stand-ins for the rest; at a normal end one line says how to see the
// screens as drawn, at an end by a signal none.
TEST(ProbeLocale, SevenBitOutsideUtf8AndOneNoteAtTheEnd) {
  for (const bool by_signal : {false, true}) {
    Pane pane(80, 25, "LC_ALL= LC_CTYPE= LANG=C");
    ASSERT_TRUE(pane.wait_for_text("READY"));
    ASSERT_TRUE(pane.wait_for_text("START 1 3"));
    for (int row = 1; row <= 25; ++row)
      for (const char c : pane.line(row)) ASSERT_LT(static_cast<unsigned char>(c), 0x80) << "row " << row << ": " << pane.line(row);
    EXPECT_EQ(pane.line(14).rfind("oo*", 0), 0u) << "glyphs of control bytes as ASCII: " << pane.line(14);
    if (by_signal) {
      kill(pane.probe_pid(), SIGTERM);
      ASSERT_TRUE(pane.wait_for_text("EXIT=143"));
      for (int row = 1; row <= 25; ++row) EXPECT_EQ(pane.line(row).find("ZIB:"), std::string::npos) << pane.line(row);
    } else {
      pane.keys("q");
      ASSERT_TRUE(pane.wait_for_text("EXIT=0"));
      EXPECT_EQ(pane.line(3), "ZIB: the locale is not UTF-8; in a UTF-8 locale the issue shows as drawn.");
      EXPECT_EQ(pane.line(4), "EXIT=0");
    }
    EXPECT_EQ(pane.modes(), kRestored);
  }
}

TEST(ProbeHandsOver, ChildSharesTheScreenAndParentRepaints) {
  Pane pane(80, 25);
  ASSERT_TRUE(pane.wait_for_text("READY"));
  pane.keys("s");
  ASSERT_TRUE(pane.wait_for_text("CHILD READY"));
  EXPECT_EQ(pane.display("#{alternate_on}"), "1") << "the child stays on the alternate screen";
  EXPECT_EQ(pane.line(12).find("START"), std::string::npos) << "the child cleared the screen";
  EXPECT_EQ(pane.display("#{mouse_any_flag}"), "1") << "the child reports the mouse itself";
  pane.keys("k");
  ASSERT_TRUE(pane.wait_for_text("CHILD 7"));
  EXPECT_TRUE(pane.wait_for_text("START 1 3")) << "the parent repainted its screen";
  EXPECT_EQ(pane.line(1).find("CHILD READY"), std::string::npos);
  EXPECT_EQ(pane.modes(), "alt=1 mouse=1 cursor=1");
  pane.keys("q");
  ASSERT_TRUE(pane.wait_for_text("EXIT=0"));
  EXPECT_EQ(pane.modes(), kRestored);
}

TEST(ProbeHandsOver, TerminatingTheParentEndsTheChildToo) {
  Pane pane(80, 25);
  ASSERT_TRUE(pane.wait_for_text("READY"));
  const int parent = pane.probe_pid();
  pane.keys("s");
  ASSERT_TRUE(pane.wait_for_text("CHILD READY"));
  const int child = pane.probe_pid();  // the child wrote its own
  ASSERT_NE(child, parent);
  kill(parent, SIGTERM);
  EXPECT_TRUE(pane.wait_for_text("EXIT=143"));
  EXPECT_TRUE(pane.wait_for([&] { return kill(child, 0) != 0; })) << "the child still runs";
  EXPECT_EQ(pane.modes(), kRestored);
  EXPECT_EQ(pane.line(1), "line one");
}

TEST(ProbeScreen, ResizeRecentresAndTooSmallShowsNotice) {
  Pane pane(80, 25);
  ASSERT_TRUE(pane.wait_for_text("READY"));
  pane.tmux("resize-window -t e2e -x 60 -y 20");
  EXPECT_TRUE(pane.wait_for_text("80x24"));
  pane.tmux("resize-window -t e2e -x 120 -y 40");
  EXPECT_TRUE(pane.wait_for([&] { return pane.line(12 + 7).rfind(std::string(20, ' ') + "START 1 3", 0) == 0; }))
      << pane.line(19);
  pane.keys("g");
  const auto colours = [&] {
    const std::string l = pane.line(20, true);
    size_t n = 0;
    for (size_t p = l.find("8;5;"); p != std::string::npos; p = l.find("8;5;", p + 1)) ++n;
    return n;
  };
  EXPECT_TRUE(pane.wait_for([&] { return colours() >= 8; })) << "the picture: " << pane.line(20, true);
  EXPECT_EQ(pane.display("#{cursor_flag}"), "0") << "no cursor over a picture";
  pane.keys("k");
  EXPECT_TRUE(pane.wait_for_text("START 1 3")) << "text mode painted again";
  pane.keys("q");
  ASSERT_TRUE(pane.wait_for_text("EXIT=0"));
}

TEST(ProbeMouse, NoMouseWhenTakenAway) {
  Pane pane(80, 25, "ZIB_NOMOUSE=1");
  ASSERT_TRUE(pane.wait_for_text("READY"));
  EXPECT_TRUE(pane.wait_for_text("NO MOUSE"));
  EXPECT_EQ(pane.display("#{mouse_any_flag}"), "0");
  pane.keys("q");
  ASSERT_TRUE(pane.wait_for_text("EXIT=0"));
}

}  // namespace

namespace {

// Stopped from outside under a shell with job control, then brought back with fg.
TEST(ProbeStops, TerminalBackWhileStoppedAndTakenAgainOnContinue) {
  Pane pane(80, 25, "", true);
  ASSERT_TRUE(pane.wait_for_text("READY"));
  const int pid = pane.probe_pid();
  ASSERT_GT(pid, 0);
  kill(pid, SIGTSTP);
  EXPECT_TRUE(pane.wait_for_text("Stopped"));
  EXPECT_TRUE(pane.wait_for([&] { return pane.modes() == kRestored; })) << pane.modes();
  pane.literal("fg");
  pane.keys("Enter");
  EXPECT_TRUE(pane.wait_for([&] { return pane.modes() == kRunning; })) << pane.modes();
  EXPECT_TRUE(pane.wait_for_text("START 1 ")) << "repainted after the stop:\n" << pane.tmux("capture-pane -p -t e2e");
  pane.keys("q");
  EXPECT_TRUE(pane.wait_for([&] { return pane.modes() == kRestored; })) << pane.modes();
}

}  // namespace
