// presenter_fuzz.cpp - any sequence of text screens through the terminal presenter.
//
// The presenter's output is played on a small model of the terminal it writes for (CUP, the
// relative moves CUU CUD CUF CUB CR LF BS RI, scroll regions, SGR, ED 2 and EL in the current
// background, autowrap, and where the terminal has them the side margins: mode 69, DECSLRM,
// DECSC and DECRC, as xterm has them). Moves whose outcome terminals disagree on with side
// margins set (CR from outside them, CUF, CUB or BS across one, IND or RI outside them) fail.
// Two things must hold for any screen content, any edits between frames, any terminal size,
// with and without background-colour erase and side margins:
//   - only the sequences the presenter is meant to send reach the terminal: no other control
//     byte, no C1 code, no malformed UTF-8 (the guard against escape injection from content);
//   - after every frame the terminal shows exactly the PC's cells, glyph, colours and cursor
//     (the diffing and the scroll-region moves lose nothing); a blank (byte 0, 32 or 255) away
//     from the cursor needs only its background and blink, its foreground does not show.
// Input: a first byte picks the colour mode, the terminal size, BCE and side margins, then each
// operation byte edits the PC's screen (cells, moved blocks of rows, whole or between two
// columns, cursor), resizes or invalidates, and every operation is followed by a render that
// is checked.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cp437.h"
#include "terminal/presenter.h"

using zib::kColumns;
using zib::kRows;
using zib::terminal::ColorMode;
using zib::terminal::TextFrame;
using zib::terminal::TextPresenter;

namespace {

// Says what went wrong (the fuzzer's report shows it) and stops.
[[noreturn]] void fail(const char* why) {
  std::fprintf(stderr, "presenter_fuzz: %s\n", why);
  std::abort();
}

// The colour state SGR leaves, as the terminal keeps it.
struct Pen {
  int fg = -1, bg = -1;  // -1 default; else 256-index, or 0x1000000 | rgb, or 30..37/90..97
  bool bold = false, blink = false;
  bool operator==(const Pen&) const = default;
};

struct Cell {
  char32_t glyph = U'?';  // what an unknown screen shows: never what the PC has
  Pen pen;
  bool known = false;
};

class Terminal {
 public:
  Terminal(int columns, int rows, bool side_margins)
      : columns_(columns),
        rows_(rows),
        cells_(columns * rows),
        bottom_(rows),
        right_(columns),
        side_margins_(side_margins) {}

  void garble() {  // someone else drew over the screen, and may have saved a cursor of its own
    for (Cell& c : cells_) c = Cell{};
    saved_ = false;
  }
  // The scroll region is the whole screen and the side margins are off.
  bool released() const { return top_ == 1 && bottom_ == rows_ && !margins_on_; }

  const Cell& at(int row, int column) const { return cells_[(row - 1) * columns_ + (column - 1)]; }
  int cursor_row() const { return row_; }
  int cursor_column() const { return column_; }
  bool cursor_visible() const { return cursor_visible_; }

  void play(const std::string& out) {
    size_t i = 0;
    while (i < out.size()) {
      const uint8_t b = static_cast<uint8_t>(out[i]);
      if (b == 0x1B) {
        i = escape(out, i);
      } else if (b == '\r') {
        if (margins_on_ && !inside_margins() && left_ > 1) fail("CR outside the side margins");
        column_ = left();
        pending_wrap_ = false;
        ++i;
      } else if (b == '\n') {
        line_feed();
        ++i;
      } else if (b == '\b') {
        if (column_ == 1) fail("BS at the left edge");
        if (margins_on_ && column_ == left_) fail("BS at the left margin");
        --column_;
        pending_wrap_ = false;
        ++i;
      } else if (b < 0x20 || b == 0x7F) {
        fail("a control byte went out");  // a control byte the presenter never means to send
      } else {
        i = text(out, i);
      }
    }
  }

 private:
  Cell& cell(int row, int column) { return cells_[(row - 1) * columns_ + (column - 1)]; }

  // Scrolling moves the columns between the side margins (all of them while they are off).
  void blank_row(int row, int from, int to) {
    for (int c = from; c <= to; ++c)
      cell(row, c) = Cell{U' ', Pen{-1, pen_.bg, false, false}, true};
  }
  void blank_row(int row) { blank_row(row, 1, columns_); }
  int left() const { return margins_on_ ? left_ : 1; }
  int right() const { return margins_on_ ? right_ : columns_; }
  bool inside_margins() const { return column_ >= left() && column_ <= right(); }

