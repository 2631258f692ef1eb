// dos_screen.cpp - the tmux pane's content as text buffer cells.
#include "dos_screen.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "cp437.h"
#include "presenter.h"

// Fetches a tmux pane's text by running the tmux client, and turns it into text buffer cells with
// VGA attributes. The TMUX variable yields a socket and a binary, run_tmux starts that binary and
// collects its output, and parse_pane_capture walks captured bytes, keeping the current colours in
// a Pen that it asks for an attribute at each visible character. The steps share no state: the
// caller carries each result to the next. Failures on the tmux side come back as nullopt, while
// the parser returns a screen for whatever bytes it gets.
extern char** environ;

namespace zib::terminal {
namespace {

// ANSI has red in bit 0 and blue in bit 2, VGA the other way round, so the table swaps those bits:
// ANSI 1 (red) is VGA 4, ANSI 3 (yellow) is VGA 6.
constexpr std::array<int, 8> kAnsiToVga = {0, 4, 2, 6, 1, 5, 3, 7};

// Entries 0-15 take the VGA palette's own colours, 16-231 are a 6x6x6 cube and 232-255 a grey
// ramp. For 196 the cube index is 180: 180 / 36 = 5 for red, 0 for green and blue, which gives
// 0xFF0000.
uint32_t xterm_rgb(int n) {
  n = std::clamp(n, 0, 255);
  if (n < 16) return vga_rgb(n < 8 ? kAnsiToVga[n] : 8 + kAnsiToVga[n - 8]);
  if (n < 232) {
    static constexpr int kLevel[6] = {0, 95, 135, 175, 215, 255};
    n -= 16;
    return kLevel[n / 36] << 16 | kLevel[(n / 6) % 6] << 8 | kLevel[n % 6];
  }
  // Runs from 8 at entry 232 to 238 at entry 255.
  const uint32_t grey = 8 + 10 * (n - 232);
  return grey << 16 | grey << 8 | grey;
}

// A colour as an SGR sequence leaves it.
struct Colour {
  enum Kind { standard, indexed, rgb } kind = standard;  // standard: the terminal's default
  // A palette number 0-255 when indexed, 0xRRGGBB when rgb, not used for standard.
  uint32_t value = 0;
};

// The member defaults are the state after SGR 0, so a reset is just the assignment of a new Pen.
struct Pen {
  Colour fg, bg;
  bool bold = false, reverse = false, blink = false;

  // Packs blink into bit 7, the background into bits 4-6 and the foreground into bits 0-3. Bold
  // ANSI red on ANSI blue is 4 + 8 = 12 over 1, so 0x1C.
  uint8_t attribute() const {
    auto vga = [](const Colour& c, int fallback, bool background, bool bright) {
      switch (c.kind) {
        case Colour::standard: return fallback;
        case Colour::indexed:
          if (c.value < 8) return kAnsiToVga[c.value] + (bright && !background ? 8 : 0);
          // The attribute has three bits for the background, so a bright one falls back to its
          // dark counterpart.
          if (c.value < 16) return background ? kAnsiToVga[c.value - 8] : 8 + kAnsiToVga[c.value - 8];
          return nearest_vga(xterm_rgb(static_cast<int>(c.value)), background);
        case Colour::rgb: return nearest_vga(c.value, background);
      }
      return fallback;
    };
    int f = vga(fg, 7, false, bold);
    int b = vga(bg, 0, true, false);
    // Swapped after the mapping to VGA. The old foreground loses its bright bit, which would
    // otherwise run into the blink bit: 12 on 0 becomes 0 on 4.
    if (reverse) {
      const int t = f;
      f = b;
      b = t & 7;
    }
    return static_cast<uint8_t>((blink ? 0x80 : 0) | b << 4 | f);
  }

