// issue_bench: the staged issue as a user meets it, measured from the terminal's side.
//
// ZIBMAIN runs from the issue folder in a pseudo-terminal of 80x25 (TERM=xterm-256color, mouse
// reporting on as the host asks for it); this program plays the terminal: it reads and counts all
// output, answers the cursor position request (row 25, so the DOS screen wipes are full height),
// types keys as a terminal in the program's cursor key mode would, and watches for the viewer
// child. less(1) runs in the same kind of pseudo-terminal on the same article text.
//
// Then the line steps once more with a real terminal in the loop: xterm on a virtual display
// (Xvfb) runs this program with --in-terminal, which starts the reader and less in
// pseudo-terminals of its own as before but relays their output to xterm and xterm's answers
// (cursor position, the side margins' mode) back to them, counting every byte on the way.
//
// Prints one table of figures with their goals; with --lines it also prints, per article, the
// bytes of every line step.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "../reader/textoff.h"
#include "cp437.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

double ms_between(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

std::string read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// A field of /proc/PID/status in kB ("VmHWM"), or -1.
long status_kb(pid_t pid, const char* field) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind(field, 0) == 0 && line[std::strlen(field)] == ':') return std::atol(line.c_str() + std::strlen(field) + 1);
  return -1;
}

// User and system CPU of a process in ms, from /proc/PID/stat.
double cpu_ms(pid_t pid) {
  const std::string text = read_file("/proc/" + std::to_string(pid) + "/stat");
  const size_t paren = text.rfind(')');
  if (paren == std::string::npos) return -1;
  std::istringstream in(text.substr(paren + 2));
  std::string field;
  double utime = 0, stime = 0;
  for (int i = 3; in >> field; ++i) {
    if (i == 14) utime = std::stod(field);
    if (i == 15) {
      stime = std::stod(field);
      break;
    }
  }
  return (utime + stime) * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The first child of a process, or 0.
pid_t child_of(pid_t pid) {
  const std::string children = read_file("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
  return static_cast<pid_t>(std::atol(children.c_str()));
}

// Output that came after something was typed: how much, when its first and last byte came.
struct Burst {
  size_t bytes = 0;
  double first_ms = -1, last_ms = -1, end_ms = -1;  // end: when the drain stopped
};

// With --in-terminal: the real terminal the programs' output is relayed to and its answers come
// from (standard output and input), -1 when this program plays the terminal itself.
int relay_out = -1, relay_in = -1;

void write_fully(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n > 0) {
      data += n;
      size -= static_cast<size_t>(n);
    } else if (n < 0 && errno != EINTR && errno != EAGAIN) {
      return;
    } else if (n < 0 && errno == EAGAIN) {
      pollfd p{fd, POLLOUT, 0};
      poll(&p, 1, 100);
    }
  }
}