  void scroll_up() {
    for (int r = top_; r < bottom_; ++r)
      std::copy(&cell(r + 1, left()), &cell(r + 1, right()) + 1, &cell(r, left()));
    blank_row(bottom_, left(), right());
  }

  void scroll_down() {
    for (int r = bottom_; r > top_; --r)
      std::copy(&cell(r - 1, left()), &cell(r - 1, right()) + 1, &cell(r, left()));
    blank_row(top_, left(), right());
  }

  void line_feed() {
    pending_wrap_ = false;
    if (row_ == bottom_) {
      if (!inside_margins()) fail("IND at the bottom margin outside the side margins");
      scroll_up();
    } else if (row_ < rows_) {
      ++row_;
    }
  }

  size_t text(const std::string& out, size_t i) {
    const uint8_t b = static_cast<uint8_t>(out[i]);
    size_t length = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
    if (length == 0 || i + length > out.size()) fail("malformed UTF-8");
    char32_t u = length == 1 ? b : b & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
      const uint8_t c = static_cast<uint8_t>(out[i + k]);
      if ((c & 0xC0) != 0x80) fail("malformed UTF-8");
      u = (u << 6) | (c & 0x3F);
    }
    static constexpr char32_t kMinimum[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (u < kMinimum[length] || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) fail("overlong UTF-8");  // overlong
    if (u >= 0x80 && u <= 0x9F) fail("a C1 control went out");  // a C1 control in UTF-8
    if (pending_wrap_) {
      column_ = wrap_to_;
      line_feed();
    }
    cell(row_, column_) = Cell{u, pen_, true};
    // At the right margin from inside the margins, or at the last column, a wrap waits.
    wrap_to_ = margins_on_ && inside_margins() ? left_ : 1;
    if (column_ == columns_ || (margins_on_ && column_ == right_)) {
      pending_wrap_ = true;
    } else {
      ++column_;
    }
    return i + length;
  }

