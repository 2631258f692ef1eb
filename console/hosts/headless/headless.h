// headless.h - the headless host: the emulated PC without a terminal, for tests.
//
// Used by the unit tests of every program and of the platform. A Headless object installs a
// fresh machine for the process on construction (video in mode 3 with the given DOS screen,
// empty keyboard buffer, mouse driver not yet reset) and removes it on destruction.
//
// Time is virtual: delay() advances it at once; a poll advances it to the next scripted event
// or by the poll's slice (about 1 ms for kbhit with nothing waiting, longer once nothing has
// happened for a while, and inside getch). Scripted events are delivered when virtual time
// reaches them; a key waits while the BIOS keyboard buffer is full, holding up the events
// behind it. When a program waits or polls with no
// scripted event left (or only a key waiting for room) and the idle limit passes,
// ScriptExhausted is thrown out of the waiting call, so a test can stop a program's loop and
// look at its state.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "dos.h"

namespace zib {

struct ScriptExhausted : std::exception {
  const char* what() const noexcept override { return "headless script exhausted"; }
};

struct HeadlessOptions {
  std::vector<uint16_t> dos_screen;  // 2000 cells the screen starts with; empty: 0720h blanks
  int cursor_x = 1, cursor_y = 1;    // where the DOS cursor stands at start
  bool mouse = true;                 // a mouse driver is installed
  int64_t idle_limit_ms = 5000;      // virtual ms of polling with an empty script, then throw
};

class Headless {
 public:
  explicit Headless(HeadlessOptions options = {});
  ~Headless();
  Headless(const Headless&) = delete;
  Headless& operator=(const Headless&) = delete;

  // Script, in virtual ms after the previous scripted event (or after now for the first).
  void key(int character, int scan = 0, int64_t after_ms = 0);  // one BIOS key stroke
  void text(const std::string& keys, int64_t after_ms = 0);     // plain keys, one per char
  void extended(int scan, int64_t after_ms = 0);                // character 0 with scan
  void mouse(int column, int row, unsigned buttons, int64_t after_ms = 0);  // PC text cell

  int64_t now_ms() const;  // virtual time since construction

  // The screen.
  uint16_t cell(int x, int y) const;  // 1-based screen column and row
  uint8_t character(int x, int y) const { return cell(x, y) & 0xFF; }
  uint8_t attribute(int x, int y) const { return cell(x, y) >> 8; }
  std::string row_text(int y) const;  // the 80 characters of row y, as bytes
  int cursor_x() const;
  int cursor_y() const;
  bool cursor_visible() const;
  int video_mode() const;
  const uint8_t* frame() const;  // 64,000 bytes, rows of 320
  const uint8_t* dac() const;    // 768 bytes, 6-bit
  bool mouse_cursor_shown() const;

  // What reached standard output before the program took the screen (the real one).
  std::string real_stdout() const;
  int bells() const;
  int presents() const;  // how many times the host was asked to bring the screen up to date

  // Observers: called at every delay and at every poll, after time advanced.
  void on_tick(std::function<void()> hook);
  // Called after every interrupt with its number and the registers as returned.
  void on_interrupt(std::function<void(int, const REGPACK&)> hook);
  // Children: the hook receives path and argv and returns the status; without a hook every
  // start fails with -1. The hook may use the machine (it plays the child).
  void on_spawn(std::function<int(const std::string&, const std::vector<std::string>&)> hook);

  struct Impl;  // the host's state (headless.cpp)

 private:
  Impl* impl_;
};

}  // namespace zib
