// window_bench.cpp - what the window host costs, on an X server of its own (Xvfb):
//   - a changed cell to pixels on the screen: one cell changed, presented, the window's pixels
//     in the server (the host's update waits for the server to take them), and a whole new
//     text screen the same way;
//   - the child relay per frame: a text frame and a mode 13h frame encoded, through a socket
//     pair and decoded, as a viewer's frame travels to its parent's window;
//   - the CPU of the reader waiting at the menu in a window (goal: at most 0.5 % of a core),
//     and the reader's peak memory after the menu, an article and a picture in the window.
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host_select.h"
#include "machine.h"
#include "window/relay_protocol.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Figure {
  double median_us, slowest_us;
};

template <typename Step>
Figure measure(int runs, Step step) {
  for (int i = 0; i < 20; ++i) step(i);
  std::vector<double> us(runs);
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    step(i);
    us[i] = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
  }
  std::sort(us.begin(), us.end());
  return {us[runs / 2], us[runs * 99 / 100]};
}

pid_t g_xvfb = 0;

// An X server of our own on a free display; false when there is none to start.
bool start_xvfb() {
  int fds[2];
  if (pipe(fds) != 0) return false;
  g_xvfb = fork();
  if (g_xvfb == 0) {
    dup2(fds[1], 3);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset",
           static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  char number[32] = {};
  const ssize_t n = read(fds[0], number, sizeof number - 1);
  close(fds[0]);
  if (n <= 0) return false;
  number[strcspn(number, "\n")] = 0;
  setenv("DISPLAY", (std::string(":") + number).c_str(), 1);
  unsetenv("WAYLAND_DISPLAY");
  return true;
}

void stop_xvfb() {
  if (g_xvfb > 0) {
    kill(g_xvfb, SIGTERM);
    waitpid(g_xvfb, nullptr, 0);
  }
}

long proc_field(pid_t pid, const char* file, const char* key) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::strlen(key));
  return -1;
}

// utime + stime of a process, in clock ticks.
long cpu_ticks(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t close_paren = stat.rfind(')');
  if (close_paren == std::string::npos) return -1;
  std::istringstream fields(stat.substr(close_paren + 2));
  std::string f;
  long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> f; ++i) {
    if (i == 14) utime = std::atol(f.c_str());
    if (i == 15) stime = std::atol(f.c_str());
  }
  return utime + stime;
}

void run_quiet(const std::string& command) {
  if (std::system((command + " >/dev/null 2>&1").c_str()) != 0)
    std::fprintf(stderr, "window_bench: '%s' failed\n", command.c_str());
}

// The drawing side: this process's machine in a window.
void bench_drawing() {
  zib::install_machine(zib::make_window_host());
  zib::Machine& m = zib::attached_machine();
  m.video.mode = 3;
  m.video.cursor_visible = false;
  m.crt.cursor_type = 0;
  for (size_t i = 0; i < m.video.text.size(); ++i)
    m.video.text[i] = static_cast<uint16_t>(0x1700 | ('A' + i % 26));
  m.present();
  const Figure cell = measure(2000, [&](int i) {
    m.video.text[40 * 12 + 40] = static_cast<uint16_t>(0x1E00 | ('a' + i % 26));
    m.present();
  });
  const Figure screen = measure(500, [&](int i) {
    for (size_t c = 0; c < m.video.text.size(); ++c)
      m.video.text[c] =
          static_cast<uint16_t>((0x10 + i % 7 * 0x10 + 0x0F) << 8 | ('A' + (c + i) % 26));
    m.present();
  });
  m.video.mode = 0x13;
  for (int i = 0; i < 256; ++i)
    for (int c = 0; c < 3; ++c) m.video.dac[i * 3 + c] = static_cast<uint8_t>((i * (c + 1)) % 64);
  const Figure frame = measure(500, [&](int i) {
    std::fill(m.video.frame.begin(), m.video.frame.end(), static_cast<uint8_t>(i));
    m.present();
  });
  zib::install_machine(nullptr);  // standard output is ours again
  std::printf("changed cell to pixels on the screen    %8.1f us median  %8.1f us 99th\n",
              cell.median_us, cell.slowest_us);
  std::printf("whole text screen to the screen         %8.1f us median  %8.1f us 99th\n",
              screen.median_us, screen.slowest_us);
  std::printf("whole mode 13h frame to the screen      %8.1f us median  %8.1f us 99th\n",
              frame.median_us, frame.slowest_us);
}

