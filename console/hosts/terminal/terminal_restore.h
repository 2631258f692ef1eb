// terminal_restore.h - the terminal given back on every way out, and the signals that need it.
//
// One terminal per process: what a signal handler needs is plain data (Restore), set up at
// attach and used only with write() and tcsetattr(), which are safe in a handler. Catches every
// signal whose default ends the process, the stops (TSTP, TTIN, TTOU) and continue, and the
// resize (a byte on the resize pipe).
#pragma once

#include <termios.h>

#include <csignal>
#include <cstddef>
#include <string>

namespace zib::terminal {

// What a signal handler needs to give the terminal back: plain data, set up at attach, used
// only with write() and tcsetattr(), which are safe in a handler. One terminal per process.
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
  char note[128] = {};      // a line for the user after the terminal is given back at exit
  size_t note_length = 0;
};
extern Restore g_restore;
extern int g_resize_pipe[2];                   // SIGWINCH writes a byte; pump and present read it
extern volatile sig_atomic_t g_child_running;  // run_child waits for a child program

// bytes into one of Restore's fixed buffers (cut at its capacity).
void copy_sequence(const std::string& bytes, char* to, size_t capacity, size_t& length);
// The terminal given back for good (the restore sequence, the saved termios, then the note
// unless a signal ends the program); idempotent.
void restore_terminal();
// The handlers of resize, every terminating signal, the stops and continue; restore_terminal
// at exit. release_signals puts resize, stops and continue back to their defaults.
void catch_signals();
void release_signals();

}  // namespace zib::terminal
