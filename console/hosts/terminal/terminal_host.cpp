// terminal_host.cpp - the emulated PC on the user's real terminal.
//
// Takes the terminal at attach (raw mode, alternate screen, mouse reporting), shows the video
// state through the text presenter or, in mode 13h, libchafa, feeds keys and mouse reports to
// the machine, hands the terminal to child programs and back, and gives it back as it was on
// every way out: detach, exit(), the termination signals and crashes.
//
// A program started by another of ours (ZIB_HOSTED holding its parent's process id) shares its
// parent's alternate screen: it neither enters nor leaves it (except while stopped) and does
// not read the DOS screen.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "answers.h"
#include "color_mode.h"
#include "cp437.h"
#include "dos_screen.h"
#include "input_decoder.h"
#include "machine.h"
#include "mouse_driver.h"
#include "pictures.h"
#include "presenter.h"
#include "program_start.h"

namespace zib::terminal {
namespace {

constexpr const char* kMouseOn = "\x1b[?1000h\x1b[?1002h\x1b[?1003h\x1b[?1006h";
// Every mouse mode and encoding off, also those a child may have left on (X10 9, highlight
// 1001, UTF-8 1005, urxvt 1015), so that our own reports come as SGR again.
constexpr const char* kMouseOff =
    "\x1b[?1006l\x1b[?1015l\x1b[?1005l\x1b[?1003l\x1b[?1002l\x1b[?1001l\x1b[?1000l\x1b[?9l";
// The modes we rely on, put back to a known state after a child program and at exit, each by
// itself: insert mode off, origin mode off, autowrap on, numeric keypad, normal cursor keys,
// ASCII in G0 and G1 with G0 selected, focus and bracketed paste reports off. No soft reset
// (DECSTR): rxvt-unicode forgets with it that the alternate screen is on, so leaving it never
// brings the shell's screen back.
constexpr const char* kModesReset =
    "\x1b[4l\x1b[?6l\x1b[?7h\x1b>\x1b[?1l\x1b(B\x1b)B\x0f\x1b[?1004l\x1b[?2004l";
// The window title: pushed on the terminal's title stack when we take the terminal and popped
// when we give it back, so a title a child set goes away (terminals without the stack ignore
// both).
constexpr const char* kTitlePush = "\x1b[22;0t";
constexpr const char* kTitlePop = "\x1b[23;0t";
constexpr const char* kHostedVariable = "ZIB_HOSTED";
// The mouse hardware as the parent last saw it ("column,row,buttons" in PC cells), so a child
// knows a button that was already held when it started: the press happened in the parent.

// What a signal handler needs to give the terminal back: plain data, set up at attach, used
// only with write() and tcsetattr(), which are safe in a handler. One terminal per process.
struct Restore {
  volatile sig_atomic_t active = 0;  // the terminal is in the program's state now
  volatile sig_atomic_t owned = 0;   // the program holds the terminal (attach to exit), stopped or not
  volatile sig_atomic_t quiet = 0;   // attach has turned echo off only, to read the screen
  int fd = -1;
  termios saved{};
  char sequence[512] = {};  // what giving the terminal back for good sends
  size_t length = 0;
  char stop[512] = {};      // what giving it back while stopped sends
  size_t stop_length = 0;
  termios raw{};            // to take the terminal again after a stop
  char take[256] = {};
  size_t take_length = 0;
};
Restore g_restore;
int g_resize_pipe[2] = {-1, -1};          // SIGWINCH writes a byte; pump and present read it
volatile sig_atomic_t g_child_running = 0;  // run_child waits for a child program

void write_fully(int fd, const char* data, size_t length) {
  size_t done = 0;
  while (done < length) {
    const ssize_t n = write(fd, data + done, length - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (!(n < 0 && errno == EINTR)) {
      return;
    }
  }
}

void copy_sequence(const std::string& bytes, char* to, size_t capacity, size_t& length) {
  length = std::min(bytes.size(), capacity);
  std::memcpy(to, bytes.data(), length);
}

void give_back(const char* sequence, size_t length) {
  g_restore.active = 0;
  write_fully(g_restore.fd, sequence, length);
  tcsetattr(g_restore.fd, TCSADRAIN, &g_restore.saved);
}

void restore_terminal() {
  g_restore.owned = 0;
  if (g_restore.active) {
    give_back(g_restore.sequence, g_restore.length);
  } else if (g_restore.quiet) {
    g_restore.quiet = 0;
    tcsetattr(g_restore.fd, TCSADRAIN, &g_restore.saved);
  }
}

// The terminal is ours to change only while our process group is its foreground: changing
// its settings from the background would stop us with SIGTTOU.
bool in_foreground() {
  return tcgetpgrp(g_restore.fd) == getpgrp();
}

// Raw mode, our screen and modes again, and a full repaint (a byte 'r' on the resize pipe).
void take_back() {
  tcsetattr(g_restore.fd, TCSADRAIN, &g_restore.raw);
  write_fully(g_restore.fd, g_restore.take, g_restore.take_length);
  g_restore.active = 1;
  if (g_resize_pipe[1] >= 0) write_fully(g_resize_pipe[1], "r", 1);
}

// A termination signal that arrives while a child program has the terminal goes to the child
// as well (a kill reaches the parent alone), so that it does not run on in a terminal given
// back; its own handler restores its part first. The children are read from /proc, since the
// platform's program start keeps the process id to itself; open, read and kill are safe here.
void end_children(int signal_number) {
  char path[64] = "/proc/self/task/";
  size_t length = std::strlen(path);
  char digits[16];
  int count = 0;
  for (long tid = gettid(); tid > 0 && count < 15; tid /= 10) digits[count++] = static_cast<char>('0' + tid % 10);
  while (count > 0) path[length++] = digits[--count];
  std::memcpy(path + length, "/children", 10);
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  char list[256];
  const ssize_t n = read(fd, list, sizeof list - 1);
  close(fd);
  if (n <= 0) return;
  pid_t children[16];
  int found = 0;
  long pid = 0;
  for (ssize_t i = 0; i <= n && found < 16; ++i) {
    if (i < n && list[i] >= '0' && list[i] <= '9') {
      pid = pid * 10 + (list[i] - '0');
    } else if (pid > 0) {
      children[found++] = static_cast<pid_t>(pid);
      kill(static_cast<pid_t>(pid), signal_number);
      pid = 0;
    }
  }
  // Up to a second for them to end, so their bytes reach the terminal before ours.
  for (int wait = 0; wait < 100; ++wait) {
    bool running = false;
    for (int i = 0; i < found; ++i) running = running || (kill(children[i], 0) == 0 && waitpid(children[i], nullptr, WNOHANG) == 0);
    if (!running) break;
    const timespec pause{0, 10000000};
    nanosleep(&pause, nullptr);
  }
}

// Signals that a fault of the program raises (or that a resource limit sends): passed on to a
// running child as SIGTERM. Every other terminating signal is passed on as itself.
bool is_fault_signal(int signal_number) {
  switch (signal_number) {
    case SIGSEGV: case SIGBUS: case SIGFPE: case SIGILL: case SIGTRAP: case SIGSYS: case SIGABRT:
    case SIGXCPU: case SIGXFSZ:
      return true;
    default:
      return false;
  }
}

// Every signal whose default action ends the process: terminal back, then the signal's own
// default action, so the exit status still tells what happened (SA_RESETHAND has restored the
// default already).
void on_fatal_signal(int signal_number) {
  const int saved_errno = errno;
  if (g_child_running) end_children(is_fault_signal(signal_number) ? SIGTERM : signal_number);
  restore_terminal();
  errno = saved_errno;
  raise(signal_number);
}

void on_stop(int signal_number);

void catch_stop(int signal_number) {
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = on_stop;
  sigaction(signal_number, &action, nullptr);
}

// Reads /proc/<pid>/<name> into buffer (NUL-terminated); the length, 0 when there is none (the
// process is gone). open, read and close are safe in a handler.
size_t read_proc(pid_t pid, const char* name, char* buffer, size_t capacity) {
  char path[64] = "/proc/";
  size_t length = std::strlen(path);
  char digits[16];
  int count = 0;
  for (long n = pid; n > 0 && count < 15; n /= 10)
    digits[count++] = static_cast<char>('0' + n % 10);
  while (count > 0) path[length++] = digits[--count];
  path[length++] = '/';
  const size_t name_length = std::strlen(name);
  if (length + name_length >= sizeof path) return 0;
  std::memcpy(path + length, name, name_length + 1);
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  size_t done = 0;
  for (ssize_t n; done + 1 < capacity && (n = read(fd, buffer + done, capacity - 1 - done)) != 0;) {
    if (n > 0)
      done += static_cast<size_t>(n);
    else if (errno != EINTR)
      break;
  }
  close(fd);
  buffer[done] = 0;
  return done;
}

// True when process pid is stopped or gone.
bool is_stopped(pid_t pid) {
  char stat[512];
  if (read_proc(pid, "stat", stat, sizeof stat) == 0) return true;
  const char* end = std::strrchr(stat, ')');
  return !end || end[1] != ' ' || std::strchr("TtZX", end[2]);
}

// A signal mask of /proc/<pid>/status, field as "SigPnd:".
unsigned long long status_mask(const char* status, const char* field) {
  const char* at = std::strstr(status, field);
  if (!at) return 0;
  at += std::strlen(field);
  while (*at == ' ' || *at == '\t') ++at;
  unsigned long long mask = 0;
  for (;; ++at) {
    if (*at >= '0' && *at <= '9')
      mask = mask << 4 | static_cast<unsigned>(*at - '0');
    else if (*at >= 'a' && *at <= 'f')
      mask = mask << 4 | static_cast<unsigned>(*at - 'a' + 10);
    else
      return mask;
  }
}

// Where a stop signal stands with a running process: it ignores it, it has it on its way or in
// hand (pending, or blocked while its handler runs), or it has none.
enum class SignalState { ignored, has, none };
SignalState signal_state(pid_t pid, int signal_number) {
  char status[4096];
  if (read_proc(pid, "status", status, sizeof status) == 0) return SignalState::has;
  const unsigned long long bit = 1ULL << (signal_number - 1);
  if (status_mask(status, "SigIgn:") & bit) return SignalState::ignored;
  for (const char* field : {"SigPnd:", "ShdPnd:", "SigBlk:"})
    if (status_mask(status, field) & bit) return SignalState::has;
  return SignalState::none;
}

// Waits up to timeout_ms for process pid to be stopped or gone.
void wait_stopped(pid_t pid, int timeout_ms) {
  for (int waited = 0; !is_stopped(pid) && waited < timeout_ms; waited += 10) {
    const timespec pause{0, 10000000};
    nanosleep(&pause, nullptr);
  }
}

// Stopped from outside (SIGTSTP, SIGTTIN, SIGTTOU; Ctrl+Z itself is a key): the terminal back
// while stopped. A child program that has the terminal gives it back itself: we stop only once
// it has (the shell takes the terminal as soon as we, its job, stop, and the child could no
// longer give it back). The signal is passed on to the child unless it has it already (sent to
// the whole job); the wait is generous, since a loaded machine may take a while to run the
// child's handler. Taking the terminal again is on_continue's work; should the stop not happen
// (an orphaned process group is not stopped), it is taken again here.
// The stop itself is raised while the signal is still blocked and happens as it is unblocked:
// a second stop signal that came meanwhile (the job's and a parent's) merges with it, so one
// stop needs one continue.
void on_stop(int signal_number) {
  const int saved_errno = errno;
  const pid_t child = g_child_running ? static_cast<pid_t>(running_child()) : 0;
  if (child > 0 && !is_stopped(child)) {
    const SignalState state = signal_state(child, signal_number);
    if (state == SignalState::none) kill(child, signal_number);
    if (state != SignalState::ignored) wait_stopped(child, 5000);
  }
  const bool had_terminal = g_restore.active && !g_child_running && in_foreground();
  if (had_terminal) give_back(g_restore.stop, g_restore.stop_length);
  signal(signal_number, SIG_DFL);
  raise(signal_number);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, signal_number);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  catch_stop(signal_number);
  if (had_terminal && !g_restore.active && g_restore.owned && in_foreground()) take_back();
  errno = saved_errno;
}

// Continued, whatever stopped us (SIGSTOP cannot be caught, and the shell has since put the
// terminal in its own cooked mode): the terminal taken again, unless a child program has it;
// the child is continued too (it was stopped with us, or by us).
void on_continue(int) {
  const int saved_errno = errno;
  const pid_t child = g_child_running ? static_cast<pid_t>(running_child()) : 0;
  if (child > 0) kill(child, SIGCONT);
  if (g_restore.owned && !g_child_running && in_foreground()) take_back();
  errno = saved_errno;
}

void on_resize(int) {
  const int saved_errno = errno;
  if (g_resize_pipe[1] >= 0) {
    const char byte = 'w';
    [[maybe_unused]] ssize_t n = write(g_resize_pipe[1], &byte, 1);
  }
  errno = saved_errno;
}

// The signals whose default action ends the process (besides the real-time ones).
constexpr int kFatalSignals[] = {SIGTERM, SIGHUP,    SIGINT,  SIGQUIT, SIGSEGV,   SIGABRT,
                                 SIGBUS,  SIGFPE,    SIGILL,  SIGTRAP, SIGSYS,    SIGXCPU,
                                 SIGXFSZ, SIGUSR1,   SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,
                                 SIGPWR,  SIGSTKFLT, SIGPIPE, SIGIO};
constexpr int kStopSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};

// Catches every terminating signal. One that was ignored when the program started (nohup's
// SIGHUP, say) ends nothing and stays ignored; a fault signal is caught whatever.
void catch_fatal_signals() {
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = on_fatal_signal;
  action.sa_flags = SA_RESETHAND | SA_NODEFER;
  auto install = [&](int s) {
    struct sigaction old {};
    if (sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_IGN && !is_fault_signal(s)) return;
    sigaction(s, &action, nullptr);
  };
  for (int s : kFatalSignals) install(s);
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) install(s);
}

