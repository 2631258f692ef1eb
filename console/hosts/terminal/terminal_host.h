// terminal_host.h - the terminal host's class, shared by the files it is made of.
//
// Takes the terminal at attach (raw mode, alternate screen, mouse reporting), shows the video
// state through the text presenter or, in mode 13h, libchafa, feeds keys and mouse reports to
// the machine, hands the terminal to child programs and back, and gives it back as it was on
// every way out (terminal_restore.h).
//
// A program started by another of ours (ZIB_HOSTED holding its parent's process id) shares its
// parent's alternate screen: it neither enters nor leaves it (except while stopped) and does
// not read the DOS screen.
#pragma once

#include <termios.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "color_mode.h"
#include "input_decoder.h"
#include "machine.h"
#include "pictures.h"
#include "presenter.h"

namespace zib {

// The terminal host, for real use.
std::unique_ptr<Host> make_terminal_host();

namespace terminal {

inline constexpr const char* kMouseOn = "\x1b[?1000h\x1b[?1002h\x1b[?1003h\x1b[?1006h";
// Every mouse mode and encoding off, also those a child may have left on (X10 9, highlight
// 1001, UTF-8 1005, urxvt 1015), so that our own reports come as SGR again.
inline constexpr const char* kMouseOff =
    "\x1b[?1006l\x1b[?1015l\x1b[?1005l\x1b[?1003l\x1b[?1002l\x1b[?1001l\x1b[?1000l\x1b[?9l";
// The modes we rely on, put back to a known state after a child program and at exit, each by
// itself: insert mode off, origin mode off, autowrap on, numeric keypad, normal cursor keys,
// ASCII in G0 and G1 with G0 selected, focus and bracketed paste reports off. No soft reset
// (DECSTR): rxvt-unicode forgets with it that the alternate screen is on, so leaving it never
// brings the shell's screen back.
inline constexpr const char* kModesReset =
    "\x1b[4l\x1b[?6l\x1b[?7h\x1b>\x1b[?1l\x1b(B\x1b)B\x0f\x1b[?1004l\x1b[?2004l";
// The window title: pushed on the terminal's title stack when we take the terminal and popped
// when we give it back, so a title a child set goes away (terminals without the stack ignore
// both).
inline constexpr const char* kTitlePush = "\x1b[22;0t";
inline constexpr const char* kTitlePop = "\x1b[23;0t";
inline constexpr const char* kHostedVariable = "ZIB_HOSTED";

// The Host on the user's terminal. Its parts: this file's header names them all; attach and
// the start-up answers in terminal_start.cpp, the child hand-over in terminal_handover.cpp,
// presenting and the input wait in terminal_host.cpp.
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
  int keys_back_fd_ = -1;  // a hosted child's way to give its parent the keys it left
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

}  // namespace terminal
}  // namespace zib