// The child relay: one frame from the child's present to the parent's decoded copy.
void bench_relay() {
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return;
  const int buffer_size = 1 << 18;
  setsockopt(fds[0], SOL_SOCKET, SO_SNDBUF, &buffer_size, sizeof buffer_size);
  zib::Video text, graphics;
  for (size_t i = 0; i < text.text.size(); ++i) text.text[i] = static_cast<uint16_t>(i * 31);
  graphics.mode = 0x13;
  for (size_t i = 0; i < graphics.frame.size(); ++i)
    graphics.frame[i] = static_cast<uint8_t>(i * 7);
  zib::RasterExtras extras;
  auto one = [&](const zib::Video& video) {
    std::string out;
    zib::window::encode_video(video, extras, out);
    // A frame fits the socket's buffer: written whole, then read, on one thread.
    size_t done = 0;
    while (done < out.size()) {
      const ssize_t n = write(fds[0], out.data() + done, out.size() - done);
      if (n <= 0) return;
      done += static_cast<size_t>(n);
    }
    zib::window::RelayReader reader(zib::window::RelayReader::From::child);
    static zib::window::RelayVideo got;
    zib::window::RelayMessage message;
    char buffer[65536];
    while (reader.next(message, got) != zib::window::RelayReader::Result::message) {
      const ssize_t n = read(fds[1], buffer, sizeof buffer);
      if (n <= 0) break;
      reader.append(std::string_view(buffer, static_cast<size_t>(n)));
    }
  };
  const Figure t = measure(2000, [&](int) { one(text); });
  const Figure g = measure(1000, [&](int) { one(graphics); });
  std::printf("child relay, text frame (4,019 bytes)   %8.1f us median  %8.1f us 99th\n",
              t.median_us, t.slowest_us);
  std::printf("child relay, mode 13h frame (64,787 b)  %8.1f us median  %8.1f us 99th\n",
              g.median_us, g.slowest_us);
  close(fds[0]);
  close(fds[1]);
}

// The reader in a window, as a user runs it: CPU at the menu, peak memory.
bool bench_reader() {
  const pid_t reader = fork();
  if (reader == 0) {
    if (chdir(ZIB_BENCH_ISSUE_DIR) != 0) _exit(127);
    setenv("ZIB_HOST", "window", 1);
    setenv("ZIB_LINGER_MS", "0", 1);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    execl("./ZIBMAIN", "ZIBMAIN", static_cast<char*>(nullptr));
    _exit(127);
  }
  auto key = [](const char* name) {
    run_quiet(std::string("xdotool search --sync --onlyvisible --name '^ZIB$' key --window %1 ") +
              name);
  };
  std::this_thread::sleep_for(std::chrono::seconds(3));
  key("space");  // past the opening picture
  std::this_thread::sleep_for(std::chrono::seconds(2));
  const long hz = sysconf(_SC_CLK_TCK);
  constexpr int kSeconds = 30;
  const long before = cpu_ticks(reader);
  const auto start = Clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(kSeconds));
  const long after = cpu_ticks(reader);
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  const double percent = 100.0 * (after - before) / hz / wall;
  // Then an article and a picture, for the peak.
  key("Return");
  std::this_thread::sleep_for(std::chrono::seconds(1));
  key("Next Next Escape Left Left Return");
  std::this_thread::sleep_for(std::chrono::seconds(3));
  key("space");
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const long peak_kb = proc_field(reader, "status", "VmHWM:");
  key("Escape");
  std::this_thread::sleep_for(std::chrono::seconds(3));
  key("space");
  int status = 0;
  for (int i = 0; i < 100 && waitpid(reader, &status, WNOHANG) == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  if (waitpid(reader, &status, WNOHANG) == 0) {
    kill(reader, SIGKILL);
    waitpid(reader, &status, 0);
  }
  const bool ok = percent <= 0.5;
  std::printf(
      "reader waiting at the menu, CPU        %8.2f %% of a core over %d s (goal <= 0.5 %%): %s\n",
      percent, kSeconds, ok ? "met" : "MISSED");
  std::printf("reader's peak memory in a window       %8ld kB (menu, an article, a picture)\n",
              peak_kb);
  return ok;
}

}  // namespace

int main() {
  setenv("ZIB_LINGER_MS", "0", 1);
  if (!start_xvfb()) {
    std::fprintf(stderr, "window_bench: no Xvfb to run on\n");
    return 2;
  }
  bench_drawing();
  bench_relay();
  const bool ok = bench_reader();
  stop_xvfb();
  return ok ? 0 : 1;
}