bool env_is(const char* name, const char* value) {
  const char* v = std::getenv(name);
  return v && std::strcmp(v, value) == 0;
}

bool env_set(const char* name) {
  const char* v = std::getenv(name);
  return v && *v && std::strcmp(v, "0") != 0;
}

class TerminalHost final : public Host {
 public:
  TerminalHost()
      : colors_(ColorMode::indexed256),
        text_(ColorMode::indexed256),
        pictures_(std::make_unique<PicturePresenter>(PictureMode::symbols, ColorMode::indexed256)) {}
  ~TerminalHost() override { detach(); }

  void attach(Machine& machine) override;
  void detach() override;
  int64_t now_us() override;
  void present() override;
  void pump(int64_t deadline_us) override;
  bool has_mouse() override { return mouse_; }
  void bell() override;
  int run_child(const std::string& path, const std::vector<std::string>& argv) override;

 private:
  void write_all(const std::string& bytes);
  void take_terminal();   // raw mode, mouse on, cursor hidden
  void read_size();
  bool check_resize();    // true when the size changed
  void read_dos_screen(std::string& typeahead, bool& palette_answered);
  void deliver(const std::vector<InputEvent>& events);

  Machine* machine_ = nullptr;
  bool attached_ = false;
  bool hosted_ = false;
  bool mouse_ = true;
  bool side_margins_ = false;  // the terminal reported mode 69 (left and right margins) as settable
  int in_fd_ = -1, out_fd_ = -1;
  int epoll_fd_ = -1;  // waits on in_fd_ and the resize pipe
  termios original_{}, raw_{};
  ColorMode colors_;
  TextPresenter text_;
  std::unique_ptr<PicturePresenter> pictures_;
  InputDecoder decoder_;
  int columns_ = kColumns, rows_ = kRows, cell_width_ = 0, cell_height_ = 0;
  int shown_mode_ = 3;  // the video mode the terminal shows now
  std::string out_;     // one frame, sent with one write
  std::vector<InputEvent> events_;
  static constexpr unsigned long kPollingSlackNs = 1000000;
  // Soft blink (ZIB_BLINK=soft): the VGA's rate, about 1.9 Hz, so each half lasts 267 ms.
  static constexpr int64_t kBlinkHalfUs = 267000;
  bool soft_blink_ = false;
  bool blinking_ = false;       // the screen shown has blinking cells
  bool blink_visible_ = true;   // the half of the cycle shown
  int64_t blink_next_us_ = 0;   // when the other half is due
  bool slack_for_polling_ = false;  // the timer slack is kPollingSlackNs
};

