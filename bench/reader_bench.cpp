// reader_bench: the reader's fixed delays against the real timer, its CPU while it waits at the
// menu, and the bytes it sends per line step in an article next to less(1) on the same text.
//
// Each measurement runs in a pseudo-terminal of 80x25 (TERM=xterm-256color) with the terminal
// host, as a user's run would; this program plays the terminal: it drains the output (counting
// bytes), and types keys. Results go to standard output, one line each.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "conio.h"
#include "dos.h"
#include "reader_probe.h"
#define ZIB_READER_NO_BOX
#include "zibmain.h"
#include "zibmouse.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A child process on the slave side of a pty; the parent holds the master.
class Pty {
 public:
  explicit Pty(const std::function<void()>& child) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ < 0) {
      perror("forkpty");
      exit(1);
    }
    if (pid_ == 0) {
      setenv("TERM", "xterm-256color", 1);
      unsetenv("TMUX");
      unsetenv("TMUX_PANE");
      unsetenv("COLORTERM");
      child();
      exit(0);
    }
  }
  ~Pty() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(master_);
  }
  pid_t pid() const { return pid_; }

  // Reads output until none came for quiet_ms (or until max_ms); gives the bytes read.
  size_t drain(int quiet_ms, int max_ms = 60000) {
    size_t total = 0;
    auto start = Clock::now();
    char buffer[65536];
    while (ms_since(start) < max_ms) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, quiet_ms) <= 0) break;
      ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      answer_queries(buffer, n);
      total += n;
    }
    return total;
  }
  void send(const std::string& bytes) {
    if (write(master_, bytes.data(), bytes.size()) < 0) perror("write");
  }
  // Waits for the child to end, draining its output; gives its exit status (-1 when killed).
  int wait() {
    int status = 0;
    for (;;) {
      drain(50, 200);
      pid_t done = waitpid(pid_, &status, WNOHANG);
      if (done == pid_) break;
    }
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  // A terminal answers the cursor position report; the host asks for it at start.
  void answer_queries(const char* data, ssize_t n) {
    std::string chunk(data, n);
    if (chunk.find("\x1b[6n") != std::string::npos) send("\x1b[1;1R");
  }
  pid_t pid_ = -1;
  int master_ = -1;
};

// Child side: measurements are written as lines to the pipe fd.
void report(int fd, const char* name, double nominal, double measured) {
  char line[200];
  int n = snprintf(line, sizeof line, "%s %.1f %.1f\n", name, nominal, measured);
  if (write(fd, line, n) < 0) _exit(2);
}

void delays() {
  int fds[2];
  if (pipe(fds) != 0) exit(1);
  Pty pty([&] {
    close(fds[0]);
    reader_test::reset_globals();
    _setcursortype(_NOCURSOR);
    textmode(C80);
    gotoxy(1, 25);  // a full screen to wipe
    auto start = Clock::now();
    DosOff();
    report(fds[1], "DosOff_full_screen", 25 * 79, ms_since(start));
    start = Clock::now();
    DosOn();
    report(fds[1], "DosOn_full_screen", 25 * 80 * 2, ms_since(start));

    textmode(C80);
    currentmenu = 3;
    DrawMenu();
    start = Clock::now();
    currentmenu = 4;  // the switch to "Art Talk", as the main loop does it
    currentselect = 1;
    EraseMenu();
    DrawToolBar();
    DrawMenu();
    report(fds[1], "switch_to_Art_Talk", 150 + 10 * 8, ms_since(start));

    start = Clock::now();
    gotoxy(1, 25);
    for (int i = 0; i < 25; i++) {
      printf("\n");
      delay(15);
    }
    report(fds[1], "exit_scroll", 25 * 15, ms_since(start));
    close(fds[1]);
  });
  close(fds[1]);
  std::string results;
  // Drain the terminal while the child works; the pipe closes when it is done.
  fcntl(fds[0], F_SETFL, O_NONBLOCK);
  for (;;) {
    pty.drain(20, 100);
    char buffer[4096];
    ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n > 0) results.append(buffer, n);
    if (n == 0) break;
  }
  close(fds[0]);
  pty.wait();

  printf("%-22s %10s %10s %8s\n", "delays", "nominal ms", "measured", "over");
  size_t at = 0;
  while (at < results.size()) {
    size_t end = results.find('\n', at);
    char name[64];
    double nominal, measured;
    if (sscanf(results.substr(at, end - at).c_str(), "%63s %lf %lf", name, &nominal, &measured) ==
        3)
      printf("%-22s %10.1f %10.1f %7.2f%%\n", name, nominal, measured,
             100.0 * (measured - nominal) / nominal);
    at = end + 1;
  }
}