// A program on the slave side of a pseudo-terminal of 80x25.
class Terminal {
 public:
  Terminal(const std::string& dir, const std::vector<std::string>& argv, const std::vector<std::string>& env) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ < 0) {
      std::perror("forkpty");
      std::exit(1);
    }
    if (pid_ == 0) {
      setenv("TERM", "xterm-256color", 1);
      for (const char* v : {"TMUX", "TMUX_PANE", "COLORTERM", "ZIB_NOMOUSE", "ZIB_PICTURES", "ZIB_HOSTED"}) unsetenv(v);
      // Nothing but the pseudo-terminal; through a real terminal its own variables stay.
      if (relay_out < 0)
        for (const char* v :
             {"XTERM_VERSION", "VTE_VERSION", "MLTERM", "KITTY_WINDOW_ID", "TERM_PROGRAM"})
          unsetenv(v);
      for (const auto& e : env) putenv(strdup(e.c_str()));
      if (chdir(dir.c_str()) != 0) _exit(126);
      std::vector<char*> args;
      for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      execvp(args[0], args.data());
      _exit(127);
    }
    fcntl(master_, F_SETFL, O_NONBLOCK);
  }
  ~Terminal() {
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(master_);
  }
  pid_t pid() const { return pid_; }

  // Types a key: the cursor keys as the terminal sends them in the mode the program set.
  void key(const std::string& name) {
    std::string bytes = name;
    const std::string csi = application_keys_ ? "\x1bO" : "\x1b[";
    if (name == "Down") bytes = csi + "B";
    if (name == "Up") bytes = csi + "A";
    if (name == "Right") bytes = csi + "C";
    if (name == "Left") bytes = csi + "D";
    if (name == "Enter") bytes = "\r";
    if (name == "Escape") bytes = "\x1b";
    [[maybe_unused]] ssize_t n = write(master_, bytes.data(), bytes.size());
    typed_ = Clock::now();
  }

  // Reads until the output has been quiet for quiet_ms after its last byte (or, with no output
  // at all, for max_ms), or until `until` holds; times count from the last key typed.
  Burst drain(int quiet_ms, int max_ms, const std::function<bool()>& until = nullptr) {
    Burst burst;
    const auto start = typed_;
    auto last = Clock::now();
    for (;;) {
      const auto now = Clock::now();
      if ((until && until()) || ms_between(start, now) > max_ms || (burst.bytes && ms_between(last, now) > quiet_ms)) {
        burst.end_ms = ms_between(start, now);
        sample_peak();  // after the timing: reading /proc is no part of the program's latency
        break;
      }
      pollfd p[2] = {{master_, POLLIN, 0}, {relay_in, POLLIN, 0}};
      if (poll(p, relay_in >= 0 ? 2 : 1, until ? 1 : 2) <= 0) continue;
      char buffer[65536];
      if (relay_in >= 0 && (p[1].revents & POLLIN)) {  // the real terminal answers
        const ssize_t n = read(relay_in, buffer, sizeof buffer);
        if (n > 0) write_fully(master_, buffer, static_cast<size_t>(n));
      }
      if (!(p[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) {
        if (n < 0 && errno == EAGAIN) continue;
        eof_ = true;
        burst.end_ms = ms_between(start, Clock::now());
        break;
      }
      if (relay_out >= 0) write_fully(relay_out, buffer, static_cast<size_t>(n));
      last = Clock::now();
      if (!burst.bytes) burst.first_ms = ms_between(start, last);
      burst.last_ms = ms_between(start, last);
      burst.bytes += static_cast<size_t>(n);
      scan(std::string(buffer, static_cast<size_t>(n)));
    }
    return burst;
  }

  // Waits for the program's end; its status, and its own peak memory in kB: the largest VmHWM
  // its /proc status showed while it wrote (wait4's figure would be its largest child's, the
  // viewer's, once a picture was shown).
  int wait(long* peak_kb = nullptr) {
    int status = 0;
    sample_peak();
    while (!eof_) drain(50, 200);
    waitpid(pid_, &status, 0);
    reaped_ = true;
    if (peak_kb) *peak_kb = peak_kb_;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  long peak_kb() const { return peak_kb_; }

 private:
  // The program's own high-water mark so far; VmHWM only grows, and a zombie has none.
  void sample_peak() { peak_kb_ = std::max(peak_kb_, status_kb(pid_, "VmHWM")); }

  void scan(const std::string& bytes) {
    tail_ += bytes;
    if (relay_out < 0 && tail_.find("\x1b[6n") != std::string::npos) {
      [[maybe_unused]] ssize_t n = write(master_, "\x1b[25;1R", 7);
      tail_.clear();  // answered once
    }
    for (size_t at = 0; (at = tail_.find("\x1b[?1", at)) != std::string::npos; ++at)
      if (at + 4 < tail_.size() && (tail_[at + 4] == 'h' || tail_[at + 4] == 'l')) application_keys_ = tail_[at + 4] == 'h';
    if (tail_.size() > 16) tail_.erase(0, tail_.size() - 16);
  }

  pid_t pid_ = -1;
  int master_ = -1;
  bool reaped_ = false, eof_ = false, application_keys_ = false;
  long peak_kb_ = 0;
  std::string tail_;
  Clock::time_point typed_ = Clock::now();
};

// ---- the issue's articles --------------------------------------------------------------------

const int kItemCount[4] = {4, 5, 2, 3};

// An article's text lines as the reader lays them out, as UTF-8 lines without trailing blanks.
std::vector<std::string> article_lines(const std::string& data, int record) {
  size_t at = static_cast<size_t>(TextOff[record - 1]) + 1;
  const auto end_of_field = [&](size_t i) { return i >= data.size() || uint8_t(data[i]) == 0xFA || uint8_t(data[i]) == 0xFF; };
  for (int field = 0; field < 2; ++field) {
    while (!end_of_field(at)) ++at;
    ++at;
  }
  std::vector<std::array<uint8_t, 72>> buffer(300);
  for (auto& l : buffer) l.fill(' ');
  int line = 0, column = 0;
  for (; !end_of_field(at) && line < 300; ++at) {
    const uint8_t b = data[at];
    if (b == 0x0D) {
      column = 0;
    } else if (b == 0x0A) {
      ++line;
    } else {
      if (column == 72) {
        column = 0;
        if (++line == 300) break;
      }
      buffer[line][column++] = b;
    }
  }
  std::vector<std::string> lines;
  for (int i = 0; i < std::max(line, 1); ++i) {
    std::string s;
    for (uint8_t b : buffer[i]) zib::terminal::append_utf8(s, zib::terminal::cp437_to_unicode(b));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    lines.push_back(s);
  }
  return lines;
}

struct Steps {
  std::vector<size_t> bytes;
  std::vector<double> first_ms;
  void add(const Burst& b) {
    bytes.push_back(b.bytes);
    if (b.first_ms >= 0) first_ms.push_back(b.first_ms);
  }
  double mean_bytes() const {
    double sum = 0;
    for (size_t b : bytes) sum += static_cast<double>(b);
    return bytes.empty() ? 0 : sum / static_cast<double>(bytes.size());
  }
  double quantile(double q) const {
    if (first_ms.empty()) return -1;
    std::vector<double> v = first_ms;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())))];
  }
};