  // ESC at out[i]: one of the sequences the presenter sends; anything else fails.
  size_t escape(const std::string& out, size_t i) {
    if (i + 1 >= out.size()) fail("ESC at the end of the output");
    if (out[i + 1] == '7' || out[i + 1] == '8') {
      if (!side_margins_) fail("DECSC or DECRC where the terminal has no side margins");
      if (out[i + 1] == '7') {  // DECSC: position, pen, pending wrap
        saved_ = true;
        saved_row_ = row_, saved_column_ = column_, saved_pen_ = pen_, saved_wrap_ = pending_wrap_;
      } else {
        if (!saved_) fail("DECRC of a cursor the presenter did not save");
        row_ = saved_row_, column_ = saved_column_, pen_ = saved_pen_, pending_wrap_ = saved_wrap_;
      }
      return i + 2;
    }
    if (out[i + 1] == 'M') {  // RI
      pending_wrap_ = false;
      if (row_ == top_) {
        if (!inside_margins()) fail("RI at the top margin outside the side margins");
        scroll_down();
      } else if (row_ > 1) {
        --row_;
      }
      return i + 2;
    }
    if (out[i + 1] != '[') fail("an ESC sequence the presenter does not send");
    size_t j = i + 2;
    bool question = false;
    if (j < out.size() && out[j] == '?') {
      question = true;
      ++j;
    }
    std::vector<int> params;
    std::string number;
    while (j < out.size() && ((out[j] >= '0' && out[j] <= '9') || out[j] == ';')) {
      if (out[j] == ';') {
        params.push_back(number.empty() ? -1 : std::stoi(number));
        number.clear();
      } else {
        number += out[j];
        if (number.size() > 6) fail("a huge parameter");
      }
      ++j;
    }
    if (j >= out.size()) fail("a cut-off sequence");
    if (!number.empty() || !params.empty()) params.push_back(number.empty() ? -1 : std::stoi(number));
    const char final_byte = out[j];
    auto p = [&](size_t k, int fallback) { return k < params.size() && params[k] >= 0 ? params[k] : fallback; };
    if (question) {
      if (params.size() != 1 || (final_byte != 'h' && final_byte != 'l'))
        fail("a bad private mode");
      if (params[0] == 25) {
        cursor_visible_ = final_byte == 'h';
      } else if (params[0] == 69 &&
                 side_margins_) {  // DECLRMM; turned off the margins are the whole width
        margins_on_ = final_byte == 'h';
        left_ = 1;
        right_ = columns_;
      } else {
        fail("a private mode other than cursor visibility and side margins");
      }
      return j + 1;
    }
    pending_wrap_ = false;
    switch (final_byte) {
      case 'H': {  // CUP
        const int row = p(0, 1), column = p(1, 1);
        if (params.size() > 2 || row < 1 || row > rows_ || column < 1 || column > columns_) fail("CUP off the screen");
        row_ = row;
        column_ = column;
        break;
      }
      case 'C': {  // CUF
        const int n = p(0, 1);
        if (params.size() > 1 || n < 1 || column_ + n > columns_) fail("CUF past the last column");
        if (margins_on_ && column_ <= right_ && column_ + n > right_)
          fail("CUF across the right margin");
        column_ += n;
        break;
      }
      case 'D': {  // CUB
        const int n = p(0, 1);
        if (params.size() > 1 || n < 1 || column_ - n < 1) fail("CUB past the first column");
        if (margins_on_ && column_ >= left_ && column_ - n < left_)
          fail("CUB across the left margin");
        column_ -= n;
        break;
      }
      case 'A': {  // CUU: stops at the top margin from inside the region
        const int n = p(0, 1);
        if (params.size() > 1 || n < 1) fail("a bad CUU");
        const int limit = row_ >= top_ ? top_ : 1;
        if (row_ - n < limit) fail("CUU held by a margin");
        row_ -= n;
        break;
      }
      case 'B': {  // CUD: stops at the bottom margin from inside the region
        const int n = p(0, 1);
        if (params.size() > 1 || n < 1) fail("a bad CUD");
        const int limit = row_ <= bottom_ ? bottom_ : rows_;
        if (row_ + n > limit) fail("CUD held by a margin");
        row_ += n;
        break;
      }
      case 's': {  // DECSLRM while mode 69 is set (else it would be a save-cursor), homes the
                   // cursor
        if (!margins_on_) fail("CSI s while the side margins are off");
        const int l = p(0, 1), r = p(1, columns_);
        if (params.size() != 2 || l < 1 || r > columns_ || l >= r) fail("bad side margins");
        left_ = l;
        right_ = r;
        row_ = column_ = 1;
        break;
      }
      case 'K': {  // EL 0: to the end of the line, EL 2: all of it (whatever the side
                   // margins), in the current background; the cursor stays
        const int mode = p(0, 0);
        if (params.size() > 1 || (mode != 0 && mode != 2)) fail("an erase in line other than EL 0 or 2");
        for (int c = mode == 2 ? 1 : column_; c <= columns_; ++c)
          cell(row_, c) = Cell{U' ', Pen{-1, pen_.bg, false, false}, true};
        break;
      }
      case 'X': {  // ECH: n cells from the cursor on, within the line, in the current
                   // background; the cursor stays
        const int n = p(0, 1);
        if (params.size() > 1 || n < 1) fail("a bad ECH");
        for (int c = column_; c < column_ + n && c <= columns_; ++c)
          cell(row_, c) = Cell{U' ', Pen{-1, pen_.bg, false, false}, true};
        break;
      }
      case 'J':  // ED 2: the whole screen in the current background
        if (params.size() != 1 || params[0] != 2) fail("an erase other than ED 2");
        for (int r = 1; r <= rows_; ++r) blank_row(r);
        break;
      case 'r': {  // DECSTBM, homes the cursor
        const int top = p(0, 1), bottom = p(1, rows_);
        if (params.size() > 2 || top < 1 || bottom > rows_ || top >= bottom) fail("a bad scroll region");
        top_ = top;
        bottom_ = bottom;
        row_ = column_ = 1;
        break;
      }
      case 'm':
        select_graphic_rendition(params);
        break;
      default:
        fail("a CSI sequence the presenter does not send");
    }
    return j + 1;
  }