void TerminalHost::write_all(const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(out_fd_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
      pollfd p{out_fd_, POLLOUT, 0};
      poll(&p, 1, 100);
    } else {
      return;  // the terminal is gone; nothing sensible left to do
    }
  }
}

int64_t TerminalHost::now_us() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

void TerminalHost::read_size() {
  winsize ws{};
  if (ioctl(out_fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
    columns_ = ws.ws_col;
    rows_ = ws.ws_row;
    cell_width_ = ws.ws_xpixel / ws.ws_col;
    cell_height_ = ws.ws_ypixel / ws.ws_row;
  }
  text_.set_size(columns_, rows_);
}

bool TerminalHost::check_resize() {
  char buffer[64];
  bool signalled = false, repaint = false;
  ssize_t n;
  while ((n = read(g_resize_pipe[0], buffer, sizeof buffer)) > 0) {
    signalled = true;
    repaint = repaint || std::memchr(buffer, 'r', static_cast<size_t>(n));
  }
  if (!signalled) return false;
  const int old_columns = columns_, old_rows = rows_;
  read_size();
  if (repaint) text_.invalidate();
  if (!repaint && old_columns == columns_ && old_rows == rows_) return false;
  pictures_->invalidate();
  return true;
}

// The raw mode of the terminal while a program has it (after kilo's enableRawMode):
void TerminalHost::take_terminal() {
  raw_ = original_;
  // BRKINT: a break sends no SIGINT. ICRNL: Enter stays CR (13), as the PC's. INPCK: no parity
  // checking. ISTRIP: keep bit 8 (UTF-8 input). IXON: Ctrl+S and Ctrl+Q are keys, not flow control.
  raw_.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INPCK | ISTRIP | IXON);
  // OPOST: our bytes go out as they are (LF moves down only; the presenter relies on that).
  raw_.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  // CS8: eight-bit characters.
  raw_.c_cflag |= CS8;
  // ECHO: keys are not echoed. ICANON: bytes arrive at once, not by line. IEXTEN: Ctrl+V is a
  // key. ISIG: Ctrl+C, Ctrl+Z and Ctrl+\ are keys (3, 26, 28), as under DOS.
  raw_.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN | ISIG);
  // VMIN 0, VTIME 0: read() returns at once with what is there; waiting is done with epoll.
  raw_.c_cc[VMIN] = 0;
  raw_.c_cc[VTIME] = 0;
  tcsetattr(in_fd_, TCSADRAIN, &raw_);
  std::string setup = "\x1b[?25l";
  if (mouse_) setup += kMouseOn;
  write_all(setup);
  // What taking the terminal again after a stop sends: the alternate screen (a hosted child
  // leaves it too while stopped) and the title pushed again.
  const std::string take = std::string("\x1b[?1049h") + (hosted_ ? "" : kTitlePush) + setup;
  g_restore.raw = raw_;
  copy_sequence(take, g_restore.take, sizeof g_restore.take, g_restore.take_length);
}

