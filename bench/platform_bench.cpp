// platform_bench.cpp - what the terminal host costs: bytes and time per frame, the CPU of a
// polling program, the accuracy of a run of delays.
//
// Runs itself as the measured program in a pseudo-terminal of 80x25 (TERM=xterm-256color) and
// reads everything the host writes. The measured program and this one keep step over a pipe:
// after each frame the program reports the time present() took and waits until all of the
// frame's bytes have been counted.
#include <conio.h>
#include <dos.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "machine.h"

namespace {

using Clock = std::chrono::steady_clock;

// ---- the measured program -------------------------------------------------------------------

int sync_out = -1, sync_in = -1;

// Sends one line, then blocks until run() answers with a single byte. run() answers after it has
// counted the terminal's output, so the bytes of the next frame can't slip into this one's count.
void report(const std::string& line) {
  const std::string text = line + "\n";
  [[maybe_unused]] ssize_t n = write(sync_out, text.data(), text.size());
  char ack;
  [[maybe_unused]] ssize_t m = read(sync_in, &ack, 1);
}

// Coordinates count from 1, and text past column 80 is dropped: five characters at x = 79 fill
// columns 79 and 80. This changes the cell buffer alone; frames() then calls present() to have the
// change written out.
void put(zib::Video& video, int x, int y, const std::string& text, uint8_t attribute) {
  for (size_t i = 0; i < text.size() && x + i <= 80; ++i)
    video.text[(y - 1) * 80 + (x - 1 + i)] = static_cast<uint16_t>(attribute << 8 | static_cast<uint8_t>(text[i]));
}

// A line of made-up prose, different for every line number.
std::string prose(int line) {
  static const char* const kWords[] = {"disk", "magazine", "the", "of", "pixels", "a", "modem",
                                       "sound", "card", "and", "demo", "party", "in", "tracker",
                                       "VGA", "mouse", "scene", "to", "code", "music", "for"};
  std::string text;
  // The seed depends on the line number alone, so a line has the same text whenever it is drawn.
  // That makes article(video, i + 1) a true scroll of article(video, i) and not a screen of new
  // text.
  unsigned seed = static_cast<unsigned>(line) * 2654435761u;
  while (text.size() < 76) {
    seed = seed * 1103515245u + 12345u;
    // The word comes from the upper bits because the low bits of a generator modulo a power of two
    // repeat after very few steps.
    text += kWords[(seed >> 16) % (sizeof kWords / sizeof kWords[0])];
    text += ' ';
  }
  // The loop stops at 76 or more characters, so this cuts the last word or blank and never pads.
  text.resize(76);
  return text;
}

// An article viewer's screen: frame, 17 lines from `first`, a scroll bar.
void article(zib::Video& video, int first) {
  put(video, 1, 3, std::string(80, '\xcd'), 0x1F);
  for (int y = 5; y <= 21; ++y) {
    put(video, 1, y, "\xba", 0x1F);
    put(video, 2, y, prose(first + y - 5), 0x17);
    // The scroll bar's block moves with the text and starts again after 17 lines: first = 20 gives
    // 20 % 17 = 3, so row 8.
    put(video, 79, y, y == 5 + first % 17 ? "\xdb" : "\xb0", 0x13);
    put(video, 80, y, "\xba", 0x1F);
  }
}

// The order matters: each frame is measured as a change to the screen the one before it left, so
// the full paint has to come first.
void frames() {
  zib::Machine& m = zib::machine();
  m.ensure_attached();
  zib::Video& video = m.video;
  video.cursor_visible = false;
  // The clock covers present() alone; the wait for the acknowledgement in report() comes after it
  // has been read. Dividing nanoseconds by 1000.0 keeps fractions of a microsecond.
  auto frame = [&](const char* kind) {
    const auto start = Clock::now();
    m.host().present();
    const auto us = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count() / 1000.0;
    report(std::string(kind) + " " + std::to_string(us));
  };
  article(video, 0);
  frame("full");
  for (int i = 0; i < 100; ++i) {
    put(video, 40, 12, std::string(1, static_cast<char>('A' + i % 26)), 0x17);
    frame("cell");
  }
  for (int i = 0; i < 100; ++i) {
    put(video, 1, 23, std::string(80, static_cast<char>('a' + i % 26)), 0x4E);
    frame("row");
  }
  for (int i = 1; i <= 100; ++i) {
    article(video, i);
    frame("window");
  }
}

double cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
}

