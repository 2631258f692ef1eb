// issue_e2e.cpp - the pane, its cells and the issue's articles for the end-to-end tests.
#include "issue_e2e.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "../../reader/textoff.h"
#include "shell.h"
#include "cp437.h"

namespace issue_e2e {
namespace fs = std::filesystem;

namespace {

// VGA colours 0-15 as the presenter sends them in 256-colour terminals.
constexpr int kXterm[16] = {16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231};

using e2e_shell::run;
using e2e_shell::quote;

// A file that can't be opened yields an empty string, not an error; status() and viewer() then
// simply have nothing to report.
std::string read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Applies one SGR sequence's parameters to the running cell attributes.
void apply_sgr(const std::string& params, Cell& pen) {
  std::vector<int> p;
  std::stringstream s(params);
  std::string item;
  while (std::getline(s, item, ';')) p.push_back(item.empty() ? 0 : std::stoi(item));
  // An empty parameter list, as in ESC[m, means the same as a single 0 and resets the pen.
  if (p.empty()) p.push_back(0);
  for (size_t i = 0; i < p.size(); ++i) {
    const int v = p[i];
    if (v == 0) {
      pen.fg = pen.bg = -1;
      pen.blink = pen.reverse = false;
    } else if (v == 5) {
      pen.blink = true;
    } else if (v == 25) {
      pen.blink = false;
    } else if (v == 7) {
      pen.reverse = true;
    } else if (v == 27) {
      pen.reverse = false;
    } else if (v >= 30 && v <= 37) {
      // The basic codes stay as 0-7, which the xterm table doesn't hold. So the shell's red reads
      // back as 1, while vga_colour() gives -1 for it and picture_cells() counts such a cell.
      pen.fg = v - 30;
    } else if (v >= 40 && v <= 47) {
      pen.bg = v - 40;
    } else if (v >= 90 && v <= 97) {
      pen.fg = v - 90 + 8;
    } else if (v >= 100 && v <= 107) {
      pen.bg = v - 100 + 8;
    } else if (v == 39) {
      pen.fg = -1;
    } else if (v == 49) {
      pen.bg = -1;
    } else if ((v == 38 || v == 48) && i + 2 < p.size() && p[i + 1] == 5) {
      (v == 38 ? pen.fg : pen.bg) = p[i + 2];
      // Steps over the operands so they aren't read as codes of their own: in 38;5;124 the 5 would
      // otherwise switch blink on.
      i += 2;
    } else if ((v == 38 || v == 48) && i + 4 < p.size() && p[i + 1] == 2) {
      (v == 38 ? pen.fg : pen.bg) = 1000;  // direct colour: not expected here
      // The value 1000 matches no table entry, so a cell in direct colour counts as picture.
      i += 4;
    }
  }
}

}  // namespace

// The place in the table is the VGA colour: 19 gives 1 and 124 gives 4. The terminal's default,
// -1, isn't in the table and also comes back as -1.
int vga_colour(int xterm) {
  for (int i = 0; i < 16; ++i)
    if (kXterm[i] == xterm) return i;
  return -1;
}

Screen::Screen(int width, int height, const std::string& capture)
    : width_(width), height_(height), cells_(static_cast<size_t>(width * height)) {
  // The pen lives across rows: a newline resets the column but not the colours, so a colour set on
  // one row still holds on the next until a sequence changes it.
  Cell pen;
  int row = 0, column = 0;
  for (size_t i = 0; i < capture.size() && row < height_;) {
    const unsigned char c = capture[i];
    if (c == '\n') {
      ++row, column = 0, ++i;
      continue;
    }
    if (c == 0x1b && i + 1 < capture.size() && capture[i + 1] == '[') {
      // A control sequence runs to its first byte in 0x40-0x7e. Sequences ending in anything but
      // 'm' are dropped, and none takes up a column.
      size_t end = i + 2;
      while (end < capture.size() && !(capture[end] >= 0x40 && capture[end] <= 0x7e)) ++end;
      if (end < capture.size() && capture[end] == 'm') apply_sgr(capture.substr(i + 2, end - i - 2), pen);
      i = end + 1;
      continue;
    }
    // The UTF-8 lead byte tells how many bytes belong to the character; whatever its length, it
    // fills one cell.
    size_t n = 1;
    if (c >= 0xf0) n = 4;
    else if (c >= 0xe0) n = 3;
    else if (c >= 0xc0) n = 2;
    if (column < width_) {
      Cell cell = pen;
      cell.ch = capture.substr(i, n);
      cells_[row * width_ + column] = cell;
    }
    ++column;
    i += n;
  }
}

// The reference points into this Screen, so it must not outlive it; outside the grid it points to
// a shared blank.
const Cell& Screen::at(int column, int row) const {
  static const Cell blank;
  if (column < 1 || row < 1 || column > width_ || row > height_) return blank;
  return cells_[(row - 1) * width_ + (column - 1)];
}

// The count is in cells, not bytes: a box-drawing character adds three bytes to the result.
std::string Screen::text(int column, int row, int count) const {
  std::string s;
  for (int i = 0; i < count; ++i) s += at(column + i, row).ch;
  return s;
}

std::string Screen::dump() const {
  std::string s;
  for (int r = 1; r <= height_; ++r) s += text(1, r, width_) + "|\n";
  return s;
}

int Screen::picture_cells() const {
  int n = 0;
  for (const Cell& c : cells_)
    if ((c.fg >= 0 && vga_colour(c.fg) < 0) || (c.bg >= 0 && vga_colour(c.bg) < 0)) ++n;
  return n;
}

// Must run inside a test, because the socket is named after it. The slash in a parameterised name
// such as EveryMenuAndItemByKeys/80x25 becomes a dash, and the process id keeps parallel runs
// apart.
Pane::Pane(Geometry geometry, const Options& options) : geometry_(geometry) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  socket_ = "zib-issue-" + std::string(info->name()) + "-" + std::to_string(getpid());
  for (char& c : socket_)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') c = '-';
  char templ[] = "/tmp/zib-issue-XXXXXX";
  dir_ = mkdtemp(templ);
  for (const char* f : {"ZIBMAIN", "ZIB1.DAT", "ZIB2.DAT", "ZIB3.DAT"}) {
    bool skip = false;
    for (const auto& r : options.remove) skip |= r == f;
    if (!skip) fs::copy_file(fs::path(ZIB_ISSUE_DIR) / f, fs::path(dir_) / f);
  }
  // The exit status is written to a temporary name and then renamed, so ended() can't see the file
  // before its content is there. The final sleep keeps the pane open for checks after the reader
  // has ended.
  std::ofstream script(dir_ + "/run.sh");
  // A test killed before its destructor runs leaves no server (and no reader) behind for long.
  script << "(sleep 900; tmux kill-server) >/dev/null 2>&1 &\n"
         << "cd " << quote(dir_) << "\n"
         << "export LANG=C.UTF-8 LC_ALL=C.UTF-8; unset COLORTERM ZIB_NOMOUSE ZIB_PICTURES\n"
         << "printf '" << kShellLines[0] << "\\n\\033[31m" << kShellLines[1] << "\\033[0m\\n" << kShellLines[2]
         << "\\n'\n"
         << "./ZIBMAIN; echo $? > status.tmp; mv status.tmp status\n"
         << "exec sleep 100000\n";
  // Flushes the script to disk before tmux starts bash on it.
  script.close();
  tmux("-f /dev/null start-server \\; set -g default-terminal tmux-256color \\; set -s escape-time 10 \\; "
       "set -g status off \\; new-session -d -x " +
       std::to_string(geometry.width) + " -y " + std::to_string(geometry.height) + " -s t " +
       quote("bash " + dir_ + "/run.sh"));
}