// The DOS screen: inside tmux the pane as it is; elsewhere only the cursor row is known. The
// palette query goes out with the cursor position request, so its answer costs no wait.
void TerminalHost::read_dos_screen(std::string& typeahead, bool& palette_answered) {
  Video& video = machine_->video;
  video.text.fill(0x0720);
  video.cursor_x = 1;
  video.cursor_y = 1;
  if (hosted_) return;

  const char* pane = std::getenv("TMUX_PANE");
  const auto server = find_tmux_server(std::getenv("TMUX"));
  if (server && is_pane_id(pane)) {
    const auto cursor = run_tmux(*server, {"display", "-p", "-t", pane, "#{cursor_x} #{cursor_y}"});
    const auto content = run_tmux(*server, {"capture-pane", "-p", "-e", "-t", pane});
    int cx = 0, cy = 0;
    if (cursor && content && std::sscanf(cursor->c_str(), "%d %d", &cx, &cy) == 2) {
      const DosScreen screen = parse_pane_capture(*content, cx, cy);
      video.text = screen.cells;
      video.cursor_x = screen.cursor_x;
      video.cursor_y = screen.cursor_y;
      return;
    }
  }

  // Ask for the palette entry 255 (OSC 4) and whether the side margins can be set (DECRQM 69),
  // then for the cursor position (DSR 6), which every terminal answers, and after the others:
  // once it is in, nothing more is waited for. Keys typed meanwhile are kept for the program.
  write_all(std::string(kPaletteQuery) + "\x1b[?69$p\x1b[6n");
  const int64_t give_up = now_us() + 300000;
  std::string reply;
  StartAnswers answers;
  while (now_us() < give_up) {
    pollfd p{in_fd_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>((give_up - now_us()) / 1000) + 1) <= 0) break;
    char buffer[256];
    const ssize_t n = read(in_fd_, buffer, sizeof buffer);
    if (n <= 0) break;
    reply.append(buffer, static_cast<size_t>(n));
    palette_answered = take_palette_answer(reply) || palette_answered;
    answers = parse_start_answers(reply);
    if (answers.complete) break;
  }
  if (answers.complete) {
    video.cursor_y = std::clamp(answers.row, 1, kRows);
    video.cursor_x = std::clamp(answers.column, 1, kColumns);
  }
  side_margins_ = margins_settable(answers.margins_mode);
  typeahead = answers.typed;
}

