// ansi.h - the DOS console: standard output at the hardware cursor, with the ANSI driver.
//
// Used by the machine (every byte of standard output after attach) and by content tools that
// render screen records to see what they do (AnsiConsole on a Video of their own). Works on the
// text buffer and the hardware cursor of a Video; ignores conio's window and attribute.
//
// Behaves as the DOS ANSI driver: cursor moves A B C D, positioning H f, clear screen J, clear
// to end of line K, save/restore s u, attributes m, modes h l (7 = wrap, others = video mode),
// report n (6n answers through on_report). Parameters are kept in one byte each, '=' and '?'
// are ignored, empty parameters count as 0, an unknown final letter is printed, ESC followed
// by anything but '[' drops the ESC. Writing column 80 wraps at once; LF on row 25 scrolls.
// Every value is clamped and malformed input never leaves the screen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "video.h"

namespace zib {

class AnsiConsole {
 public:
  explicit AnsiConsole(Video& video) : video_(video) {}

  // Carries out bytes as the console receives them (no newline translation here).
  void write(std::string_view bytes);
  void put(uint8_t byte);

  uint8_t attribute() const { return attribute_; }
  void set_attribute(uint8_t attribute) { attribute_ = attribute; }
  bool wrap() const { return wrap_; }

  // Observers, each optional.
  std::function<void()> on_bell;                    // BEL
  std::function<void(std::string_view)> on_report;  // 6n: the answer for the keyboard
  std::function<void(int mode)> on_video_mode;      // h/l with a video mode number
  std::function<void(int x, int y)> on_cell;        // a cell written (1-based)
  std::function<void()> on_scroll;                  // the screen scrolled up one row

  // Counters of what the console did since construction.
  long scrolls = 0;        // whole-screen scrolls
  long cells_written = 0;  // characters stored into the text buffer

 private:
  enum class State { ground, escape, csi };
  static constexpr int kMaxParams = 16;
  static constexpr int kMaxSequence = 256;  // longer sequences are dropped

  void glyph(uint8_t byte);
  void line_feed();
  void scroll_up();
  void csi_byte(uint8_t byte);
  void dispatch(uint8_t final_byte);
  void select_graphic_rendition();
  int param(int i) const { return i < count_ ? params_[i] : 0; }
  int count_or_one(int i) const { return param(i) ? param(i) : 1; }
  void fill(int from, int to);  // cells [from, to) of the buffer, blank in the attribute

  Video& video_;
  State state_ = State::ground;
  uint8_t attribute_ = 0x07;
  bool wrap_ = true;
  int saved_x_ = 1, saved_y_ = 1;
  uint8_t params_[kMaxParams] = {};
  int count_ = 0;           // parameters begun (a sequence with none has count 0)
  int length_ = 0;          // bytes of the current sequence
  bool in_string_ = false;  // inside a quoted string (key reassignment)
};

// Sets a video mode as the BIOS does: 0x13 clears the frame buffer, any other mode is taken
// as 80x25 colour text (the only text mode shown) and fills the text buffer with 0720h; the
// cursor goes home. Bit 7 of mode keeps the memory. Shared by INT 10h and the ANSI driver.
void set_video_mode(Video& video, int mode);

}  // namespace zib
