// machine.h - the emulated PC of one process, and the host that shows it and feeds it.
//
// Inside the platform layer only: the conio, BIOS, mouse-driver, DOS-console and spawn units
// work on Machine; a Host (terminal or headless) presents its video state and delivers input.
// Programs never include this header; they see conio.h, dos.h, process.h and stdio.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dos.h"
#include "video.h"

namespace zib {

// One BIOS keyboard buffer entry: the character code and the scan code. An extended key has
// character 0 (getch gives 0, then the scan code).
struct KeyStroke {
  uint8_t character = 0;
  uint8_t scan = 0;
};

// What the mouse hardware reports, as the host sees it: the pointer's PC text cell (1-based,
// already placed on the 80x25 screen) and the buttons held (bit 0 left, 1 right, 2 middle).
struct MouseReport {
  int column = 1;
  int row = 1;
  unsigned buttons = 0;
};

class Machine;

// The host behind the emulated PC: the real terminal or the headless test host.
class Host {
 public:
  virtual ~Host() = default;

  // Takes the user's screen for the machine: video.text and the cursor start as what the
  // user's screen shows (blank where that cannot be known). Called once, at the machine's
  // first console, BIOS or mouse call. A host that cannot work (no terminal) reports it on
  // standard error and ends the process with status 1.
  virtual void attach(Machine& machine) = 0;
  // Gives the screen back as it was found; called once at exit (also on fatal signals).
  virtual void detach() = 0;

  // Monotonic time in microseconds.
  virtual int64_t now_us() = 0;
  // Brings the user's screen up to date with the machine's video state, sending only what
  // changed since the last call.
  virtual void present() = 0;
  // Delivers pending input to the machine (Machine::key_stroke, Machine::mouse_report); when
  // none is pending, waits for input until deadline_us (now_us clock) at the latest.
  virtual void pump(int64_t deadline_us) = 0;
  // True when the host can report a mouse (and it was not taken away by the user).
  virtual bool has_mouse() = 0;
  // BEL written to the console.
  virtual void bell() = 0;
  // Runs a child program in the foreground: the terminal handed over and taken back, the
  // screen treated as cleared afterwards. Returns the exit status, or -1 if it could not start.
  virtual int run_child(const std::string& path, const std::vector<std::string>& argv) = 0;
  // Standard output into the machine's DOS console (machine.console()) from attach on, and
  // back at shutdown. A host that must route it itself (the web page, where the C library's
  // stdout cannot be replaced) does so and returns true; by default the machine replaces
  // stdout with a stream of its own.
  virtual bool take_standard_output(Machine&) { return false; }
  virtual void give_back_standard_output() {}
};

// The host of this process's machine, chosen when the program first uses its PC. Declared
// here, defined by the host layer the program is linked with (hosts/host_select.cpp natively,
// the web host in a WebAssembly module): the PC itself knows no host.
std::unique_ptr<Host> make_program_host();

// The mouse driver's own state (INT 33h), kept apart from the hardware report.
struct MouseDriverState {
  bool installed = false;
  int show_counter = -1;  // the cursor shows at 0; reset hides it (-1)
  int x = 320, y = 100;   // virtual pixels, 640x200 in text mode
  int min_x = 0, max_x = 639, min_y = 0, max_y = 199;
  unsigned buttons = 0;
  unsigned unseen = 0;   // buttons pressed since the last status read (function 3)
  unsigned latched = 0;  // released before any status read saw them: reported held once
  std::array<uint16_t, 3> presses{}, releases{};
  std::array<int, 3> press_x{}, press_y{}, release_x{}, release_y{};
  int motion_x = 0, motion_y = 0;  // mickeys since the last function 0Bh
  int mickey_x = 8, mickey_y = 16;
  uint16_t screen_mask = 0x77FF, cursor_mask = 0x7700;  // text cursor
  std::array<uint16_t, 32> graphics_cursor{};
  int hot_x = 0, hot_y = 0;
  bool exclusion = false;
  int exclusion_x1 = 0, exclusion_y1 = 0, exclusion_x2 = 0, exclusion_y2 = 0;
};

class AnsiConsole;

// The conio library's own state (Borland's CRT variables): the window, the attribute for
// cprintf/putch/clrscr, the attribute found under the cursor at start, the cursor shape.
struct CrtState {
  int left = 1, top = 1, right = kColumns, bottom = kRows;  // the window, screen cells, inclusive
  uint8_t attribute = 0x07;        // what cprintf, putch and clrscr write in
  uint8_t start_attribute = 0x07;  // the attribute under the cursor when the program started
  int cursor_type = 2;             // 0 none, 1 solid, 2 normal underline
};

class Machine {
 public:
  explicit Machine(std::unique_ptr<Host> host);
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  Host& host() { return *host_; }
  Video video;
  MouseDriverState mouse;
  std::deque<KeyStroke> keyboard;  // the BIOS keyboard buffer (15 entries, as the BIOS keeps)
  static constexpr size_t kKeyboardSize = 15;
  CrtState crt;
  int pending_scan = -1;  // getch's second code of an extended key, -1 when none
  bool delaying = false;  // true while delay() waits: a host's pump is then no poll
  int children = 0;       // child programs spawnl started or tried to
  std::vector<KeyStroke> open_keys;  // typed after the first child (open_item.h)

