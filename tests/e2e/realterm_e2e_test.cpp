// The issue in real terminal emulators on a virtual X display: xterm as Debian starts it
// (TERM=xterm), xterm with TERM=xterm-256color and rxvt-unicode. Keys and the mouse are real X
// events (xdotool), so each terminal makes its own bytes; what it draws is read back from a
// screenshot, pixel by pixel. The font is a fixed 10x20 bitmap font and the window has no
// border, so PC cell (x, y) covers pixels (x-1)*10 .. x*10-1 and (y-1)*20 .. y*20-1.
//
// Each test starts an X server of its own on a free display (-displayfd) and ends everything it
// started, whatever happens. Without an X server the tests are skipped, and say why.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "shell.h"

namespace {
namespace fs = std::filesystem;
using e2e_shell::quote;
using e2e_shell::run;

constexpr int kScreenWidth = 1024, kScreenHeight = 640;
constexpr int kCellWidth = 10, kCellHeight = 20;
constexpr const char* kFont = "-misc-fixed-medium-r-normal--20-200-75-75-c-100-iso10646-1";
constexpr double kWait = 30;  // seconds for any state to show, on a loaded machine

constexpr std::array<uint32_t, 16> kVga = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                           0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                           0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// The VGA colour nearest to an RGB pixel: the 256-colour palette's stand-ins for the VGA
// colours (0xAF for 0xAA and the like) come out as the colour they stand for.
int vga_of(uint32_t rgb) {
  int best = 0;
  long best_distance = -1;
  for (int i = 0; i < 16; ++i) {
    const long dr = static_cast<long>(rgb >> 16) - static_cast<long>(kVga[i] >> 16);
    const long dg = static_cast<long>(rgb >> 8 & 255) - static_cast<long>(kVga[i] >> 8 & 255);
    const long db = static_cast<long>(rgb & 255) - static_cast<long>(kVga[i] & 255);
    const long d = dr * dr + dg * dg + db * db;
    if (best_distance < 0 || d < best_distance) best = i, best_distance = d;
  }
  return best;
}

// One screenshot of the X screen.
struct Shot {
  std::vector<uint8_t> rgb;  // rows of kScreenWidth pixels, 3 bytes each
  int pointer_x = 0, pointer_y = 0;  // the cell the mouse pointer inverts (checks skip it)
  int left_out = 0;  // the PC row an 80x24 terminal leaves out (the rows below one higher), or 0
  int ox = 0, oy = 0;  // where a larger terminal centres the screen: PC cell (x, y) is (x + ox, y + oy)
  bool ok() const { return rgb.size() == static_cast<size_t>(kScreenWidth * kScreenHeight * 3); }
  // The terminal row that shows PC row y.
  int row_of(int y) const { return (left_out > 0 && y > left_out ? y - 1 : y) + oy; }
  uint32_t at(int x, int y) const {
    const uint8_t* p = &rgb[(static_cast<size_t>(y) * kScreenWidth + x) * 3];
    return static_cast<uint32_t>(p[0] << 16 | p[1] << 8 | p[2]);
  }
  // How many pixels of PC cell (x, y) show each VGA colour.
  std::array<int, 16> cell(int x, int y) const {
    std::array<int, 16> count{};
    for (int py = (row_of(y) - 1) * kCellHeight; py < row_of(y) * kCellHeight; ++py)
      for (int px = (x + ox - 1) * kCellWidth; px < (x + ox) * kCellWidth; ++px) ++count[vga_of(at(px, py))];
    return count;
  }
  // The pixels of the terminal's 80x25 cells that differ from another shot's.
  int differ(const Shot& other, int x1 = 1, int y1 = 1, int x2 = 80, int y2 = 25) const {
    int n = 0;
    for (int py = (y1 - 1) * kCellHeight; py < y2 * kCellHeight; ++py)
      for (int px = (x1 - 1) * kCellWidth; px < x2 * kCellWidth; ++px) n += at(px, py) != other.at(px, py);
    return n;
  }
};

// "" when PC cell (x, y) shows background bg with some foreground fg (a blank when fg < 0).
std::string cell_is(const Shot& s, int x, int y, int fg, int bg) {
  if (x == s.pointer_x && y == s.pointer_y) return "";
  const auto count = s.cell(x, y);
  const int all = kCellWidth * kCellHeight;
  const bool ok = fg < 0 ? count[bg] == all : count[bg] >= all / 3 && count[fg] > 0 && count[bg] + count[fg] >= all * 9 / 10;
  if (ok) return "";
  std::string seen;
  for (int c = 0; c < 16; ++c)
    if (count[c]) seen += " " + std::to_string(c) + ":" + std::to_string(count[c]);
  return "cell " + std::to_string(x) + "," + std::to_string(y) + " is not " + std::to_string(fg) + " on " +
         std::to_string(bg) + " (pixels by VGA colour:" + seen + ")";
}

// A picture: six columns of black on the left and right (a 4:3 picture in 80x25 cells of 1:2
// leaves them) and many colours between.
std::string picture_shown(const Shot& s) {
  for (int y = 0; y < 25 * kCellHeight; y += 3)
    for (int x : {0, 30, 59, 80 * kCellWidth - 1, 80 * kCellWidth - 50})
      if (s.at(x, y) != 0) return "not black beside the picture at pixel " + std::to_string(x) + "," + std::to_string(y);
  std::map<uint32_t, int> colours;
  for (int y = 0; y < 25 * kCellHeight; y += 2)
    for (int x = 7 * kCellWidth; x < 73 * kCellWidth; x += 2) ++colours[s.at(x, y)];
  if (colours.size() < 24) return "only " + std::to_string(colours.size()) + " colours in the picture";
  return "";
}

// The menu bar with menu m (1-6) open: its title white on blue, the others light blue on black.
constexpr int kTitleColumn[6] = {5, 14, 34, 50, 62, 73};
constexpr const char* kTitles[6] = {"Notes", "Software Reviews", "Programming", "Art Talk", "VGA Art", "QUIT"};
std::string bar(const Shot& s, int m) {
  for (int t = 1; t <= 6; ++t) {
    const std::string title = kTitles[t - 1];
    for (size_t i = 0; i < title.size(); ++i) {
      if (title[i] == ' ') continue;
      if (auto e = cell_is(s, kTitleColumn[t - 1] + static_cast<int>(i), 3, t == m ? 15 : 9, t == m ? 1 : 0); !e.empty())
        return "bar, " + title + ": " + e;
    }
  }
  return "";
}

// Menu m's box with item i of `items` highlighted (light cyan on grey, the others dark grey).
std::string menu(const Shot& s, int m, int i, const std::vector<std::string>& items) {
  if (auto e = bar(s, m); !e.empty()) return e;
  const int n = static_cast<int>(items.size()), y1 = 12 - n;
  for (int k = 1; k <= n; ++k) {
    const std::string& item = items[k - 1];
    const int x = 40 - static_cast<int>(item.size() / 2);
    for (size_t c = 0; c < item.size(); ++c)
      if (item[c] != ' ')
        if (auto e = cell_is(s, x + static_cast<int>(c), y1 + 2 * k, k == i ? 11 : 8, 7); !e.empty())
          return "item " + item + ": " + e;
  }
  return "";
}

const std::vector<std::string> kNotes = {"Welcome !", "Instructions", "Greets", "Disclaimer"};
const std::vector<std::string> kProgramming = {"C vs. Pascal", "Coding ZIB"};

// The article viewer: the percentage white on black, the scroll bar light cyan on black with
// its thumb (a full block) at row `thumb`, or anywhere when thumb is 0.
std::string article(const Shot& s, int thumb = 0, int* thumb_seen = nullptr) {
  if (auto e = cell_is(s, 78, 3, 15, 0); !e.empty()) return "percentage: " + e;
  int found = 0;
  for (int y = 6; y <= 22; ++y) {
    if (s.pointer_x == 79 && s.pointer_y == y) continue;
    const auto count = s.cell(79, y);
    if (count[11] == kCellWidth * kCellHeight) {
      if (found) return "two thumbs, at rows " + std::to_string(found) + " and " + std::to_string(y);
      found = y;
    } else if (auto e = cell_is(s, 79, y, 11, 0); !e.empty()) {
      return "scroll bar: " + e;
    }
  }
  if (!found) return "no thumb";
  if (thumb_seen) *thumb_seen = found;
  if (thumb && found != thumb) return "thumb at row " + std::to_string(found) + ", not " + std::to_string(thumb);
  return "";
}

// A process of our own in a session of its own, so that it and all it starts can be ended.
class Process {
 public:
  Process() = default;
  Process(const std::vector<std::string>& argv, const std::vector<std::string>& env, int keep_fd = -1) {
    pid_ = fork();
    if (pid_ == 0) {
      setsid();
      const int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
      for (int fd = 3; fd < 1024; ++fd)
        if (fd != keep_fd) close(fd);
      std::vector<char*> args, envp;
      for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
      envp.push_back(nullptr);
      execvpe(args[0], args.data(), envp.data());
      _exit(127);
    }
  }
  ~Process() { end(); }
  Process(const Process&) = delete;
  Process& operator=(Process&& other) noexcept {
    end();
    pid_ = other.pid_;
    other.pid_ = -1;
    return *this;
  }
  pid_t pid() const { return pid_; }
  bool running() {
    if (pid_ <= 0) return false;
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) pid_ = -1;
    return pid_ > 0;
  }
  // SIGTERM to the whole session's group, SIGKILL after two seconds.
  void end() {
    if (pid_ <= 0) return;
    kill(-pid_, SIGTERM);
    for (int i = 0; i < 200 && waitpid(pid_, nullptr, WNOHANG) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    kill(-pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

struct Terminal {
  std::string name;                // for messages
  std::vector<std::string> argv;   // the terminal's command line up to its -e
  std::vector<std::string> locale = {"LC_ALL=C.UTF-8"};  // the terminal's and the reader's
};

class RealTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("zib-realterm-" + std::to_string(getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::copy(ZIB_ISSUE_DIR, dir_ / "issue", fs::copy_options::recursive);
    if (!start_x()) GTEST_SKIP() << "no X server could start (Xvfb): the real-terminal tests need one";
  }

  void TearDown() override {
    // The reader and its viewer run in the shell's session inside the terminal: ended first.
    std::ifstream pid_file(dir_ / "shell.pid");
    long shell = 0;
    if (pid_file >> shell && shell > 1) {
      kill(-static_cast<pid_t>(shell), SIGKILL);
      kill(static_cast<pid_t>(shell), SIGKILL);
    }
    terminal_.end();
    x_.end();
    std::error_code ignored;
    if (!HasFailure()) fs::remove_all(dir_, ignored);  // kept with its screenshots otherwise
  }

  bool start_x() {
    int fds[2];
    if (pipe(fds) != 0) return false;
    x_ = Process({"Xvfb", "-displayfd", std::to_string(fds[1]), "-nolisten", "tcp", "-screen", "0",
                  std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24"},
                 {"PATH=" + std::string(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin")}, fds[1]);
    close(fds[1]);
    std::string number;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < give_up) {
      pollfd p{fds[0], POLLIN, 0};
      if (poll(&p, 1, 200) <= 0) continue;
      char buffer[16];
      const ssize_t n = read(fds[0], buffer, sizeof buffer);
      if (n <= 0) break;
      number.append(buffer, static_cast<size_t>(n));
    }
    close(fds[0]);
    if (number.empty() || number.find('\n') == std::string::npos) return false;
    display_ = ":" + number.substr(0, number.find('\n'));
    return true;
  }

  // The terminal runs a shell script that prints three known lines (the second in red), waits
  // for the test's go, runs the reader and keeps the terminal open after it.
  void start(const Terminal& t) {
    const fs::path script = dir_ / "shell.sh";
    std::ofstream(script) << "echo $$ > " << quote((dir_ / "shell.pid").string()) << "\n"
                          << "cd " << quote((dir_ / "issue").string()) << "\n"
                          << "printf 'KNOWN TEXT ONE\\n\\033[31mKNOWN RED TWO\\033[0m\\nKNOWN TEXT THREE\\n'\n"
                          << "while [ ! -e " << quote((dir_ / "go").string()) << " ]; do sleep 0.05; done\n"
                          << "./ZIBMAIN\n"
                          << "echo $? > " << quote((dir_ / "status").string()) << "\n"
                          << "exec sleep 100000\n";
    std::vector<std::string> argv = t.argv;
    argv.insert(argv.end(), {"-e", "/bin/sh", script.string()});
    const char* path = std::getenv("PATH");
    const char* home = std::getenv("HOME");
    std::vector<std::string> env = {"PATH=" + std::string(path ? path : "/usr/bin:/bin"),
                                    "HOME=" + std::string(home ? home : dir_.string()), "DISPLAY=" + display_,
                                    "SHELL=/bin/sh"};
    env.insert(env.end(), t.locale.begin(), t.locale.end());
    terminal_ = Process(argv, env);
  }

  Shot shot() const {
    Shot s;
    const std::string bytes = run("DISPLAY=" + display_ + " import -window root -depth 8 rgb:- 2>/dev/null");
    s.rgb.assign(bytes.begin(), bytes.end());
    s.pointer_x = pointer_x_;
    s.pointer_y = pointer_y_;
    s.left_out = left_out_;
    s.ox = ox_;
    s.oy = oy_;
    return s;
  }

  void save(const Shot& s, const std::string& name) const {
    const std::string raw = (dir_ / (name + ".rgb")).string();
    std::ofstream(raw, std::ios::binary).write(reinterpret_cast<const char*>(s.rgb.data()), static_cast<std::streamsize>(s.rgb.size()));
    run("convert -size " + std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + " -depth 8 rgb:" +
        quote(raw) + " " + quote((dir_ / (name + ".png")).string()) + " 2>/dev/null && rm -f " + quote(raw));
  }

  // Takes shots until check holds (an empty answer); the last shot. A failure, with the shot
  // saved as a PNG in the scratch folder, when it never does.
  Shot expect(const std::function<std::string(const Shot&)>& check, const std::string& what, double seconds = kWait) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
    std::string answer = "no screenshot";
    Shot s;
    for (;;) {
      s = shot();
      if (s.ok()) {
        answer = check(s);
        if (answer.empty()) return s;
      }
      if (std::chrono::steady_clock::now() > give_up) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    static int failures = 0;
    const std::string name = "failure-" + std::to_string(++failures);
    if (s.ok()) save(s, name);
    ADD_FAILURE() << what << ": " << answer << " (screen in " << (dir_ / (name + ".png")).string() << ")";
    return s;
  }

  // Holds for `seconds` that check keeps answering "" (nothing happens that should not).
  void stays(const std::function<std::string(const Shot&)>& check, const std::string& what, double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
    while (std::chrono::steady_clock::now() < until) {
      const Shot s = shot();
      if (!s.ok()) continue;
      if (auto e = check(s); !e.empty()) {
        save(s, "changed");
        ADD_FAILURE() << what << ": " << e;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }

  void xdotool(const std::string& arguments) const { run("DISPLAY=" + display_ + " xdotool " + arguments + " 2>&1"); }
  // The pointer to the middle of PC cell (x, y).
  void point(int x, int y) {
    pointer_x_ = x;
    pointer_y_ = y;
    Shot where;
    where.left_out = left_out_;
    where.oy = oy_;
    xdotool("mousemove " + std::to_string((x + ox_ - 1) * kCellWidth + kCellWidth / 2) + " " +
            std::to_string((where.row_of(y) - 1) * kCellHeight + kCellHeight / 2));
  }
  void key(const std::string& name) const { xdotool("key " + name); }
  // A click at the cell, the button held until its effect shows (the reader polls the buttons).
  Shot click(int x, int y, const std::function<std::string(const Shot&)>& effect, const std::string& what) {
    point(x, y);
    xdotool("mousedown 1");
    Shot s = expect(effect, what);
    xdotool("mouseup 1");
    return s;
  }

  bool ended() const { return fs::exists(dir_ / "status"); }

  // Starts the terminal, lets the reader start once the shell's lines show, and goes past the
  // opening picture to the menu; the shell's screen as it was.
  // menu_left_out: the PC row the terminal leaves out at the menu (80x24), 0 for none.
  Shot to_the_menu(const Terminal& t, int menu_left_out = 0) {
    start(t);
    point(40, 24);  // in the window, where the keyboard goes without a window manager
    // The shell's text, black on the terminal's white background, the second line red.
    const Shot shell = expect([](const Shot& s) { return cell_is(s, 1, 1, 0, 15) + cell_is(s, 1, 2, 4, 15); },
                              t.name + ": the shell's lines");
    left_out_ = menu_left_out;
    std::ofstream(dir_ / "go") << "";

    // The opening picture, black around it although the terminal's background is white.
    expect(picture_shown, t.name + ": the opening picture");
    key("space");
    expect([&](const Shot& s) { return menu(s, 1, 1, kNotes); }, t.name + ": the main screen with Notes open");
    return shell;
  }

  // The whole run, as a user meets it.
  void read_the_issue(const Terminal& t) {
    const Shot shell = to_the_menu(t);

    // A menu opened by a click on its title, then an item highlighted by moving over it. A click
    // came first, so a terminal that reports motion with the last button's bits (rxvt-unicode)
    // must not make the move a held button, which would open the item.
    const auto& programming = kProgramming;
    click(34, 3, [&](const Shot& s) { return menu(s, 3, 1, programming); }, t.name + ": Programming opened by a click");
    point(38, 10);
    point(40, 14);
    const Shot hovered = expect([&](const Shot& s) { return menu(s, 3, 2, programming); },
                                t.name + ": Coding ZIB highlighted by the pointer");
    stays([&](const Shot& s) { return menu(s, 3, 2, programming); }, t.name + ": hovering opened nothing", 1.5);

    // The article, opened by a click, scrolled a page by a click on the scroll bar's track.
    click(40, 14, [](const Shot& s) { return article(s, 6); }, t.name + ": Coding ZIB opened at its top");
    point(70, 24);
    const Shot top = expect([](const Shot& s) { return article(s, 6); }, t.name + ": the article at its top");
    int thumb = 0;
    point(79, 20);
    xdotool("mousedown 1");
    expect([&](const Shot& s) { return article(s, 0, &thumb).empty() && thumb > 6 ? "" : "thumb at " + std::to_string(thumb); },
           t.name + ": the article scrolled by the track");
    xdotool("mouseup 1");
    const Shot scrolled = expect([&](const Shot& s) { return article(s); }, t.name + ": the article after scrolling");
    EXPECT_GT(scrolled.differ(top, 4, 6, 75, 22), 1000) << t.name << ": the text window moved";

    // Back at the menu, the screen is what it was before the article, pixel for pixel: nothing
    // the article drew is left over (as bold glyphs one pixel wider would leave).
    point(40, 14);
    key("Escape");
    expect([&](const Shot& s) { return menu(s, 3, 2, programming); }, t.name + ": back at the menu");
    expect([&](const Shot& s) { return s.differ(hovered) == 0 ? "" : std::to_string(s.differ(hovered)) + " pixels differ"; },
           t.name + ": the menu as it was before the article", 5);

    // A picture from VGA Art, ended by a key.
    const std::vector<std::string> art = {"Warped Reality", "? ? ? ? ?", "Chrome Ant", "AnimaPaint Demo"};
    click(62, 3, [&](const Shot& s) { return menu(s, 5, 1, art); }, t.name + ": VGA Art opened");
    click(40, 10, picture_shown, t.name + ": Warped Reality shown");
    key("space");
    expect([&](const Shot& s) { return menu(s, 5, 1, art); }, t.name + ": back at VGA Art after the picture");

    // Quit: the closing picture, then the shell's screen back as it was.
    key("Escape");
    expect(picture_shown, t.name + ": the closing picture");
    key("space");
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(static_cast<int>(kWait));
    while (!ended() && std::chrono::steady_clock::now() < give_up) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(ended()) << t.name << ": the reader did not end";
    expect([&](const Shot& s) { return s.differ(shell) == 0 ? "" : std::to_string(s.differ(shell)) + " pixels differ"; },
           t.name + ": the shell's screen back as it was", 5);
    std::ifstream status(dir_ / "status");
    int code = -1;
    status >> code;
    EXPECT_EQ(code, 0);
  }

  fs::path dir_;
  std::string display_;
  int pointer_x_ = 0, pointer_y_ = 0;
  int left_out_ = 0;  // what the screens to come leave out (Shot::left_out)
  int ox_ = 0, oy_ = 0;  // and where they are placed (Shot::ox, Shot::oy)
  Process x_, terminal_;
};

std::vector<std::string> xterm(const std::string& term, const std::string& size = "80x25") {
  return {"xterm", "-tn", term, "-geometry", size + "+0+0", "-fn", kFont, "-b", "0", "-bw", "0", "+sb"};
}

Terminal urxvt() {
  return {"rxvt-unicode", {"urxvt", "-tn", "rxvt-unicode-256color", "-geometry", "80x25+0+0", "-fn", kFont,
                           "-b", "0", "-w", "0", "+sb", "-bg", "white", "-fg", "black"}};
}

TEST_F(RealTerminal, XtermAsDebianStartsIt) { read_the_issue({"xterm (TERM=xterm)", xterm("xterm")}); }

TEST_F(RealTerminal, Xterm256Colours) { read_the_issue({"xterm (TERM=xterm-256color)", xterm("xterm-256color")}); }

TEST_F(RealTerminal, RxvtUnicode) { read_the_issue(urxvt()); }

// 80x24, the size xterm opens at: the main screen without its blank first row, the article
// without the rule under its title, the mouse on the right cells around the gap.
TEST_F(RealTerminal, Xterm80x24) {
  to_the_menu({"xterm 80x24", xterm("xterm-256color", "80x24")}, 1);
  click(34, 3, [&](const Shot& s) { return menu(s, 3, 1, kProgramming); }, "Programming opened by a click");
  point(40, 14);
  expect([&](const Shot& s) { return menu(s, 3, 2, kProgramming); }, "Coding ZIB highlighted by the pointer");
  left_out_ = 2;
  key("Return");
  expect([](const Shot& s) { return article(s, 6); }, "Coding ZIB opened at its top");
  point(79, 20);
  xdotool("mousedown 1");
  int thumb = 0;
  expect([&](const Shot& s) { return article(s, 0, &thumb).empty() && thumb > 6 ? "" : "thumb at " + std::to_string(thumb); },
         "the article scrolled by a click on the track");
  xdotool("mouseup 1");
  left_out_ = 1;
  key("Escape");
  expect([&](const Shot& s) { return menu(s, 3, 2, kProgramming); }, "back at the menu");
}

// Whether PC cell (x, y) shows a line through it drawn by the terminal's line-drawing set (from
// edge to edge, which no letter of the font does): vertical or horizontal.
std::string line_through(const Shot& s, int x, int y, bool vertical) {
  const int across = vertical ? kCellHeight : kCellWidth, along = vertical ? kCellWidth : kCellHeight;
  const int px0 = (x - 1) * kCellWidth, py0 = (s.row_of(y) - 1) * kCellHeight;
  for (int a = 0; a < across; ++a) {
    bool lit = false;
    for (int b = 0; b < along && !lit; ++b)
      lit = s.at(px0 + (vertical ? b : a), py0 + (vertical ? a : b)) != 0;
    if (!lit) return "cell " + std::to_string(x) + "," + std::to_string(y) + " has no " + (vertical ? "vertical" : "horizontal") + " line through it";
  }
  return "";
}

// Pixels outside the PC screen at (ox, oy) in a terminal of columns x rows that are not black.
std::string black_margins(const Shot& s, int columns, int rows, int ox, int oy) {
  for (int py = 0; py < rows * kCellHeight; py += 2)
    for (int px = 0; px < columns * kCellWidth; px += 2) {
      const int x = px / kCellWidth, y = py / kCellHeight;
      if (x >= ox && x < ox + 80 && y >= oy && y < oy + 25) continue;
      if (s.at(px, py) != 0) return "margin pixel " + std::to_string(px) + "," + std::to_string(py) + " is not black";
    }
  return "";
}

// A 100x32 xterm with its white background: the screen centred with black around it, at the
// menu, in an article and after it scrolled a line (rows scrolled in bring no white margin).
TEST_F(RealTerminal, LargerLightXtermHasBlackMargins) {
  start({"xterm 100x32", xterm("xterm-256color", "100x32")});
  point(40, 24);
  expect([](const Shot& s) { return cell_is(s, 1, 1, 0, 15); }, "the shell's lines");
  std::ofstream(dir_ / "go") << "";
  ox_ = 10;
  oy_ = 3;
  expect([](const Shot& s) {
    std::map<uint32_t, int> colours;
    for (int y = 0; y < 640; y += 4)
      for (int x = 100; x < 900; x += 4) ++colours[s.at(x, y)];
    return s.at(5, 300) == 0 && s.at(995, 300) == 0 && colours.size() >= 24 ? "" : "no picture";
  }, "the opening picture");
  key("space");
  expect([&](const Shot& s) { return menu(s, 1, 1, kNotes) + black_margins(s, 100, 32, 10, 3); }, "the menu with black around it");
  key("Right");
  key("Right");
  key("Down");
  key("Return");
  expect([&](const Shot& s) { return article(s, 6) + black_margins(s, 100, 32, 10, 3); }, "the article with black around it");
  const Shot top = shot();
  key("Down");
  expect([&](const Shot& s) { return s.differ(top, 4 + 10, 6 + 3, 75 + 10, 22 + 3) > 0 ? article(s) + black_margins(s, 100, 32, 10, 3) : "not scrolled"; },
         "a line down, still black around it");
}

// xterm with a TrueType font: a glyph's antialiased edge reaches into the cells beside it, and
// nothing of an earlier screen may stay there. The article as it opens from the menu and as Home
// brings it back after a page down is the same, pixel for pixel.
TEST_F(RealTerminal, XtermTrueTypeLeavesNoTraces) {
  for (const char* colours : {"256", "8"}) {
    std::ofstream(dir_ / "go") << "";
    Terminal t{std::string("xterm -fa, ") + colours + " colours",
               {"xterm", "-tn", "xterm-256color", "-geometry", "80x25+0+0", "-fa", "DejaVu Sans Mono", "-fs", "11",
                "-b", "0", "-bw", "0", "+sb"},
               {"LC_ALL=C.UTF-8", std::string("ZIB_COLORS=") + colours}};
    start(t);
    xdotool("mousemove 300 200");
    // Shots until two in a row, a third of a second apart, are the same.
    const auto settled = [&](const std::string& what) {
      Shot last = shot();
      for (int i = 0; i < 100; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(330));
        Shot s = shot();
        if (s.ok() && last.ok() && s.rgb == last.rgb) return s;
        last = s;
      }
      ADD_FAILURE() << t.name << ": " << what << " never settled";
      return last;
    };
    expect([](const Shot& s) {
      std::map<uint32_t, int> seen;
      for (int y = 0; y < 400; y += 4)
        for (int x = 100; x < 600; x += 4) ++seen[s.at(x, y)];
      return seen.size() >= 24 ? "" : "no picture";
    }, t.name + ": the opening picture");
    key("space");
    settled("the menu");
    key("Return");
    const Shot opened = settled("the article");
    key("Next");
    settled("a page down");
    key("Home");
    const Shot home = settled("Home");
    int differ = 0;
    for (size_t i = 0; i < opened.rgb.size() && i < home.rgb.size(); i += 3) differ += opened.rgb[i] != home.rgb[i] || opened.rgb[i + 1] != home.rgb[i + 1] || opened.rgb[i + 2] != home.rgb[i + 2];
    if (differ) {
      save(opened, std::string("opened-") + colours);
      save(home, std::string("home-") + colours);
    }
    EXPECT_EQ(differ, 0) << t.name << ": pixels that differ between the article opened and after Home";
    terminal_.end();
    fs::remove(dir_ / "go");
  }
}

// The longest run of pixels of colour rgb down one column (vertical) or along one row.
int longest_run(const Shot& s, uint32_t rgb, bool vertical) {
  int best = 0;
  for (int a = 0; a < (vertical ? kScreenWidth : kScreenHeight); ++a) {
    int run = 0;
    for (int b = 0; b < (vertical ? kScreenHeight : kScreenWidth); ++b) {
      run = s.at(vertical ? a : b, vertical ? b : a) == rgb ? run + 1 : 0;
      best = std::max(best, run);
    }
  }
  return best;
}

// mlterm without antialiasing and with 4 pixels less between lines draws its block cells
// joined both ways: the open menu's white left edge (a half block a row) runs down the box
// unbroken, and the blue rule above the menu bar runs across the screen.
TEST_F(RealTerminal, MltermJoinsBlockCells) {
  start({"mlterm", {"mlterm", "-g", "80x25+0+0", "--aa=false", "--lsp=-4"}});
  xdotool("mousemove 300 200");
  std::ofstream(dir_ / "go") << "";
  expect([](const Shot& s) {
    std::map<uint32_t, int> seen;
    for (int y = 0; y < 400; y += 4)
      for (int x = 100; x < 700; x += 4) ++seen[s.at(x, y)];
    return seen.size() >= 24 ? "" : "no picture";
  }, "mlterm: the opening picture");
  key("space");
  const Shot menu = expect([](const Shot& s) {
    const int down = longest_run(s, 0xFFFFFF, true), across = longest_run(s, 0x0000AF, false);
    return down >= 150 && across >= 700 ? "" : "longest white run down " + std::to_string(down) + " px, blue across " + std::to_string(across) + " px";
  }, "mlterm: the menu's blocks joined both ways");
  save(menu, "mlterm-menu");
}

// xterm in the C locale: no UTF-8, so the frame comes through the line-drawing set, and the
// issue runs as everywhere else.
TEST_F(RealTerminal, XtermInTheCLocale) {
  Terminal t{"xterm LANG=C", xterm("xterm-256color"), {"LANG=C"}};
  to_the_menu(t);
  key("Return");
  expect([](const Shot& s) {
    std::string e = article(s, 6);
    for (int y = 6; y <= 22 && e.empty(); y += 4) e = line_through(s, 2, y, true);
    for (int x = 3; x <= 75 && e.empty(); x += 9) e = line_through(s, x, 5, false);
    return e;
  }, "the article frame in lines");
  key("Escape");
  expect([&](const Shot& s) { return menu(s, 1, 1, kNotes); }, "back at the menu");
  key("Escape");
  expect(picture_shown, "the closing picture");
  key("space");
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(static_cast<int>(kWait));
  while (!ended() && std::chrono::steady_clock::now() < give_up) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_TRUE(ended());
  std::ifstream status(dir_ / "status");
  int code = -1;
  status >> code;
  EXPECT_EQ(code, 0);
  save(shot(), "c-locale-end");
}

// rxvt-unicode sends Alt with a cursor key as ESC and the key's own sequence: the key, at the
// menu and in an article, and never Escape (which would quit the issue or leave the article).
TEST_F(RealTerminal, RxvtUnicodeAltKeysActAsTheKeys) {
  to_the_menu(urxvt());
  key("alt+Down");
  expect([&](const Shot& s) { return menu(s, 1, 2, kNotes); }, "Alt+Down at the menu moves down");
  key("alt+Right");
  expect([&](const Shot& s) { return bar(s, 2); }, "Alt+Right at the menu opens the next menu");
  key("Right");
  key("Down");
  expect([&](const Shot& s) { return menu(s, 3, 2, kProgramming); }, "Coding ZIB highlighted");
  key("Return");
  const Shot top = expect([](const Shot& s) { return article(s, 6); }, "Coding ZIB opened at its top");
  key("alt+Down");
  const Shot down = expect([&](const Shot& s) { return article(s).empty() && s.differ(top, 4, 6, 75, 22) > 0 ? "" : "not scrolled"; },
                           "Alt+Down in the article scrolls a line");
  key("alt+Next");
  expect([&](const Shot& s) { return article(s).empty() && s.differ(down, 4, 6, 75, 22) > 1000 ? "" : "not scrolled"; },
         "Alt+PgDn in the article scrolls a page");
  stays([](const Shot& s) { return article(s); }, "the article stays open", 1.0);
  key("Escape");
  expect([&](const Shot& s) { return menu(s, 3, 2, kProgramming); }, "Escape leaves the article");
}

}  // namespace