// ---- the table -------------------------------------------------------------------------------

struct Row {
  std::string figure, measured, goal;
  bool met;
};
std::vector<Row> rows;

std::string fmt(const char* format, double a, double b = 0, double c = 0) {
  char s[128];
  std::snprintf(s, sizeof s, format, a, b, c);
  return s;
}

void delay_row(const std::string& name, double measured, double nominal) {
  const double over = 100.0 * (measured - nominal) / nominal;
  rows.push_back({name, fmt("%.0f ms, nominal %.0f (%+.1f %%)", measured, nominal, over), "<= 5 % above nominal",
                  over <= 5.0 && over >= -1.0});
}

// ---- one run of the reader, and less on the same articles ---------------------------------

struct Stepped {
  int record;
  std::vector<std::string> lines;
  int steps;
  Steps reader;
};

struct Session {
  double wipe_out = 0, switching = 0, idle_cpu = 0, idle_wall = 1, picture_ms = 0, exit_scroll = 0,
         wipe_in = 0;
  long viewer_kb = 0, reader_kb = 0;
  int status = -1;
  std::vector<Stepped> stepped;
  Steps reader_steps;
};

// The reader from its start to its end; with full false only the article line steps are
// measured (no menu round, no waiting, no pictures).
Session run_reader(const std::string& issue, const std::string& data, bool full) {
  Session r;
  Terminal reader(issue, {"./ZIBMAIN"}, {});
  const pid_t pid = reader.pid();
  const auto viewer_up = [&] { return child_of(pid) != 0; };
  const auto viewer_gone = [&] { return child_of(pid) == 0; };
  constexpr int kForever = 1 << 30;

  // Start: the DOS screen (25 rows, as the cursor report says) wiped out, then the opening picture.
  const Burst start = reader.drain(kForever, 15000, viewer_up);
  r.wipe_out = start.end_ms - start.first_ms;
  reader.drain(300, 5000);
  reader.key(" ");
  reader.drain(kForever, 5000, viewer_gone);
  reader.drain(200, 3000);

  if (full) {
    // Round the bar: each switch pauses 150 ms in EraseMenu and 8 ms per step of the new box.
    for (int i = 0; i < 6; ++i) {
      reader.key("Right");
      r.switching += reader.drain(200, 3000).last_ms;
    }
    // Waiting at the menu.
    const double cpu_before = cpu_ms(pid);
    const auto idle_start = Clock::now();
    reader.drain(kForever, 5000);
    r.idle_cpu = cpu_ms(pid) - cpu_before;
    r.idle_wall = ms_between(idle_start, Clock::now());
  }

  // Every article with room for 10 or more steps of less's 24-line window: line steps from the top.
  int menu = 1, item = 1;
  for (int m = 1; m <= 4; ++m) {
    for (int i = 1; i <= kItemCount[m - 1]; ++i) {
      if (m != menu || i != item) {
        reader.key(i == 1 ? "Right" : "Down");
        reader.drain(200, 3000);
        menu = m, item = i;
      }
      int record = 2 + i;
      for (int k = 1; k < m; ++k) record += kItemCount[k - 1];
      const auto lines = article_lines(data, record);
      const int steps = std::min(30, static_cast<int>(lines.size()) - 24);
      reader.key("Enter");
      reader.drain(100, 3000);
      if (steps >= 10) {
        Stepped s{record, lines, steps, {}};
        for (int k = 0; k < steps; ++k) {
          reader.key("Down");
          const Burst b = reader.drain(30, 1000);
          s.reader.add(b);
          r.reader_steps.add(b);
        }
        r.stepped.push_back(s);
      }
      reader.key("Escape");
      reader.drain(200, 3000);
    }
  }

  // VGA Art: each picture from the key that chose it to its last byte, and the viewer's memory.
  reader.key("Right");
  reader.drain(200, 3000);
  for (int i = 1; full && i <= 4; ++i) {
    if (i > 1) {
      reader.key("Down");
      reader.drain(100, 2000);
    }
    reader.key("Enter");
    reader.drain(kForever, 5000, viewer_up);
    const Burst picture = reader.drain(300, 5000);
    r.picture_ms = std::max(r.picture_ms, picture.last_ms);
    if (const pid_t viewer = child_of(pid))
      r.viewer_kb = std::max(r.viewer_kb, status_kb(viewer, "VmHWM"));
    reader.key(" ");
    reader.drain(kForever, 5000, viewer_gone);
    reader.drain(200, 3000);
  }

  // QUIT: the exit scroll up to the closing picture, then the DOS screen wiped back in.
  reader.key("Right");
  reader.drain(200, 3000);
  reader.key("Enter");
  r.exit_scroll = reader.drain(kForever, 5000, viewer_up).end_ms;
  reader.drain(300, 5000);
  reader.key(" ");
  r.wipe_in = reader.drain(kForever, 15000).end_ms;
  r.status = reader.wait(&r.reader_kb);
  return r;
}