// CPU time of a process from /proc, in milliseconds (user + system).
double cpu_ms(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  size_t close_paren = text.rfind(')');
  if (close_paren == std::string::npos) return -1;
  std::vector<std::string> fields;
  size_t at = close_paren + 2;
  while (at < text.size()) {
    size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    fields.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  // fields[0] is state (field 3); utime and stime are fields 14 and 15.
  double ticks = std::stod(fields.at(11)) + std::stod(fields.at(12));
  return ticks * 1000.0 / sysconf(_SC_CLK_TCK);
}

void idle_cpu(const std::string& issue_dir) {
  Pty pty([&] {
    if (chdir(issue_dir.c_str()) != 0) _exit(3);
    setenv("ZIB_NOMOUSE", "1", 1);
    execl("./ZIBMAIN", "ZIBMAIN", (char*)nullptr);
    _exit(4);
  });
  pty.drain(500, 8000);  // start-up and the opening picture (or its error line)
  pty.send(" ");         // past the picture or the missing viewer's key prompt
  pty.drain(500, 4000);
  double before = cpu_ms(pty.pid());
  auto start = Clock::now();
  pty.drain(10000, 10000);  // waiting at the menu
  double used = cpu_ms(pty.pid()) - before, wall = ms_since(start);
  printf("%-22s %.2f%% of a core (%.0f ms CPU in %.0f ms)\n", "menu_idle_cpu", 100.0 * used / wall,
         used, wall);
  pty.send("\x1b");
  pty.drain(1500, 3000);
  pty.send(" ");  // the closing picture or its key prompt
  int status = pty.wait();
  printf("%-22s %d\n", "ZIBMAIN_exit_status", status);
}

std::string article_text(int lines) {
  std::string text;
  for (int i = 1; i <= lines; ++i) {
    std::string line = "Line " + std::to_string(i) + " of the benchmark article, with some words ";
    while (line.size() < 72) line += "abcdefgh "[line.size() % 9];
    text += line.substr(0, 72) + "\r\n";
  }
  return text;
}

// Bytes the terminal receives per Down step: the article viewer, then less on the same lines.
void bytes_per_line(const std::string& work) {
  const int steps = 40;
  std::string text = article_text(200);
  {
    std::string data(TextOff[15] + 1, '\xFA');
    data += "Bench" + std::string("\xFA") + "bench" + "\xFA" + text;
    std::ofstream(work + "/ZIB1.DAT", std::ios::binary) << data;
  }
  size_t reader_bytes = 0, less_bytes = 0;
  {
    Pty pty([&] {
      if (chdir(work.c_str()) != 0) _exit(3);
      reader_test::reset_globals();
      setenv("ZIB_NOMOUSE", "1", 1);
      textmode(C80);
      currentmenu = 4;
      currentselect = 3;
      ShowArticle();
    });
    pty.drain(300, 5000);
    for (int i = 0; i < steps; ++i) {
      pty.send("\x1b[B");
      reader_bytes += pty.drain(150, 2000);
    }
    pty.send("\x1b");
    pty.wait();
  }
  {
    std::string plain;
    for (char c : text)
      if (c != '\r') plain += c;
    std::ofstream(work + "/article.txt") << plain;
    Pty pty([&] {
      setenv("LESS", "", 1);
      setenv("LESSHISTFILE", "-", 1);
      execlp("less", "less", (work + "/article.txt").c_str(), (char*)nullptr);
      _exit(4);
    });
    pty.drain(300, 5000);
    for (int i = 0; i < steps; ++i) {
      pty.send(
          "j");  // less's own key for a line down (its arrow keys follow terminfo's keypad mode)
      less_bytes += pty.drain(150, 2000);
    }
    pty.send("q");
    pty.wait();
  }
  printf("%-22s reader %.1f, less %.1f bytes per step (%d steps)\n", "article_line_step",
         (double)reader_bytes / steps, (double)less_bytes / steps, steps);
}

}  // namespace

int main(int argc, char** argv) {
  std::string issue_dir = argc > 1 ? argv[1] : ZIB_BENCH_ISSUE_DIR;
  char pattern[] = "/tmp/zibbench-XXXXXX";
  std::string work = mkdtemp(pattern) ? pattern : "/tmp";
  delays();
  idle_cpu(issue_dir);
  bytes_per_line(work);
  std::filesystem::remove_all(work);
  return 0;
}