void TerminalHost::attach(Machine& machine) {
  if (attached_) return;
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fprintf(stderr, "This program needs a terminal: standard input and output must be one.\n");
    std::exit(1);
  }
  machine_ = &machine;
  hosted_ = marked_by_parent(std::getenv(kHostedVariable));
  mouse_ = !env_set("ZIB_NOMOUSE");
  soft_blink_ = env_is("ZIB_BLINK", "soft");
  in_fd_ = fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);
  out_fd_ = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  tcgetattr(in_fd_, &original_);

  // The colours are settled once the terminal had its chance to answer (read_dos_screen); the
  // pictures' mode is known now, and the restore sequence needs it.
  const PictureMode picture_mode = detect_picture_mode();

  // What every way out sends: mouse off, whole-screen scrolling (side margins off too, where
  // the terminal has them: read with the DOS screen below), attributes reset, pictures
  // removed, the modes we rely on reset, then, unless the screen belongs to our parent, the
  // main screen and the title back, and the cursor shown. The modes are reset on the
  // alternate screen: resetting origin mode homes the cursor, which must not happen to the
  // shell's cursor that leaving the alternate screen puts back.
  // While stopped, a child sharing its parent's screen leaves the alternate screen as well.
  const auto set_restore = [&] {
    std::string common = std::string(kMouseOff) + (side_margins_ ? "\x1b[?69l" : "") + "\x1b[r\x1b[0m";
    if (picture_mode == PictureMode::kitty) common += "\x1b_Ga=d\x1b\\";
    common += kModesReset;
    const std::string restore =
        common + (hosted_ ? "" : std::string("\x1b[?1049l") + kTitlePop) + "\x1b[?25h";
    const std::string stop = common + "\x1b[?1049l" + (hosted_ ? "" : kTitlePop) + "\x1b[?25h";
    copy_sequence(restore, g_restore.sequence, sizeof g_restore.sequence, g_restore.length);
    copy_sequence(stop, g_restore.stop, sizeof g_restore.stop, g_restore.stop_length);
  };
  side_margins_ = false;
  set_restore();
  g_restore.fd = out_fd_;
  g_restore.saved = original_;

  if (g_resize_pipe[0] < 0 && pipe2(g_resize_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
    g_resize_pipe[0] = g_resize_pipe[1] = -1;
  epoll_fd_ = epoll_create1(EPOLL_CLOEXEC);
  for (int fd : {in_fd_, g_resize_pipe[0]}) {
    if (fd < 0) continue;
    epoll_event interest{};
    interest.events = EPOLLIN;
    interest.data.fd = fd;
    epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, fd, &interest);
  }
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = on_resize;
  action.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &action, nullptr);
  catch_fatal_signals();
  for (int s : kStopSignals) catch_stop(s);
  action.sa_handler = on_continue;
  action.sa_flags = SA_RESTART;
  sigaction(SIGCONT, &action, nullptr);
  static const bool at_exit = std::atexit(restore_terminal) == 0;
  (void)at_exit;

  // Raw first, so the cursor report is not echoed; the DOS screen is read on the main screen.
  std::string typeahead;
  termios quiet = original_;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON);
  quiet.c_cc[VMIN] = 0;
  quiet.c_cc[VTIME] = 0;
  g_restore.quiet = 1;
  tcsetattr(in_fd_, TCSADRAIN, &quiet);
  bool palette_answered = false;
  read_dos_screen(typeahead, palette_answered);
  colors_ = detect_color_mode(palette_answered);
  text_ = TextPresenter(colors_, detect_bce(), side_margins_);
  pictures_ = std::make_unique<PicturePresenter>(picture_mode, colors_);
  set_restore();

  g_restore.active = 1;
  g_restore.quiet = 0;
  g_restore.owned = 1;
  attached_ = true;
  if (!hosted_) write_all(std::string(kTitlePush) + "\x1b[?1049h");
  take_terminal();
  read_size();
  text_.invalidate();
  shown_mode_ = 3;
  // A hosted child starts with the pointer where the parent had it and with the buttons the
  // parent saw held: those were pressed before the child ran, so they count as no new press.
  if (hosted_) decoder_.hold(inherit_mouse(machine_->mouse));
  if (!typeahead.empty()) {
    events_.clear();
    decoder_.feed(typeahead, now_us(), events_);
    deliver(events_);
  }
}