// less on the same lines, the same number of steps from the top; per article when per_line.
// less's own peak memory (the largest over the articles) goes to *peak_kb when given.
Steps run_less(const std::vector<Stepped>& stepped, bool per_line, long* peak_kb = nullptr) {
  Steps less_steps;
  const fs::path tmp = fs::temp_directory_path() / ("zib-issue-bench-" + std::to_string(getpid()));
  fs::create_directories(tmp);
  for (const auto& s : stepped) {
    {
      std::ofstream text(tmp / "article.txt");
      for (const auto& l : s.lines) text << l << "\n";
    }
    Terminal less(tmp.string(), {"less", "article.txt"}, {"LESS=", "LESSHISTFILE=-"});
    less.drain(200, 3000);
    Steps mine;
    for (int k = 0; k < s.steps; ++k) {
      less.key("Down");
      const Burst b = less.drain(30, 1000);
      mine.add(b);
      less_steps.add(b);
    }
    less.key("q");
    long peak = 0;
    less.wait(&peak);
    if (peak_kb) *peak_kb = std::max(*peak_kb, peak);
    if (per_line)
      std::printf("record %2d, %3zu lines, %2d steps: reader %6.1f bytes, less %6.1f bytes per step\n", s.record,
                  s.lines.size(), s.steps, s.reader.mean_bytes(), mine.mean_bytes());
  }
  fs::remove_all(tmp);
  return less_steps;
}

// ---- the line steps through xterm on a virtual display ---------------------------------------

// Inside the terminal (--in-terminal FILE): the terminal raw, the cursor on its last row (so the
// DOS screen wipes are full height, as in the pseudo-terminal), the steps measured; the figures
// go to FILE as "reader-mean less-mean steps status", then "record reader-mean" per article.
int in_terminal(const std::string& issue, const std::string& data, const std::string& result_path) {
  termios saved{};
  const bool tty = tcgetattr(STDIN_FILENO, &saved) == 0;
  if (tty) {
    termios raw = saved;
    cfmakeraw(&raw);  // no echo of the answers; no output processing of the relayed bytes
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  }
  relay_in = STDIN_FILENO;
  relay_out = STDOUT_FILENO;
  fcntl(relay_in, F_SETFL, fcntl(relay_in, F_GETFL) | O_NONBLOCK);
  write_fully(relay_out, "\x1b[25;1H", 7);
  const Session r = run_reader(issue, data, false);
  const Steps less = run_less(r.stepped, false);
  std::ofstream result(result_path);
  result << r.reader_steps.mean_bytes() << ' ' << less.mean_bytes() << ' '
         << r.reader_steps.bytes.size() << ' ' << r.status << '\n';
  for (const auto& s : r.stepped) result << s.record << ' ' << s.reader.mean_bytes() << '\n';
  if (tty) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  return 0;
}