  void select_graphic_rendition(const std::vector<int>& params) {
    if (params.empty()) fail("an empty SGR");  // the presenter always says what it means
    for (size_t k = 0; k < params.size(); ++k) {
      const int v = params[k];
      auto next = [&]() {
        if (++k >= params.size() || params[k] < 0 || params[k] > 255) fail("a bad colour parameter");
        return params[k];
      };
      if (v == 0) {
        pen_ = Pen{};
      } else if (v == 1) {
        pen_.bold = true;
      } else if (v == 22) {
        pen_.bold = false;
      } else if (v == 5) {
        pen_.blink = true;
      } else if (v == 25) {
        pen_.blink = false;
      } else if ((v >= 30 && v <= 37) || (v >= 90 && v <= 97)) {
        pen_.fg = v;
      } else if (v >= 40 && v <= 47) {
        pen_.bg = v;
      } else if (v == 38 || v == 48) {
        const int kind = next();
        int colour;
        if (kind == 5) {
          colour = next();
        } else if (kind == 2) {
          const int r = next(), g = next(), b = next();
          colour = 0x1000000 | r << 16 | g << 8 | b;
        } else {
          fail("an unknown colour form");
        }
        (v == 38 ? pen_.fg : pen_.bg) = colour;
      } else {
        fail("an SGR parameter the presenter does not send");
      }
    }
  }

