// terminal_restore.cpp - the terminal given back on every way out: exit, the termination
// signals and crashes, stops and continues; child programs told of a signal that ends us.
#include "terminal_restore.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "program_start.h"

namespace zib::terminal {

Restore g_restore;
int g_resize_pipe[2] = {-1, -1};
volatile sig_atomic_t g_child_running = 0;

namespace {

void give_back(const char* sequence, size_t length);
void write_fully(int fd, const char* data, size_t length);

}  // namespace

void copy_sequence(const std::string& bytes, char* to, size_t capacity, size_t& length) {
  length = std::min(bytes.size(), capacity);
  std::memcpy(to, bytes.data(), length);
}

void restore_terminal() {
  g_restore.owned = 0;
  if (g_restore.active) {
    give_back(g_restore.sequence, g_restore.length);
    write_fully(g_restore.fd, g_restore.note, g_restore.note_length);
  } else if (g_restore.quiet) {
    g_restore.quiet = 0;
    tcsetattr(g_restore.fd, TCSADRAIN, &g_restore.saved);
  }
}

namespace {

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


void give_back(const char* sequence, size_t length) {
  g_restore.active = 0;
  write_fully(g_restore.fd, sequence, length);
  tcsetattr(g_restore.fd, TCSADRAIN, &g_restore.saved);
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
  g_restore.note_length = 0;  // the note is for a normal end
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

}  // namespace

void catch_signals() {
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
}

void release_signals() {
  signal(SIGWINCH, SIG_DFL);
  signal(SIGCONT, SIG_DFL);
  for (int s : kStopSignals) signal(s, SIG_DFL);
}

}  // namespace zib::terminal