void TerminalHost::detach() {
  if (!attached_) return;
  attached_ = false;
  restore_terminal();
  signal(SIGWINCH, SIG_DFL);
  signal(SIGCONT, SIG_DFL);
  for (int s : kStopSignals) signal(s, SIG_DFL);
  if (in_fd_ >= 0) close(in_fd_);
  if (out_fd_ >= 0) close(out_fd_);
  if (epoll_fd_ >= 0) close(epoll_fd_);
  in_fd_ = out_fd_ = epoll_fd_ = -1;
}

void TerminalHost::present() {
  if (!attached_ || !g_restore.active) return;
  check_resize();
  const Video& video = machine_->video;
  out_.clear();
  if (video.mode == 0x13) {
    blinking_ = false;
    if (shown_mode_ != 0x13) {
      text_.release(out_);
      text_.invalidate();
    }
    pictures_->render(video.frame, video.dac, columns_, rows_, cell_width_, cell_height_, out_);
    shown_mode_ = 0x13;
  } else {
    if (shown_mode_ == 0x13) {
      pictures_->leave(out_);
      text_.invalidate();
    }
    shown_mode_ = video.mode;
    TextFrame frame;
    frame.cells = video.text;
    frame.cursor_x = video.cursor_x;
    frame.cursor_y = video.cursor_y;
    frame.cursor_visible = video.cursor_visible;
    if (soft_blink_) blinking_ = apply_soft_blink(frame, blink_visible_);
    // The mouse's text cursor, the driver's way: cell AND screen mask XOR cursor mask.
    int column = 0, row = 0;
    if (machine_->mouse_cursor_cell(column, row) && column >= 1 && column <= kColumns && row >= 1 &&
        row <= kRows) {
      uint16_t& cell = frame.cells[(row - 1) * kColumns + (column - 1)];
      cell = static_cast<uint16_t>((cell & machine_->mouse.screen_mask) ^ machine_->mouse.cursor_mask);
    }
    text_.render(frame, out_);
  }
  if (!out_.empty()) write_all(out_);
}