void polling() {
  kbhit();  // takes the screen
  // Read after the first kbhit(), so the cost of taking the screen stays out of the loop's figure.
  const double start = cpu_seconds();
  const auto end = Clock::now() + std::chrono::seconds(5);
  long polls = 0;
  // The loop ends by wall clock and does no waiting of its own, so its CPU share can be low only
  // if kbhit() itself gives up the processor.
  while (Clock::now() < end) {
    ++polls;
    if (kbhit()) getch();
  }
  report("polls " + std::to_string(polls));
  report("loop_cpu " + std::to_string(cpu_seconds() - start));
}

void delays() {
  textbackground(BLUE);
  clrscr();
  const auto start = Clock::now();
  for (int i = 0; i < 1975; ++i) {
    gotoxy(1, 1 + i % 25);
    // Row 25 gets 79 characters, not 80: writing its last cell would scroll the conio window and
    // add work that has nothing to do with the delay.
    cprintf("%s", std::string(80 - (i % 25 == 24 ? 1 : 0), static_cast<char>('a' + i % 26)).c_str());
    delay(1);
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  report("delays " + std::to_string(seconds));
}

int measured(const std::string& scenario) {
  // The pipe ends keep their descriptor numbers across the exec, and run() passes those numbers in
  // the environment. Both variables must be set before this is called.
  sync_out = std::atoi(std::getenv("ZIB_BENCH_OUT"));
  sync_in = std::atoi(std::getenv("ZIB_BENCH_IN"));
  if (scenario == "frames") frames();
  if (scenario == "polling") polling();
  if (scenario == "delays") delays();
  // Ends the reading loop in run(). The 0 is there because each report is split into a kind and a
  // number at its first blank.
  report("end 0");
  return 0;
}

// ---- the benchmark --------------------------------------------------------------------------

struct Run {
  std::vector<std::pair<std::string, double>> reports;  // kind, value
  // A running total, not a size per frame; index i belongs to reports[i], and figures() takes the
  // differences.
  std::vector<size_t> bytes;                             // terminal bytes before each report
  double cpu_seconds = 0;
};

// Reports travel over their own pipes and not through the pseudo-terminal, so they add nothing to
// the byte counts.
Run run(const char* self, const std::string& scenario) {
  int to_bench[2], to_program[2];
  if (pipe(to_bench) != 0 || pipe(to_program) != 0) std::exit(2);
  winsize size{};
  size.ws_col = 80;
  size.ws_row = 25;
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) {
    std::perror("forkpty");
    std::exit(2);
  }
  if (pid == 0) {
    close(to_bench[0]);
    close(to_program[1]);
    setenv("TERM", "xterm-256color", 1);
    unsetenv("TMUX");
    unsetenv("TMUX_PANE");
    unsetenv("COLORTERM");
    unsetenv("ZIB_HOSTED");
    setenv("ZIB_BENCH_OUT", std::to_string(to_bench[1]).c_str(), 1);
    setenv("ZIB_BENCH_IN", std::to_string(to_program[0]).c_str(), 1);
    execl(self, self, "--measured", scenario.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // With the program's ends closed here, its death closes the last writer of to_bench; the read
  // below then returns 0 and the loop ends even without an "end" report.
  close(to_bench[1]);
  close(to_program[0]);

  Run result;
  size_t counted = 0;
  std::string pending, output_tail;
  auto drain = [&] {
    char buffer[65536];
    ssize_t n;
    while ((n = read(master, buffer, sizeof buffer)) > 0) {
      counted += static_cast<size_t>(n);
      output_tail.append(buffer, static_cast<size_t>(n));
      if (output_tail.find("\x1b[6n") != std::string::npos) {  // the host asks where the cursor is
        [[maybe_unused]] ssize_t w = write(master, "\x1b[1;1R", 6);
        output_tail.clear();
      }
      // Keeps 16 bytes so that a cursor request split between two reads is still found. The clear
      // above prevents a second answer to the same request.
      if (output_tail.size() > 16) output_tail.erase(0, output_tail.size() - 16);
    }
  };
  // drain() reads until nothing is left. On a blocking descriptor it would hang there while the
  // program waits for its acknowledgement.
  fcntl(master, F_SETFL, O_NONBLOCK);
  bool done = false;
  while (!done) {
    pollfd fds[2] = {{master, POLLIN, 0}, {to_bench[0], POLLIN, 0}};
    if (poll(fds, 2, 1000) < 0) continue;
    if (fds[0].revents & POLLIN) drain();
    if (fds[1].revents & (POLLIN | POLLHUP)) {
      char buffer[256];
      const ssize_t n = read(to_bench[0], buffer, sizeof buffer);
      if (n <= 0) break;
      pending.append(buffer, static_cast<size_t>(n));
      for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
        const std::string line = pending.substr(0, end);
        pending.erase(0, end + 1);
        // The frame was written before the report: everything of it is in the terminal now.
        drain();
        const size_t space = line.find(' ');
        result.reports.emplace_back(line.substr(0, space), std::atof(line.c_str() + space + 1));
        result.bytes.push_back(counted);
        if (line.rfind("end", 0) == 0) done = true;
        // Must follow the count above: this byte lets the program go on to its next frame.
        [[maybe_unused]] ssize_t w = write(to_program[1], "k", 1);
      }
    }
  }
  // Let the program finish, still reading what it sends on the way out.
  rusage usage{};
  int status = 0;
  for (;;) {
    // Reading has to go on until the exit, since a program blocked on a full terminal buffer would
    // never end.
    drain();
    const pid_t r = wait4(pid, &status, WNOHANG, &usage);
    if (r == pid) break;
    usleep(1000);
  }
  result.cpu_seconds = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
                       usage.ru_stime.tv_usec / 1e6;
  close(master);
  close(to_bench[0]);
  close(to_program[1]);
  return result;
}

struct FrameFigures {
  size_t frames = 0;
  double bytes = 0, us = 0;
};

FrameFigures figures(const Run& r, const std::string& kind) {
  FrameFigures f;
  // A frame's bytes are its total less the previous one: totals of 5000 and 5040 make 40. The
  // first report has no predecessor, so it is left out here and main() fills it in.
  for (size_t i = 1; i < r.reports.size(); ++i) {
    if (r.reports[i].first != kind) continue;
    ++f.frames;
    f.bytes += static_cast<double>(r.bytes[i] - r.bytes[i - 1]);
    f.us += r.reports[i].second;
  }
  if (f.frames) {
    f.bytes /= static_cast<double>(f.frames);
    f.us /= static_cast<double>(f.frames);
  }
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--measured") == 0) return measured(argv[2]);

  std::printf("Terminal host in an 80x25 pseudo-terminal (TERM=xterm-256color, 256 colours)\n\n");
  const Run f = run(argv[0], "frames");
  std::printf("%-34s %7s %12s %10s  %s\n", "frame", "frames", "bytes/frame", "us/frame", "goal");
  const char* kinds[][3] = {{"full", "first paint of an article screen", ""},
                            {"cell", "one changed cell", ""},
                            {"row", "one changed row", ""},
                            {"window", "17-row window moved by one line", "< 300 bytes"}};
  bool ok = true;
  for (const auto& k : kinds) {
    FrameFigures fig = figures(f, k[0]);
    if (std::string(k[0]) == "full" && !f.reports.empty()) {
      fig.frames = 1;
      // The first total counts from the program's start, so it also holds whatever was sent before
      // the first paint.
      fig.bytes = static_cast<double>(f.bytes[0]);
      fig.us = f.reports[0].second;
    }
    std::printf("%-34s %7zu %12.1f %10.1f  %s\n", k[1], fig.frames, fig.bytes, fig.us, k[2]);
    if (std::string(k[0]) == "window") ok = ok && fig.bytes < 300;
  }

  const Run p = run(argv[0], "polling");
  double loop_cpu = 0, polls = 0;
  for (const auto& r : p.reports) {
    if (r.first == "loop_cpu") loop_cpu = r.second;
    if (r.first == "polls") polls = r.second;
  }
  // The 5.0 must match the length of the loop in polling(); 0.05 s of CPU gives 1 %.
  const double percent = loop_cpu / 5.0 * 100.0;
  std::printf("\n%-34s %.3f s CPU in 5 s = %.2f %% of one core  (goal <= 1 %%)\n",
              "kbhit polling for 5 s", loop_cpu, percent);
  std::printf("%-34s %.0f polls, %.1f us CPU each; the whole process %.3f s CPU\n", "", polls,
              polls > 0 ? loop_cpu * 1e6 / polls : 0.0, p.cpu_seconds);
  ok = ok && percent <= 1.0;

  const Run d = run(argv[0], "delays");
  double seconds = 0;
  for (const auto& r : d.reports)
    if (r.first == "delays") seconds = r.second;
  // 1.975 s is the 1975 calls of delay(1) in delays(). A run of 2.05 s is 3.8 % over and passes;
  // the time spent drawing the rows counts too.
  const double off = (seconds - 1.975) / 1.975 * 100.0;
  std::printf("%-34s %.3f s, %+.1f %% off 1.975 s  (goal within 5 %%)\n",
              "1975 delay(1), one row between", seconds, off);
  ok = ok && off <= 5.0 && off >= -5.0;
  std::printf("\n%s\n", ok ? "all goals met" : "GOAL MISSED");
  return ok ? 0 : 1;
}