  // Called after every interrupt with its number and the registers as returned (tests).
  std::function<void(int, const REGPACK&)> interrupt_observer;

  // Input from the host.
  void key_stroke(KeyStroke key);
  // The keyboard buffer for a child program, emptied; and what the child left, put back ahead
  // of what waits (a full buffer keeps the oldest). See keyboard_handover.h.
  std::vector<KeyStroke> take_keys();
  void give_back_keys(const std::vector<KeyStroke>& keys);
  // A report that changes the buttons where the program has not yet read the pointer (a tap,
  // or a press that came in the same read as the move) is held back, the pointer moved there
  // with the old buttons, until a status read has seen that position (see mouse_driver.cpp).
  void mouse_report(const MouseReport& report);
  // The driver's side of that: before a read the held reports that may now count are applied
  // (all with all, as at a reset); after a status read the position counts as seen.
  void release_mouse_reports(bool all);
  void mouse_position_read();

  // The mouse text cursor the presenter overlays: true and the cell when it is visible.
  bool mouse_cursor_cell(int& column, int& row) const;

  // The DOS console (standard output with its ANSI driver) on this machine's video.
  AnsiConsole& console() { return *console_; }

  // Takes the screen on the first console, BIOS or mouse call: host.attach, the attribute
  // under the cursor remembered, standard output turned into the DOS console.
  void ensure_attached();
  bool attached() const { return attached_; }
  // Ends the session: the last frame presented, standard output given back, host.detach().
  // Idempotent; called at exit and when the machine is replaced.
  void shutdown();

  // Presents when the video state (or the mouse cursor) differs from the last present.
  void present_if_changed();
  void present();

  // The keyboard and the timer (conio.h, dos.h).
  void poll_input();   // present if changed, then give the host a slice (~1 ms) for input
  bool key_waiting();  // kbhit: never blocks; idles about 1 ms when nothing waits (longer
                       // once nothing has happened for a while, input still ending it)
  int read_key();      // getch
  void delay_ms(unsigned ms);
  void bell() { host_->bell(); }

 private:
  bool video_changed() const;
  int64_t poll_slice(int64_t now) const;  // how long a poll at now may wait for input

  std::unique_ptr<Host> host_;
  std::unique_ptr<AnsiConsole> console_;
  bool attached_ = false;
  bool shut_down_ = false;
  bool stdout_by_host_ = false;   // the host routes standard output (take_standard_output)
  FILE* saved_stdout_ = nullptr;  // the stdout we replaced at attach
  FILE* console_stdout_ = nullptr;
  int64_t deadline_us_ = 0;      // the running deadline of delay()
  bool deadline_valid_ = false;  // false after a poll: the next delay starts a new sequence
  int64_t quiet_since_us_ = 0;   // the last input, drawing or delay seen by a poll
  uint64_t inputs_ = 0;          // key strokes and mouse reports received
  uint64_t inputs_seen_ = 0;     // ... as of the last poll
  std::deque<MouseReport> held_mouse_;  // reports waiting for a read at their position
  bool mouse_position_read_ = false;    // a status read saw the driver's current position
  bool mouse_change_unread_ = false;    // the buttons changed since the last status read
  void apply_mouse_report(const MouseReport& report);
  bool mouse_report_waits(const MouseReport& report) const;
  struct Snapshot;
  std::unique_ptr<Snapshot> last_;  // what the host was last asked to show
};

// The one machine of this process, created (on the host make_program_host gives) and attached
// at first use.
Machine& machine();
// Tests: replace the process's machine with one on the given host (attached, like the
// terminal one, at the first console, BIOS or mouse call);
// nullptr removes it.
void install_machine(std::unique_ptr<Host> host);
// The machine, attached (the screen taken): what the console, BIOS and mouse calls work on.
Machine& attached_machine();

}  // namespace zib