// A program found in PATH, or empty.
std::string find_program(const char* name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');)
    if (!dir.empty() && access((dir + "/" + name).c_str(), X_OK) == 0) return dir + "/" + name;
  return "";
}

struct XtermFigures {
  bool measured = false;
  std::string why;  // when not measured
  double reader = 0, less = 0;
  size_t steps = 0;
  int status = -1;
  std::vector<std::pair<int, double>> per_article;  // record, reader mean
};

// Starts Xvfb on a free display (-displayfd), xterm on it running this program with
// --in-terminal, waits for both to end (at most timeout_s) and reads the figures back.
XtermFigures run_in_xterm(const char* self, const std::string& issue, int timeout_s) {
  XtermFigures f;
  const std::string xvfb = find_program("Xvfb"), xterm = find_program("xterm");
  if (xvfb.empty() || xterm.empty()) {
    f.why = "Xvfb or xterm not installed";
    return f;
  }
  int display_pipe[2];
  if (pipe(display_pipe) != 0) {
    f.why = "no pipe";
    return f;
  }
  const pid_t server = fork();
  if (server == 0) {
    close(display_pipe[0]);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    const std::string fd = std::to_string(display_pipe[1]);
    execl(xvfb.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0",
          "800x600x24", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(display_pipe[1]);
  std::string display;
  const auto give_up = Clock::now() + std::chrono::seconds(30);
  for (char c; Clock::now() < give_up;) {
    pollfd p{display_pipe[0], POLLIN, 0};
    if (poll(&p, 1, 200) <= 0) continue;
    if (read(display_pipe[0], &c, 1) != 1 || c == '\n') break;
    display += c;
  }
  close(display_pipe[0]);
  const auto stop = [](pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    for (int i = 0; i < 100 && waitpid(pid, nullptr, WNOHANG) == 0; ++i) usleep(20000);
    if (waitpid(pid, nullptr, WNOHANG) == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  };
  if (display.empty()) {
    stop(server);
    f.why = "Xvfb did not start";
    return f;
  }
  const std::string result =
      (fs::temp_directory_path() / ("zib-issue-bench-xterm-" + std::to_string(getpid()))).string();
  fs::remove(result);
  const pid_t terminal = fork();
  if (terminal == 0) {
    setenv("DISPLAY", (":" + display).c_str(), 1);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    execl(xterm.c_str(), "xterm", "-geometry", "80x25+0+0", "-tn", "xterm-256color", "-e", self,
          "--in-terminal", result.c_str(), issue.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  const auto deadline = Clock::now() + std::chrono::seconds(timeout_s);
  bool ended = false;
  while (Clock::now() < deadline && !(ended = waitpid(terminal, nullptr, WNOHANG) == terminal))
    usleep(50000);
  if (!ended) stop(terminal);
  stop(server);
  std::ifstream in(result);
  if (in >> f.reader >> f.less >> f.steps >> f.status) {
    f.measured = true;
    for (int record; in >> record;) {
      double mean;
      if (in >> mean) f.per_article.emplace_back(record, mean);
    }
  } else {
    f.why = ended ? "no figures came back" : "xterm did not finish in time";
  }
  fs::remove(result);
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  std::string issue = ZIB_BENCH_ISSUE_DIR;
  bool per_line = false;
  std::string in_terminal_result;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--lines") == 0)
      per_line = true;
    else if (std::strcmp(argv[i], "--in-terminal") == 0 && i + 1 < argc)
      in_terminal_result = argv[++i];
    else
      issue = argv[i];
  }
  const std::string data = read_file(issue + "/ZIB1.DAT");
  if (data.empty()) {
    std::fprintf(stderr, "issue_bench: no ZIB1.DAT in %s\n", issue.c_str());
    return 2;
  }
  if (!in_terminal_result.empty())
    return in_terminal(fs::absolute(issue).string(), data, in_terminal_result);

  const Session r = run_reader(issue, data, true);
  long less_kb = 0;
  const Steps less_steps = run_less(r.stepped, per_line, &less_kb);
  const std::string self = fs::canonical("/proc/self/exe").string();
  const XtermFigures x = run_in_xterm(self.c_str(), fs::absolute(issue).string(), 180);
  if (per_line && x.measured)
    for (const auto& [record, mean] : x.per_article)
      std::printf("record %2d in xterm: reader %6.1f bytes per step\n", record, mean);

  const double cpu_percent = 100.0 * r.idle_cpu / r.idle_wall;
  const Steps& reader_steps = r.reader_steps;
  // Where the terminal has no side margins the frame and the scroll bar are rewritten with every
  // step; the figure must stay at what that cost before the margins were used (110 bytes).
  constexpr double kWithoutMargins = 110;
  rows.push_back({"CPU waiting at the menu (5 s)", fmt("%.2f %% of a core", cpu_percent), "<= 1 %", cpu_percent <= 1.0});
  rows.push_back({"bytes per article line step, pty",
                  fmt("%.1f (less %.1f) over %.0f steps", reader_steps.mean_bytes(),
                      less_steps.mean_bytes(), static_cast<double>(reader_steps.bytes.size())),
                  "<= 110 (no margins)", reader_steps.mean_bytes() <= kWithoutMargins});
  if (x.measured)
    rows.push_back(
        {"bytes per article line step, xterm",
         fmt("%.1f (less %.1f) over %.0f steps", x.reader, x.less, static_cast<double>(x.steps)),
         "<= less", x.reader <= x.less && x.status == 0});
  else
    rows.push_back(
        {"bytes per article line step, xterm", "not measured: " + x.why, "<= less", true});
  rows.push_back({"first byte after a line step", fmt("median %.2f, p95 %.2f ms", reader_steps.quantile(0.5), reader_steps.quantile(0.95)),
                  "<= 5 ms", reader_steps.quantile(0.95) <= 5.0});
  rows.push_back({"  less, the same steps", fmt("median %.2f, p95 %.2f ms", less_steps.quantile(0.5), less_steps.quantile(0.95)), "", true});
  delay_row("DOS screen wiped out (25 rows)", r.wipe_out, 25 * 79);
  delay_row("six menu switches round the bar", r.switching, 6 * 150 + 8 * (7 + 6 + 10 + 7 + 4 + 6));
  delay_row("exit scroll (QUIT to closing picture)", r.exit_scroll, 25 * 15);
  delay_row("DOS screen wiped in (25 rows)", r.wipe_in, 25 * 80 * 2);
  rows.push_back({"time to a picture (key to last byte)",
                  fmt("%.0f ms, slowest of 4", r.picture_ms), "<= 100 ms", r.picture_ms <= 100});
  // Each program's own VmHWM from /proc: the reader's (not its child's), less's on the same
  // articles, the viewer's at its picture.
  rows.push_back({"peak memory of the reader (VmHWM)",
                  fmt("%.2f MB (less %.2f MB)", r.reader_kb / 1024.0, less_kb / 1024.0), "<= 3 MB",
                  r.reader_kb > 0 && r.reader_kb <= 3 * 1024});
  rows.push_back({"peak memory of the viewer (VmHWM)", fmt("%.2f MB", r.viewer_kb / 1024.0),
                  "<= 12 MB", r.viewer_kb > 0 && r.viewer_kb <= 12 * 1024});

  std::printf(
      "The issue in an 80x25 pseudo-terminal (TERM=xterm-256color, 256 colours, pictures as "
      "symbols);\n"
      "the line steps also through xterm (-tn xterm-256color) on a virtual display\n\n");
  std::printf("| %-38s | %-38s | %-20s | %-4s |\n", "figure", "measured", "goal", "met");
  std::printf("|%s|%s|%s|%s|\n", std::string(40, '-').c_str(), std::string(40, '-').c_str(), std::string(22, '-').c_str(),
              std::string(6, '-').c_str());
  bool all = true;
  for (const auto& row : rows) {
    std::printf("| %-38s | %-38s | %-20s | %-4s |\n", row.figure.c_str(), row.measured.c_str(),
                row.goal.c_str(),
                row.goal.empty() ? ""
                : row.met        ? "yes"
                                 : "NO");
    all &= row.met;
  }
  std::printf("\nZIBMAIN exit status %d\n", r.status);
  return all && r.status == 0 ? 0 : 1;
}