void TerminalHost::deliver(const std::vector<InputEvent>& events) {
  for (const auto& e : events) {
    if (e.kind == InputEvent::Kind::key) {
      machine_->key_stroke(e.key);
    } else {
      MouseReport report;
      report.column = std::clamp(e.column - text_.offset_x(), 1, kColumns);
      report.row = std::clamp(e.row - text_.offset_y(), 1, kRows);
      report.buttons = e.buttons;
      machine_->mouse_report(report);
    }
  }
}

// Waits with epoll (the terminal and the resize pipe stay registered, so a wait does not set
// up the terminal's poll every time) and reads only when input is there: a read() of an empty
// raw tty costs several times a wait, and a program polling kbhit comes here a thousand times
// a second.
// While the program polls (rather than sleeps in delay), the kernel may end the wait up to a
// millisecond late (timer slack) and fold it into another wake-up: every wake-up costs the
// same whatever the wait (some 15 us in a virtual machine), so an idle poll loop wakes at most
// about 500 times a second instead of 1000. Input still ends the wait at once (keys and mouse
// show without delay), and delays keep the default precision.
void TerminalHost::pump(int64_t deadline_us) {
  if (!attached_ || !g_restore.active) return;
  const bool polling = !machine_->delaying;
  if (polling != slack_for_polling_) {
    prctl(PR_SET_TIMERSLACK, polling ? kPollingSlackNs : 0UL);  // 0: the default again
    slack_for_polling_ = polling;
  }
  for (;;) {
    events_.clear();
    int64_t now = now_us();
    decoder_.expire(now, events_);
    if (!events_.empty()) {
      deliver(events_);
      return;
    }
    if (blinking_ && shown_mode_ == 3 && now >= blink_next_us_) {
      blink_visible_ = !blink_visible_;
      blink_next_us_ = now + kBlinkHalfUs;
      present();
    }
    int64_t wait = std::max<int64_t>(deadline_us - now, 0);
    if (blinking_) wait = std::min(wait, std::max<int64_t>(blink_next_us_ - now, 0));
    const int64_t escape = decoder_.deadline_us();
    if (escape >= 0) wait = std::min(wait, std::max<int64_t>(escape - now, 0));
    const timespec timeout{static_cast<time_t>(wait / 1000000), static_cast<long>(wait % 1000000) * 1000};
    epoll_event ready[2];
    const int count = epoll_pwait2(epoll_fd_, ready, 2, &timeout, nullptr);
    if (count < 0 && errno != EINTR) return;
    bool input = false, hangup = false, resized = false;
    for (int i = 0; i < count; ++i) {
      if (ready[i].data.fd == in_fd_) {
        input = ready[i].events & EPOLLIN;
        hangup = ready[i].events & (EPOLLHUP | EPOLLERR);
      } else {
        resized = true;
      }
    }
    if (input) {
      char buffer[4096];
      ssize_t n;
      do {
        n = read(in_fd_, buffer, sizeof buffer);
        if (n > 0) decoder_.feed(std::string_view(buffer, static_cast<size_t>(n)), now_us(), events_);
      } while (n == static_cast<ssize_t>(sizeof buffer));
      if (!events_.empty()) {
        deliver(events_);
        return;
      }
    }
    if (hangup) {
      // The terminal hung up: nobody can answer any more.
      restore_terminal();
      std::_Exit(129);
    }
    if (resized && check_resize()) present();
    if (now_us() >= deadline_us) return;
  }
}