// The order matters: the reader's pid is found through the tmux server, so the reader is killed
// first, and the folder goes last. The error_code overload keeps a failed removal from throwing
// out of the destructor.
Pane::~Pane() {
  if (const int pid = reader_pid()) kill(pid, SIGKILL);
  tmux("kill-server");
  std::error_code ignored;
  fs::remove_all(dir_, ignored);
}

// The arguments are pasted into a shell command, so callers must quote them. Unsetting TMUX and
// naming the socket keep the call away from a session the tests may be run from.
std::string Pane::tmux(const std::string& arguments) const {
  return run("env -u TMUX -u TMUX_PANE tmux -L " + socket_ + " " + arguments + " 2>/dev/null");
}

// One tmux call: the pane's size is the one it was given (resize() keeps it up to date).
Screen Pane::screen() const {
  // Without -N the blanks at a row's end would be lost, and their background colour with them.
  return Screen(geometry_.width, geometry_.height, tmux("capture-pane -p -e -N -t t"));
}

void Pane::keys(const std::string& names) const { tmux("send-keys -t t " + names); }
void Pane::bytes(const std::string& raw) const { tmux("send-keys -t t -l " + quote(raw)); }

// Turns a PC cell into a terminal cell. At 120x40 the offsets are 20 and 7, so a left press on
// (79, 23) is sent as ESC[<0;99;30M.
std::string Pane::sgr(int button, int x, int y, char final) const {
  return "\x1b[<" + std::to_string(button) + ";" + std::to_string(x + ox()) + ";" + std::to_string(y + oy()) + final;
}

