// viewer_bench.cpp - how long the picture viewer takes from its start until the picture stands
// on the terminal, in symbols and in sixel, and how much memory it needs at its peak.
//
//   viewer_bench [runs] [path to ZIB2.DAT]
//
// Each run starts the viewer in a pseudo-terminal of 80x25 (240x67, 300x100) cells of 10x20 pixels
// (TERM=xterm-256color, ZIB_PICTURES forcing the picture mode), answers the host's cursor
// position query as a terminal would, and takes the time of the last byte of the picture: the
// output then stays quiet until the bench presses a key. The viewer's peak resident size comes
// from wait4 (the viewer starts no child). Goals: at most 100 ms to the picture in symbols, at
// most 12 MiB in every mode at every size (also 300x100).
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Scenario {
  const char* name;
  const char* pictures;  // ZIB_PICTURES
  bool hosted;           // started by the reader (it hands over its terminal)
  const char* picture;   // picture argument
  unsigned short columns = 80, rows = 25;
};

struct Sample {
  double to_picture_ms = 0;  // start until the last byte of the picture
  size_t bytes = 0;          // everything written until then
  long peak_kib = 0;         // peak resident size of the viewer
  bool ok = false;
};

Sample run_once(const char* viewer, const Scenario& s) {
  winsize size{};
  size.ws_col = s.columns;
  size.ws_row = s.rows;
  size.ws_xpixel = static_cast<unsigned short>(s.columns * 10);
  size.ws_ypixel = static_cast<unsigned short>(s.rows * 20);
  int master = -1;
  const auto start = Clock::now();
  const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) {
    std::perror("forkpty");
    std::exit(2);
  }
  if (pid == 0) {
    setenv("TERM", "xterm-256color", 1);
    setenv("ZIB_PICTURES", s.pictures, 1);
    unsetenv("TMUX");
    unsetenv("TMUX_PANE");
    unsetenv("COLORTERM");
    if (s.hosted)
      setenv("ZIB_HOSTED", "1", 1);
    else
      unsetenv("ZIB_HOSTED");
    execl(viewer, viewer, s.picture, ZIB_LAUNCH_TOKEN, "0", static_cast<char*>(nullptr));
    _exit(127);
  }
  fcntl(master, F_SETFL, O_NONBLOCK);
  Sample sample;
  std::string tail;
  auto last_byte = start;
  bool key_sent = false;
  int status = 0;
  rusage usage{};
  for (;;) {
    pollfd p{master, POLLIN, 0};
    // Quiet for 300 ms after output: the picture is complete; press a key to end the viewer.
    int ready = poll(&p, 1, 300);
    if (ready > 0 && (p.revents & POLLIN)) {
      char buffer[65536];
      ssize_t n;
      while ((n = read(master, buffer, sizeof buffer)) > 0) {
        if (!key_sent) {
          last_byte = Clock::now();
          sample.bytes += static_cast<size_t>(n);
        }
        tail.append(buffer, static_cast<size_t>(n));
        if (tail.find("\x1b[6n") != std::string::npos) {
          [[maybe_unused]] ssize_t w = write(master, "\x1b[1;1R", 6);
          tail.clear();
        }
        if (tail.size() > 8) tail.erase(0, tail.size() - 8);
      }
      if (n == 0 || (n < 0 && errno != EAGAIN)) break;  // the viewer has gone
      continue;
    }
    if (ready == 0 && !key_sent && sample.bytes > 0) {
      [[maybe_unused]] ssize_t w = write(master, "q", 1);
      key_sent = true;
      continue;
    }
    if (ready > 0 && (p.revents & (POLLHUP | POLLERR))) break;
    if (ready == 0 && key_sent) {
      if (wait4(pid, &status, WNOHANG, &usage) == pid) goto reaped;
    }
  }
  wait4(pid, &status, 0, &usage);
reaped:
  close(master);
  sample.to_picture_ms = std::chrono::duration<double, std::milli>(last_byte - start).count();
  sample.peak_kib = usage.ru_maxrss;
  sample.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && key_sent;
  return sample;
}

double percentile(std::vector<double> v, double q) {
  std::sort(v.begin(), v.end());
  return v[static_cast<size_t>(q * (v.size() - 1) + 0.5)];
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  const char* viewer = argc > 2 ? argv[2] : ZIB2_PATH;
  const Scenario scenarios[] = {
      {"symbols, by hand", "symbols", false, "1"},
      {"symbols, from the reader", "symbols", true, "1"},
      {"sixel, by hand", "sixel", false, "1"},
      {"sixel, from the reader", "sixel", true, "1"},
      {"symbols, 240x67 terminal", "symbols", false, "1", 240, 67},
      {"sixel, 240x67 terminal", "sixel", false, "1", 240, 67},
      {"symbols, 300x100 terminal", "symbols", false, "1", 300, 100},
      {"sixel, 300x100 terminal", "sixel", false, "1", 300, 100},
  };
  std::printf("viewer: %s, %d runs each, cells of 10x20 pixels\n\n", viewer, runs);
  std::printf("%-26s %10s %10s %10s %12s\n", "scenario", "median ms", "max ms", "bytes",
              "peak KiB");
  bool all_ok = true, goal_met = true;
  for (const Scenario& s : scenarios) {
    std::vector<double> times;
    size_t bytes = 0;
    long peak = 0;
    for (int i = 0; i < runs; i++) {
      Sample sample = run_once(viewer, s);
      if (!sample.ok) {
        std::fprintf(stderr, "%s: run %d did not show the picture and end cleanly\n", s.name, i);
        all_ok = false;
        continue;
      }
      times.push_back(sample.to_picture_ms);
      bytes = std::max(bytes, sample.bytes);
      peak = std::max(peak, sample.peak_kib);
    }
    if (times.empty()) continue;
    double median = percentile(times, 0.5), worst = percentile(times, 1.0);
    std::printf("%-26s %10.1f %10.1f %10zu %12ld\n", s.name, median, worst, bytes, peak);
    if (std::strcmp(s.pictures, "symbols") == 0 && median > 100) goal_met = false;
    if (peak > 12 * 1024) goal_met = false;
  }
  std::printf("\ngoals (symbols, median <= 100 ms; every scenario at most 12 MiB): %s\n",
              goal_met ? "met" : "NOT met");
  return all_ok && goal_met ? 0 : 1;
}