  int columns_, rows_;
  std::vector<Cell> cells_;
  int row_ = 1, column_ = 1;
  bool pending_wrap_ = false;
  int top_ = 1, bottom_;
  int left_ = 1, right_;
  bool side_margins_;        // the terminal has them
  bool margins_on_ = false;  // mode 69
  int wrap_to_ = 1;          // the column a pending wrap goes to
  bool saved_ = false;       // DECSC by the presenter, not lost since
  int saved_row_ = 1, saved_column_ = 1;
  Pen saved_pen_;
  bool saved_wrap_ = false;
  Pen pen_;
  bool cursor_visible_ = true;
};

constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The pen the presenter must leave for a VGA attribute in a colour mode.
Pen expected_pen(ColorMode mode, uint8_t attribute) {
  const int fg = attribute & 15, bg = (attribute >> 4) & 7;
  Pen pen;
  pen.blink = attribute & 0x80;
  switch (mode) {
    case ColorMode::truecolor:
      pen.fg = 0x1000000 | static_cast<int>(zib::terminal::vga_rgb(fg));
      pen.bg = 0x1000000 | static_cast<int>(zib::terminal::vga_rgb(bg));
      break;
    case ColorMode::indexed256:
      pen.fg = zib::terminal::vga_xterm_index(fg);
      pen.bg = zib::terminal::vga_xterm_index(bg);
      break;
    case ColorMode::ansi16:
      pen.fg = (fg < 8 ? 30 : 90) + kAnsi[fg & 7];
      pen.bg = 40 + kAnsi[bg];
      break;
    case ColorMode::ansi8:
      pen.fg = 30 + kAnsi[fg & 7];
      pen.bg = 40 + kAnsi[bg];
      pen.bold = fg & 8;
      break;
  }
  return pen;
}

constexpr std::array<std::array<int, 2>, 8> kSizes = {
    {{80, 25}, {100, 30}, {81, 26}, {132, 50}, {20, 5}, {79, 25}, {80, 24}, {40, 12}}};

struct Reader {
  const uint8_t* data;
  size_t size;
  size_t pos = 0;
  bool more() const { return pos < size; }
  uint8_t next() { return pos < size ? data[pos++] : 0; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  Reader in{data, size};
  const uint8_t setup = in.next();
  const ColorMode mode = static_cast<ColorMode>(setup & 3);
  auto size_of = [](uint8_t choice) { return kSizes[choice % kSizes.size()]; };
  std::array<int, 2> dims = size_of(setup >> 2);

  const bool bce = setup & 0x80;      // the terminal erases in the current background
  const bool margins = setup & 0x40;  // and has side margins
  TextPresenter presenter(mode, bce, margins);
  presenter.set_size(dims[0], dims[1]);
  Terminal terminal(dims[0], dims[1], margins);

  TextFrame frame;
  frame.cells.fill(0x0720);
  std::string out;
  int ops = 0;
  while (in.more() && ops++ < 48) {
    const uint8_t op = in.next();
    switch (op % 8) {
      case 0: case 1: case 2: {  // a run of cells
        int at = (in.next() << 8 | in.next()) % (kColumns * kRows);
        const int count = 1 + (op >> 3) % 16;
        for (int k = 0; k < count && at < kColumns * kRows; ++k, ++at)
          frame.cells[at] = static_cast<uint16_t>(in.next() << 8 | in.next());
        break;
      }
      case 3: {  // a block of rows moved by whole lines, as a scrolling window does, the whole
                 // width or between two columns (a window in a frame)
        const int shift = static_cast<int>(op >> 3) % 17 - 8;
        const int first = in.next() % kRows, last = std::min<int>(kRows - 1, first + in.next() % kRows);
        const uint8_t span = in.next();
        int x0 = 0, x1 = kColumns;
        if (span & 1) {
          x0 = (span >> 1) % (kColumns - 1);
          x1 = std::min(kColumns, x0 + 1 + in.next() % kColumns);
        }
        TextFrame moved = frame;
        for (int r = first; r <= last; ++r) {
          const int from = r + shift;
          if (from >= 0 && from < kRows)
            std::copy(&frame.cells[from * kColumns + x0], &frame.cells[from * kColumns + x1],
                      &moved.cells[r * kColumns + x0]);
        }
        frame = moved;
        break;
      }
      case 4:
        frame.cursor_x = in.next() % 82;
        frame.cursor_y = in.next() % 27;
        frame.cursor_visible = op & 8;
        break;
      case 5: {  // a whole new screen of one cell value, or of text different on every row
        const uint16_t value = static_cast<uint16_t>(in.next() << 8 | in.next());
        for (int i = 0; i < kColumns * kRows; ++i)
          frame.cells[i] = op & 8 ? static_cast<uint16_t>(
                                        (value & 0xFF00) |
                                        ('A' + (i / kColumns * 7 + i % kColumns * 3 + value) % 26))
                                  : value;
        break;
      }
      case 6:  // a child ran: the scroll region given up first, then the screen drawn over
        out.clear();
        presenter.release(out);
        terminal.play(out);
        if (!terminal.released()) fail("release left a scroll region or side margins set");
        presenter.invalidate();
        terminal.garble();
        break;
      case 7: {  // the terminal was resized: its content is lost
        const std::array<int, 2> now = size_of(in.next());
        if (now == dims) break;  // the same size is no resize
        dims = now;
        presenter.set_size(dims[0], dims[1]);
        terminal = Terminal(dims[0], dims[1], margins);
        break;
      }
    }

    out.clear();
    presenter.render(frame, out);
    terminal.play(out);
    if (presenter.too_small()) continue;

    // In 24 rows one PC row is left out and the rows below it sit one terminal row higher.
    const int left_out = presenter.left_out();
    const auto term_row = [&](int y) { return y + presenter.offset_y() - (left_out > 0 && y > left_out); };
    const bool visible = frame.cursor_visible && frame.cursor_x >= 1 && frame.cursor_x <= kColumns &&
                         frame.cursor_y >= 1 && frame.cursor_y <= kRows && frame.cursor_y != left_out;
    for (int y = 1; y <= kRows; ++y) {
      if (y == left_out) continue;
      for (int x = 1; x <= kColumns; ++x) {
        const uint16_t want = frame.cells[(y - 1) * kColumns + (x - 1)];
        const Cell& got = terminal.at(term_row(y), x + presenter.offset_x());
        const uint8_t c = want & 0xFF;
        const bool under_cursor = visible && x == frame.cursor_x && y == frame.cursor_y;
        if ((c == 0 || c == ' ' || c == 255) && !under_cursor) {
          // A blank shows only its background and blink; its foreground is free.
          const Pen pen = expected_pen(mode, static_cast<uint8_t>(want >> 8));
          if (!got.known || got.glyph != U' ' || got.pen.bg != pen.bg || got.pen.blink != pen.blink)
            fail("a blank shows the wrong background");
          continue;
        }
        if (!got.known || got.glyph != zib::terminal::cp437_to_unicode(want & 0xFF)) {
          std::fprintf(stderr, "PC cell (%d, %d): want %04x, terminal shows U+%04x%s after:\n", x, y,
                       want, static_cast<unsigned>(got.glyph), got.known ? "" : " (unknown)");
          for (char c : out) {
            if (c == 0x1B) std::fputs("\nESC", stderr);
            else if (c == '\n') std::fputs("\\n", stderr);
            else if (c == '\r') std::fputs("\\r", stderr);
            else std::fputc(c, stderr);
          }
          std::fputc('\n', stderr);
          fail("a cell shows the wrong glyph");
        }
        if (!(got.pen == expected_pen(mode, static_cast<uint8_t>(want >> 8)))) fail("a cell shows the wrong colours");
      }
    }
    if (terminal.cursor_visible() != visible) fail("the cursor visibility is wrong");
    if (visible && (terminal.cursor_row() != term_row(frame.cursor_y) ||
                    terminal.cursor_column() != frame.cursor_x + presenter.offset_x()))
      fail("the cursor is in the wrong place");
  }
  return 0;
}