// The reader keeps the pointer on rows 2 to 24.
void Pane::press(int x, int y, int button) {
  bytes(sgr(button, x, y, 'M'));
  set_pointer(x, std::clamp(y, 2, 24));
}
void Pane::release(int x, int y, int button) {
  bytes(sgr(button, x, y, 'm'));
  set_pointer(x, std::clamp(y, 2, 24));
}
void Pane::motion(int x, int y, int button) {
  // In SGR reports 32 marks motion and 3 stands for no button, hence 35; a drag with the left
  // button is 32.
  bytes(sgr(button < 0 ? 35 : 32 + button, x, y, 'M'));
  set_pointer(x, std::clamp(y, 2, 24));
}

void Pane::resize(Geometry geometry) {
  geometry_ = geometry;
  tmux("resize-window -t t -x " + std::to_string(geometry.width) + " -y " + std::to_string(geometry.height));
}

bool Pane::expect(const std::function<std::string(const Screen&)>& check, const std::string& what,
                  double seconds) const {
  // The deadline is tested after the check, so there is at least one poll even with a time of
  // zero.
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  std::string answer;
  Screen s;
  for (;;) {
    s = screen();
    answer = check(s);
    if (answer.empty()) return true;
    if (std::chrono::steady_clock::now() > end) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
  }
  ADD_FAILURE() << what << ": " << answer << "\n" << s.dump();
  return false;
}

int Pane::reader_pid() const {
  const std::string shell = tmux("display -p -t t '#{pane_pid}'");
  if (shell.empty()) return 0;
  // The reader is a child of the pane's shell; the exact name match leaves out the shell's
  // background timer. No match gives empty output, which atoi turns into 0.
  const std::string pid = run("pgrep -P " + std::to_string(std::atoi(shell.c_str())) + " -x ZIBMAIN");
  return std::atoi(pid.c_str());
}

std::vector<std::string> Pane::viewer() const {
  const int reader = reader_pid();
  if (!reader) return {};
  const int pid = std::atoi(run("pgrep -P " + std::to_string(reader)).c_str());
  if (!pid) return {};
  const std::string cmdline = read_file("/proc/" + std::to_string(pid) + "/cmdline");
  std::vector<std::string> args;
  std::string arg;
  // Each argument in /proc cmdline ends with a zero byte, so the last one is stored too, and a
  // process already gone gives an empty list.
  for (char c : cmdline) {
    if (c) {
      arg += c;
    } else {
      args.push_back(arg);
      arg.clear();
    }
  }
  return args;
}

bool Pane::ended() const { return fs::exists(dir_ + "/status"); }

std::string Pane::status() const {
  std::string s = read_file(dir_ + "/status");
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

std::string Pane::modes() const {
  std::string s = tmux("display -p -t t 'alt=#{alternate_on} mouse=#{mouse_any_flag}#{mouse_button_flag}#{mouse_standard_flag}#{mouse_sgr_flag} cursor=#{cursor_flag}'");
  while (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

// Records count from 1. From the start position come title, author and text, each ended by 0xFA,
// 0xFF or the end of the data.
Article read_article(const std::string& data_file, int record) {
  const std::string data = read_file(data_file);
  Article a;
  a.title.fill(' ');
  a.author.fill(' ');
  size_t at = static_cast<size_t>(TextOff[record - 1]) + 1;
  const auto field_end = [&](size_t i) { return i >= data.size() || uint8_t(data[i]) == 0xFA || uint8_t(data[i]) == 0xFF; };
  for (auto* field : {&a.title, &a.author}) {
    // Bytes past the twentieth are skipped but still read, so the position reaches the field's
    // end.
    for (size_t n = 0; !field_end(at); ++at, ++n)
      if (n < 20) (*field)[n] = data[at];
    ++at;
  }
  std::vector<std::array<uint8_t, 72>> buffer(300);
  for (auto& line : buffer) line.fill(' ');
  int line = 0, column = 0;
  for (; !field_end(at) && line < 300; ++at) {
    const uint8_t b = data[at];
    if (b == 0x0D) {
      column = 0;
    } else if (b == 0x0A) {
      ++line;
    } else {
      // Wrapping waits for the 73rd byte. A line of exactly 72 followed by CR LF therefore makes
      // no extra blank line.
      if (column == 72) {
        column = 0;
        // Leaves before the write below would go past the last of the 300 lines.
        if (++line == 300) break;
      }
      buffer[line][column++] = b;
    }
  }
  // Counts completed lines, so a closing CR LF adds no blank one. At least one line stays, because
  // the percentage is worked out by dividing by lastline().
  buffer.resize(std::max(line, 1));
  a.lines = buffer;
  return a;
}

std::string glyph(uint8_t byte) {
  std::string s;
  zib::terminal::append_utf8(s, zib::terminal::cp437_to_unicode(byte));
  return s;
}

}  // namespace issue_e2e