  // Parameters act from left to right on the state left by earlier sequences; unknown ones are
  // passed over.
  void apply(const std::vector<int>& p) {
    for (size_t i = 0; i < p.size(); ++i) {
      const int v = p[i];
      if (v == 0) *this = Pen{};
      else if (v == 1) bold = true;
      else if (v == 22) bold = false;
      else if (v == 5 || v == 6) blink = true;
      else if (v == 25) blink = false;
      else if (v == 7) reverse = true;
      else if (v == 27) reverse = false;
      else if (v >= 30 && v <= 37) fg = {Colour::indexed, static_cast<uint32_t>(v - 30)};
      else if (v == 39) fg = {};
      else if (v >= 40 && v <= 47) bg = {Colour::indexed, static_cast<uint32_t>(v - 40)};
      else if (v == 49) bg = {};
      else if (v >= 90 && v <= 97) fg = {Colour::indexed, static_cast<uint32_t>(v - 90 + 8)};
      else if (v >= 100 && v <= 107) bg = {Colour::indexed, static_cast<uint32_t>(v - 100 + 8)};
      else if (v == 38 || v == 48) {
        // Extended colours are 5;n or 2;r;g;b after the 38 or 48. The index must skip these
        // operands, or the 1 in 38;5;1 would also switch bold on.
        Colour& c = v == 38 ? fg : bg;
        if (i + 2 < p.size() && p[i + 1] == 5) {
          c = {Colour::indexed, static_cast<uint32_t>(std::clamp(p[i + 2], 0, 255))};
          i += 2;
        } else if (i + 4 < p.size() && p[i + 1] == 2) {
          c = {Colour::rgb, static_cast<uint32_t>(std::clamp(p[i + 2], 0, 255) << 16 |
                                                  std::clamp(p[i + 3], 0, 255) << 8 |
                                                  std::clamp(p[i + 4], 0, 255))};
          i += 4;
        }
      }
    }
  }
};

// Monotonic, so setting the system clock neither stretches nor cuts a timeout.
int64_t now_ms() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace

// For "/tmp/tmux-1000/default,1234,0" the socket is "/tmp/tmux-1000/default" and the digits are
// "1234". Fewer than two commas, or an empty socket path, gives nullopt.
std::optional<TmuxServer> find_tmux_server(const char* tmux_variable) {
  if (!tmux_variable) return std::nullopt;
  // The socket path may hold commas itself: the pid and session are the last two fields.
  const std::string value(tmux_variable);
  const size_t session = value.rfind(',');
  // With session at 0, session - 1 would wrap round and search the whole string, hence the test.
  const size_t pid = session == std::string::npos || session == 0 ? std::string::npos
                                                                   : value.rfind(',', session - 1);
  if (pid == std::string::npos || pid == 0) return std::nullopt;
  TmuxServer server;
  server.socket = value.substr(0, pid);
  server.binary = "tmux";
  const std::string digits = value.substr(pid + 1, session - pid - 1);
  const bool numeric = !digits.empty() && digits.size() < 10 &&
                       digits.find_first_not_of("0123456789") == std::string::npos;
  // Prefers the executable the server itself runs from, since a tmux client of another version may
  // not be able to talk to it. If a check fails, the plain name stays and is looked up in PATH.
  if (numeric) {
    char target[PATH_MAX];
    const std::string link = "/proc/" + digits + "/exe";
    // readlink writes no terminating zero, so the length it returns delimits the path.
    const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
    if (n > 0) {
      const std::string path(target, static_cast<size_t>(n));
      const size_t slash = path.rfind('/');
      const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
      // Once the file has been replaced on disk, Linux appends " (deleted)" to the link's target;
      // that passes the name test but fails access.
      if (path[0] == '/' && name.compare(0, 4, "tmux") == 0 && access(path.c_str(), X_OK) == 0)
        server.binary = path;
    }
  }
  return server;
}

// Accepts a percent sign and at least one digit, as in "%12"; null, "%" and "%1a" are refused.
bool is_pane_id(const char* pane) {
  if (!pane || pane[0] != '%' || !pane[1]) return false;
  for (const char* p = pane + 1; *p; ++p)
    if (*p < '0' || *p > '9') return false;
  return true;
}

// Gives the output only when it was read to its end and the client exited with status 0; partial
// output is never returned.
std::optional<std::string> run_tmux(const TmuxServer& server, const std::vector<std::string>& arguments,
                                    int timeout_ms) {
  std::vector<std::string> words = {"tmux", "-S", server.socket};
  words.insert(words.end(), arguments.begin(), arguments.end());
  // These pointers lead into the strings of words, which must not change until the spawn is done.
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  int out[2];
  // Close-on-exec keeps both pipe ends out of the new program; the copy that dup2 makes on its
  // standard output stays open.
  if (pipe2(out, O_CLOEXEC) != 0) return std::nullopt;
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&files, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&files, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // A child inherits blocked and ignored signals, so it gets an empty mask and default handling in
  // place of the host's.
  sigset_t none, defaults;
  sigemptyset(&none);
  sigfillset(&defaults);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  const int started = server.binary.find('/') == std::string::npos
                          ? posix_spawnp(&pid, server.binary.c_str(), &files, &attributes, argv.data(), environ)
                          : posix_spawn(&pid, server.binary.c_str(), &files, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&files);
  // While this process held a write end, read would never report the end of the output.
  close(out[1]);
  if (started != 0) {
    close(out[0]);
    return std::nullopt;
  }

  // Read until the end of its output, within the time given and a size no pane comes near.
  constexpr size_t kMostOutput = 4 << 20;
  std::string text;
  // Set only by end of file. A timeout, an error or reaching the size limit leaves it false and
  // discards the text.
  bool complete = false;
  const int64_t give_up = now_ms() + timeout_ms;
  while (text.size() < kMostOutput) {
    // Worked out anew each round, so interruptions and output that trickles in do not extend the
    // deadline.
    const int64_t left = give_up - now_ms();
    if (left <= 0) break;
    pollfd p{out[0], POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char buffer[4096];
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      complete = n == 0;
      break;
    }
    text.append(buffer, static_cast<size_t>(n));
  }
  close(out[0]);
  // Without the kill, waitpid could hang on a client that is stuck; the wait is still needed to
  // reap it.
  if (!complete) kill(pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!complete || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return text;
}

// Least squared distance over red, green and blue. A tie keeps the lower number, and a background
// chooses among the first 8 colours only.
int nearest_vga(uint32_t rgb, bool background) {
  int best = 0;
  long best_distance = -1;
  for (int v = 0; v < (background ? 8 : 16); ++v) {
    const uint32_t c = vga_rgb(v);
    const long dr = long(rgb >> 16) - long(c >> 16);
    const long dg = long((rgb >> 8) & 0xFF) - long((c >> 8) & 0xFF);
    const long db = long(rgb & 0xFF) - long(c & 0xFF);
    const long d = dr * dr + dg * dg + db * db;
    if (best_distance < 0 || d < best_distance) {
      best = v;
      best_distance = d;
    }
  }
  return best;
}

// Takes the cursor 0-based and returns it 1-based, clamped to the screen.
DosScreen parse_pane_capture(std::string_view capture, int cursor_x0, int cursor_y0) {
  DosScreen screen;
  // A space in light grey on black, for cells the capture does not reach.
  screen.cells.fill(0x0720);
  const int first_line = cursor_y0 >= kRows ? cursor_y0 - (kRows - 1) : 0;
  screen.cursor_y = std::clamp(cursor_y0 - first_line + 1, 1, kRows);
  screen.cursor_x = std::clamp(cursor_x0 + 1, 1, kColumns);

  Pen pen;  // capture-pane carries attributes on from one line to the next
  int line = 0, column = 0;
  size_t i = 0;
  while (i < capture.size()) {
    const uint8_t b = static_cast<uint8_t>(capture[i]);
    if (b == '\n') {
      ++line;
      column = 0;
      ++i;
      continue;
    }
    if (b == 0x1B) {
      // CSI: parameters, then the final byte; only SGR matters, anything else is skipped.
      if (i + 1 < capture.size() && capture[i + 1] == '[') {
        size_t j = i + 2;
        std::vector<int> params;
        int value = 0;
        // Bytes 0x20-0x3F are parameters and intermediates; the first byte outside that range ends
        // the sequence.
        while (j < capture.size() && static_cast<uint8_t>(capture[j]) >= 0x20 &&
               static_cast<uint8_t>(capture[j]) < 0x40) {
          const char c = capture[j];
          // The cap keeps a long run of digits from overflowing int.
          if (c >= '0' && c <= '9') value = std::min(value * 10 + (c - '0'), 100000);
          if (c == ';' || c == ':') {
            params.push_back(value);
            value = 0;
          }
          ++j;
        }
        // The last parameter has no separator after it. This also makes a bare ESC [ m a single 0,
        // the reset.
        params.push_back(value);
        if (j < capture.size() && capture[j] == 'm') pen.apply(params);
        i = j + 1;
      } else {
        i += 2;
      }
      continue;
    }
    // A character: UTF-8 decoded, shown through its code page 437 glyph.
    size_t length = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    // The mask keeps the lead byte's payload, 4 bits for three bytes: E2 94 80 gives 2, then 0x94,
    // then 0x2500. A stray continuation byte counts as one character.
    char32_t u = length == 1 ? b : b & (0x3F >> (length - 1));
    for (size_t k = 1; k < length && i + k < capture.size(); ++k)
      u = (u << 6) | (static_cast<uint8_t>(capture[i + k]) & 0x3F);
    i += length;
    // Control characters take up no column.
    if (u < 0x20) continue;
    int glyph = unicode_to_cp437(u);
    if (glyph < 0) glyph = '?';
    // Lines above the window are parsed all the same, because their colours carry into the lines
    // shown; only the store is skipped, as it is past the right edge.
    const int row = line - first_line;
    if (row >= 0 && row < kRows && column < kColumns)
      screen.cells[row * kColumns + column] = static_cast<uint16_t>(pen.attribute() << 8 | glyph);
    ++column;
  }
  return screen;
}

}  // namespace zib::terminal