void TerminalHost::bell() {
  if (attached_ && g_restore.active) write_all("\a");
}

int TerminalHost::run_child(const std::string& path, const std::vector<std::string>& argv) {
  if (!attached_) return start_and_wait(path, argv);
  // Hand over: the screen up to date, mouse reporting off, the cursor shown, cooked mode; the
  // alternate screen stays, and the child knows it shares it.
  present();
  std::string hand_over;
  text_.release(hand_over);
  write_all(hand_over + kMouseOff + "\x1b[0m\x1b[?25h");
  tcsetattr(in_fd_, TCSADRAIN, &original_);
  decoder_.reset();
  g_child_running = 1;
  const int status = start_and_wait(
      path, argv,
      {std::string(kHostedVariable) + "=" + parent_mark(), mouse_handover(machine_->mouse),
       std::string(kColorsVariable) + "=" + color_mode_name(colors_)});
  g_child_running = 0;
  // Take back: the modes a child may have changed reset, the title it may have set taken back
  // (popped, and pushed again for the next), raw mode, mouse on, and whatever the child left
  // repainted in full.
  write_all(std::string(kMouseOff) + kModesReset +
            (hosted_ ? "" : std::string(kTitlePop) + kTitlePush));
  take_terminal();
  check_resize();
  read_size();
  text_.invalidate();
  pictures_->invalidate();
  shown_mode_ = -1;
  return status;
}

}  // namespace
}  // namespace zib::terminal

namespace zib {
std::unique_ptr<Host> make_terminal_host() { return std::make_unique<terminal::TerminalHost>(); }
}  // namespace zib
