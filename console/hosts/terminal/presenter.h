// presenter.h - the PC's text screen on a real terminal, sending only what changed.
//
// Used by the terminal host at every present(). The host hands over the composed screen (the
// text buffer with the mouse's text cursor already applied) and gets back the bytes to write.
// The presenter keeps what the terminal shows and sends only the cells that differ, moving
// whole blocks of rows with the terminal's scroll region when they moved vertically. Where the
// terminal has left and right margins (DECLRMM, private mode 69) the region is narrowed to the
// columns that moved, so a text window scrolls without its frame and scroll bar.
//
// Hand-written rather than ncurses: the output must be exact bytes we can check (no buffer
// byte ever goes out as a control), it is interleaved with libchafa's picture output and with
// children that draw on the same screen, a hosted child must not enter or leave the alternate
// screen (ncurses sends smcup/rmcup itself), truecolor needs no *-direct terminfo entry, and the
// unit tests render into a string without a terminal. Only line scrolling is needed of
// ncurses' optimisations, and scroll regions give it cheaply.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "charset.h"
#include "machine.h"

namespace zib::terminal {

enum class ColorMode {
  ansi8,       // 8 colours, bold for the bright foregrounds (the Linux console and the like)
  ansi16,      // 16 colours: 30-37, 90-97 and 40-47
  indexed256,  // xterm-256 indices 16-255, which user themes leave alone
  truecolor,   // exact VGA RGB
};

// How the host finds the mode and whether the terminal erases in colour: color_mode.h.

// The xterm-256 index and the RGB value (0xRRGGBB) of VGA colour 0-15.
int vga_xterm_index(int vga);
uint32_t vga_rgb(int vga);

// The screen to show in text mode.
struct TextFrame {
  std::array<uint16_t, kColumns * kRows> cells{};  // character low byte, attribute high byte
  int cursor_x = 1, cursor_y = 1;                  // hardware cursor, 1-based PC cell
  bool cursor_visible = false;
};

// Soft blink, for terminals that ignore SGR 5: blinking cells (attribute bit 7) show their
// character in the visible half of the cycle and only their background in the other, with
// the blink bit cleared so the terminal's own blink is not asked for. Returns true when the
// frame has blinking cells.
bool apply_soft_blink(TextFrame& frame, bool visible);

class TextPresenter {
 public:
  // bce: the terminal erases and scrolls in the current background (terminfo bce).
  // side_margins: the terminal has left and right margins (it reports mode 69 as settable); it
  // then also has to restore the pen with the cursor (DECSC/DECRC), as every such terminal does.
  // charset: how bytes are written (charset.h; UTF-8 when left out).
  explicit TextPresenter(ColorMode colors, bool bce = false, bool side_margins = false,
                         std::shared_ptr<const Charset> charset = nullptr)
      : colors_(colors), bce_(bce), charset_(charset ? std::move(charset) : utf8_charset()),
        side_margins_(side_margins) {
    invalidate();
  }

  // The terminal's size in cells; a change repaints everything.
  void set_size(int columns, int rows);
  // The real screen is unknown (cleared or drawn over by someone else): repaint everything.
  void invalidate();
  // Appends the bytes that bring the terminal from what it shows to frame.
  void render(const TextFrame& frame, std::string& out);

  // Appends what resets the scroll region to the whole screen and turns the side margins off,
  // if a scroll left them set: before anyone else (a picture, a child program) writes to the
  // terminal. The cursor saved with DECSC is no longer counted on either.
  void release(std::string& out);

  // Placement: PC cell (x, y) is terminal cell (x + offset_x, y + offset_y), except in a
  // terminal of 24 rows, which leaves out one PC row (spare_row.h): the rows below it are one
  // terminal row higher.
  int offset_x() const { return offset_x_; }
  int offset_y() const { return offset_y_; }
  // The PC row (1-based) shown on terminal row `row`, clamped to the screen.
  int pc_row(int row) const;
  // The PC row left out (1-based), 0 when every row is shown.
  int left_out() const { return drop_ + 1; }
  bool too_small() const { return columns_ < kColumns || rows_ < kRows - 1; }

 private:
  static constexpr uint32_t kUnknown = 0xFFFFFFFF;
  static constexpr int kDefault = -2;  // attribute_ after a reset: the terminal's own colours
  bool scroll_block(const TextFrame& frame, std::string& out);
  std::string plan_move(int from_row, int from_column, int row, int column) const;
  void move_to(int row, int column, std::string& out);  // terminal cell, 1-based
  void write_pass(const TextFrame& frame, int exact, int only, std::string& out);
  void set_attribute(uint8_t attribute, std::string& out);
  static void sgr(ColorMode colors, int from, uint8_t attribute, std::string& out);
  void hide_cursor(std::string& out);
  void put_glyph(uint8_t b, std::string& out);
  void erase_changed_rows(const TextFrame& frame, std::string& out);
  // Blanks in black over the cells around the screen on terminal rows first_row..last_row.
  void paint_margins(int first_row, int last_row, std::string& out);
  // The terminal row (1-based) of PC row y (0-based), which must not be the one left out.
  int term_row(int y) const { return y + 1 + offset_y_ - (drop_ >= 0 && y > drop_ ? 1 : 0); }
  // Side margins narrower than the screen are set: CR, BS, CUF, CUB and autowrap honour them.
  bool narrowed() const {
    return margin_mode_ != 0 &&
           !(margin_mode_ == 1 && margin_left_ == 1 && margin_right_ == columns_);
  }
  // Goes to (row, column) in attribute, through the saved cursor where that is shorter; saves
  // the cursor there when the way was long and no saved cursor is in use.
  void reach(int row, int column, uint8_t attribute, std::string& out);

  ColorMode colors_;
  bool bce_ = false;
  std::shared_ptr<const Charset> charset_;
  int columns_ = kColumns, rows_ = kRows;
  int offset_x_ = 0, offset_y_ = 0;
  int drop_ = -1;             // the PC row (0-based) left out in 24 rows, -1 for none
  std::array<uint32_t, kColumns * kRows> shown_{};  // what the terminal shows, kUnknown if not known
  bool full_ = true;          // clear and paint everything next time
  bool notice_shown_ = false; // the too-small notice is on the screen
  int attribute_ = -1;        // the terminal's SGR state as a VGA attribute, -1 unknown, kDefault
  int cursor_row_ = 0, cursor_column_ = 0;  // where the terminal's cursor is, 0 unknown
  int region_top_ = 0, region_bottom_ = 0;  // the scroll region, terminal rows, 0 unknown
  int cursor_shown_ = -1;     // the terminal's cursor visible: 1, 0, -1 unknown
  bool side_margins_ = false;
  int margin_mode_ = 0;                     // DECLRMM: 1 set, 0 reset, -1 unknown
  int margin_left_ = 0, margin_right_ = 0;  // the side margins while it is set, terminal columns
  // The cursor saved with DECSC (position and pen), row 0 when none is counted on, and how many
  // renders in a row have not used it.
  int saved_row_ = 0, saved_column_ = 0, saved_attribute_ = -1;
  int saved_idle_ = 0;
  int line_set_ = -1;        // the line-drawing set selected: 1, 0, -1 unknown (7-bit output)
  int saved_line_set_ = -1;  // and as DECSC saved it
  bool saved_used_ = false;  // used in the render going on
};

}  // namespace zib::terminal
