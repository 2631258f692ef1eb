// The terminal host's text presenter: screens in, terminal bytes out. A small terminal model
// below plays the bytes back so the tests check what the user would see, not just the bytes.
#include "terminal/presenter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "cp437.h"
#include "terminal/spare_row.h"

namespace zib::terminal {
namespace {

// Plays back what the presenter sends: cursor moves, SGR, scroll regions, text, and where the
// terminal has them side margins (mode 69, DECSLRM) and the saved cursor (DECSC, DECRC), the way
// xterm does. Any control byte the presenter has no business sending is recorded as a fault.
struct Terminal {
  struct Cell {
    char32_t ch = ' ';
    int fg = -1, bg = -1;  // xterm-256 index, -1 default
    bool blink = false;
    bool reverse = false;  // SGR 7
    bool line = false;     // written with the VT100 line-drawing set selected (ESC ( 0)
  };
  int columns, rows;
  std::vector<Cell> grid;
  int row = 1, column = 1, top = 1, bottom;
  Cell pen;
  bool cursor_visible = true;
  std::vector<std::string> faults;

  bool bce;  // erases in the current background, as xterm and tmux do
  bool has_margins;                     // side margins and DECSC/DECRC may be used
  bool margins_on = false;              // mode 69
  int left = 1, right;                  // the side margins
  bool wrap_pending = false;            // after writing at the right margin from inside the margins
  int saved_row = 0, saved_column = 0;  // DECSC, 0 when nothing was saved
  Cell saved_pen;
  bool seven_bit = false;               // a terminal outside UTF-8: any byte over 0x7F is a fault
  std::shared_ptr<const Charset> charset;  // and how the presenter writes for it
  bool line_set = false, saved_line_set = false;

  Terminal(int c, int r, bool erase_in_background = true, bool side_margins = false)
      : columns(c),
        rows(r),
        grid(c * r),
        bottom(r),
        bce(erase_in_background),
        has_margins(side_margins),
        right(c) {}
  Cell erased() const { return Cell{' ', -1, bce ? pen.bg : -1, false}; }
  Cell& at(int r, int c) { return grid[(r - 1) * columns + (c - 1)]; }
  bool inside() const { return !margins_on || (column >= left && column <= right); }

  // Scrolling moves the columns between the side margins only; IND and RI scroll only from there.
  void scroll_up() {
    if (!inside()) faults.push_back("IND outside the side margins");
    for (int r = top; r < bottom; ++r)
      for (int c = left; c <= right; ++c) at(r, c) = at(r + 1, c);
    for (int c = left; c <= right; ++c) at(bottom, c) = erased();
  }
  void scroll_down() {
    if (!inside()) faults.push_back("RI outside the side margins");
    for (int r = bottom; r > top; --r)
      for (int c = left; c <= right; ++c) at(r, c) = at(r - 1, c);
    for (int c = left; c <= right; ++c) at(top, c) = erased();
  }
  void sgr(const std::vector<int>& p) {
    for (size_t i = 0; i < p.size(); ++i) {
      const int v = p[i];
      if (v == 0) pen = Cell{};
      else if (v == 7) pen.reverse = true;
      else if (v == 27) pen.reverse = false;
      else if (v == 5) pen.blink = true;
      else if (v == 25) pen.blink = false;
      else if ((v == 38 || v == 48) && i + 2 < p.size() && p[i + 1] == 5) {
        (v == 38 ? pen.fg : pen.bg) = p[i + 2];
        i += 2;
      } else if ((v == 38 || v == 48) && i + 4 < p.size() && p[i + 1] == 2) {
        (v == 38 ? pen.fg : pen.bg) = (p[i + 2] << 16) | (p[i + 3] << 8) | p[i + 4];
        i += 4;
      } else if (v == 1) pen.fg |= 8;  // ansi8: bold marks bright
      else if (v == 22) pen.fg &= ~8;
      else if (v >= 30 && v <= 37) pen.fg = (pen.fg >= 0 ? pen.fg & 8 : 0) | (v - 30);
      else if (v >= 90 && v <= 97) pen.fg = 8 + v - 90;
      else if (v >= 40 && v <= 47) pen.bg = v - 40;
      else faults.push_back("SGR " + std::to_string(v));
    }
  }
  void play(const std::string& bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
      const unsigned char b = bytes[i];
      if (wrap_pending && b >= 0x20 && b != 0x7F) {  // text after the right margin: on the next row
        wrap_pending = false;
        column = left;
        if (row == bottom)
          scroll_up();
        else if (row < rows)
          ++row;
      } else if (b < 0x20 || b == 0x7F) {
        wrap_pending = false;
      }
      if (b == 0x1B && i + 1 < bytes.size() && (bytes[i + 1] == '7' || bytes[i + 1] == '8')) {
        if (!has_margins) faults.push_back("DECSC or DECRC without side margins");
        if (bytes[i + 1] == '7') {
          saved_row = row, saved_column = column, saved_pen = pen, saved_line_set = line_set;
        } else if (saved_row == 0) {
          faults.push_back("DECRC with nothing saved");
        } else {
          row = saved_row, column = saved_column, pen = saved_pen, line_set = saved_line_set;
        }
        i += 2;
      } else if (b == 0x1B && i + 2 < bytes.size() && bytes[i + 1] == '(') {  // G0: SCS
        if (bytes[i + 2] == '0' || bytes[i + 2] == 'B')
          line_set = bytes[i + 2] == '0';
        else
          faults.push_back("SCS " + std::string(1, bytes[i + 2]));
        i += 3;
      } else if (b == 0x1B && i + 1 < bytes.size() && bytes[i + 1] == 'M') {  // RI
        if (row == top) {
          scroll_down();
        } else if (row > 1) {
          --row;
        }
        i += 2;
      } else if (b == 0x1B && i + 1 < bytes.size() && bytes[i + 1] == '[') {
        size_t j = i + 2;
        bool question = j < bytes.size() && bytes[j] == '?';
        if (question) ++j;
        std::vector<int> p;
        int value = 0;
        bool any = false;
        while (j < bytes.size() && ((bytes[j] >= '0' && bytes[j] <= '9') || bytes[j] == ';')) {
          if (bytes[j] == ';') {
            p.push_back(value);
            value = 0;
          } else {
            value = value * 10 + (bytes[j] - '0');
          }
          any = true;
          ++j;
        }
        if (any) p.push_back(value);
        const char final = j < bytes.size() ? bytes[j] : 0;
        auto param = [&](size_t k, int def) { return k < p.size() && p[k] ? p[k] : def; };
        if (question && (final == 'h' || final == 'l') && param(0, 0) == 25) cursor_visible = final == 'h';
        else if (question && (final == 'h' || final == 'l') && param(0, 0) == 69 && has_margins) {
          margins_on = final == 'h';
          left = 1, right = columns;
        } else if (final == 's' && !margins_on)
          faults.push_back("CSI s with the side margins off");
        else if (final == 's') {
          left = param(0, 1);
          right = param(1, columns);
          row = column = 1;
        } else if (final == 'H') {
          row = param(0, 1);
          column = param(1, 1);
        } else if ((final == 'C' || final == 'D') && column > columns)
          faults.push_back("move while a wrap is pending");
        else if (final == 'C')
          column = std::min(column <= right ? right : columns, column + param(0, 1));
        else if (final == 'D')
          column = std::max(column >= left ? left : 1, column - param(0, 1));
        else if (final == 'B') row = std::min(row <= bottom ? bottom : rows, row + param(0, 1));
        else if (final == 'A') row = std::max(row >= top ? top : 1, row - param(0, 1));
        else if (final == 'K' && p.empty()) { for (int c = std::min(column, columns); c <= columns; ++c) at(row, c) = erased(); }
        else if (final == 'K' && param(0, 0) == 2) { for (int c = 1; c <= columns; ++c) at(row, c) = erased(); }
        else if (final == 'X') { for (int c = std::min(column, columns); c <= columns && c < column + param(0, 1); ++c) at(row, c) = erased(); }
        else if (final == 'J' && param(0, 0) == 2) { for (auto& c : grid) c = erased(); }
        else if (final == 'm') sgr(p.empty() ? std::vector<int>{0} : p);
        else if (final == 'r') { top = param(0, 1); bottom = param(1, rows); row = column = 1; }
        else faults.push_back(std::string("CSI ") + final);
        i = j + 1;
      } else if (b == '\b') {
        if (column > columns) faults.push_back("BS while a wrap is pending");
        else if (column > 1 && column != left)
          --column;
        ++i;
      } else if (b == '\r') {
        if (margins_on && left > 1 && !inside()) faults.push_back("CR outside the side margins");
        column = column >= left ? left : 1;
        ++i;
      } else if (b == '\n') {
        if (row == bottom) scroll_up(); else if (row < rows) ++row;
        ++i;
      } else if (b < 0x20 || b == 0x7F) {
        faults.push_back("control " + std::to_string(b));
        ++i;
      } else {
        char32_t u = b;
        size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        if (n > 1) u = b & (0x3F >> (n - 1));
        for (size_t k = 1; k < n && i + k < bytes.size(); ++k) u = (u << 6) | (bytes[i + k] & 0x3F);
        if (u >= 0x80 && u < 0xA0) faults.push_back("C1 " + std::to_string(u));
        if (seven_bit && b >= 0x80) faults.push_back("8-bit byte " + std::to_string(b));
        if (column > columns) { column = 1; if (row == bottom) scroll_up(); else ++row; }
        Cell c = pen;
        c.ch = u;
        c.line = line_set;
        at(row, column) = c;
        if (margins_on && column == right)
          wrap_pending = true;
        else
          ++column;
        i += n;
      }
    }
  }
  // True when PC cell (x, y) at the given offset looks like cell: its glyph, background and
  // blink, and its foreground unless it is a blank. Under the terminal's cursor (exact) the
  // foreground of a blank shows too, as terminals draw that cell in inverse.
  bool shows(int x, int y, uint16_t cell, int ox, int oy, bool exact = false) {
    const Cell& c = at(y + oy, x + ox);
    const int attr = cell >> 8;
    const uint8_t b = cell & 0xFF;
    char32_t ch = cp437_to_unicode(b);
    bool line = false;
    if (seven_bit) {  // as the charset writes it: a full block is a space in the foreground colour
      if (b == 0xDB)  // (a space in either set)
        return c.ch == U' ' && !c.reverse && c.bg == vga_xterm_index(attr & 15) &&
               c.blink == ((attr & 0x80) != 0);
      line = charset->line_set[b];
      ch = static_cast<unsigned char>(charset->text[b][0]);
    }
    return c.ch == ch && c.line == line && !c.reverse &&
           (c.fg == vga_xterm_index(attr & 15) || (ch == U' ' && !exact)) &&
           c.bg == vga_xterm_index((attr >> 4) & 7) && c.blink == ((attr & 0x80) != 0);
  }
  // The cells that do not show as f says; left_out: the PC row (1-based) a 24-row terminal
  // leaves out, the rows below it one row higher.
  int wrong_cells(const TextFrame& f, int ox = 0, int oy = 0, int left_out = 0) {
    int wrong = 0;
    for (int y = 1; y <= kRows; ++y) {
      if (y == left_out) continue;
      const int shift = left_out > 0 && y > left_out ? -1 : 0;
      for (int x = 1; x <= kColumns; ++x) {
        const bool exact = f.cursor_visible && x == f.cursor_x && y == f.cursor_y;
        if (!shows(x, y, f.cells[(y - 1) * kColumns + (x - 1)], ox, oy + shift, exact)) ++wrong;
      }
    }
    return wrong;
  }
};

TextFrame blank_frame() {
  TextFrame f;
  f.cells.fill(0x0720);
  return f;
}

void put(TextFrame& f, int x, int y, const std::string& text, uint8_t attr) {
  for (size_t i = 0; i < text.size(); ++i)
    f.cells[(y - 1) * kColumns + (x - 1 + i)] = static_cast<uint16_t>(attr << 8 | static_cast<uint8_t>(text[i]));
}

// A line of made-up prose, different for every line number.
std::string prose(int line) {
  static const char* const kWords[] = {"disk", "magazine", "the", "of", "pixels", "a", "modem",
                                       "sound", "card", "and", "demo", "party", "in", "tracker",
                                       "VGA", "mouse", "scene", "to", "code", "music", "for"};
  std::string text;
  unsigned seed = static_cast<unsigned>(line) * 2654435761u;
  while (text.size() < 76) {
    seed = seed * 1103515245u + 12345u;
    text += kWords[(seed >> 16) % (sizeof kWords / sizeof kWords[0])];
    text += ' ';
  }
  text.resize(76);
  return text;
}

// An article-viewer-like screen: a frame, 17 text lines from `first` on, a scroll bar.
TextFrame article(int first) {
  TextFrame f = blank_frame();
  put(f, 1, 1, std::string(80, '\xcd'), 0x1F);
  for (int y = 4; y <= 20; ++y) {
    put(f, 1, y, "\xba", 0x1F);
    put(f, 2, y, prose(first + y - 4), 0x17);
    put(f, 79, y, y == 4 + first % 17 ? "\xdb" : "\xb0", 0x13);
    put(f, 80, y, "\xba", 0x1F);
  }
  return f;
}

TEST(TextPresenter, EveryByteShowsItsGlyphAndNoControlGoesOut) {
  TextFrame f = blank_frame();
  for (int i = 0; i < 2000; ++i) f.cells[i] = static_cast<uint16_t>(((i * 7) & 0xFF) << 8 | (i & 0xFF));
  TextPresenter p(ColorMode::indexed256);
  std::string out;
  p.render(f, out);
  Terminal t(80, 25);
  t.play(out);
  EXPECT_TRUE(t.faults.empty()) << t.faults.front();
  EXPECT_EQ(t.wrong_cells(f), 0);
  EXPECT_EQ(cp437_to_unicode(0), U' ');
  EXPECT_EQ(cp437_to_unicode(255), U' ');
  EXPECT_EQ(cp437_to_unicode(1), U'\u263A');
  EXPECT_EQ(cp437_to_unicode(27), U'\u2190');
  EXPECT_EQ(cp437_to_unicode(127), U'\u2302');
  EXPECT_EQ(cp437_to_unicode(0x9B), U'\u00A2');  // the C1 CSI byte is a cent sign
}

TEST(TextPresenter, SendsOnlyWhatChanged) {
  TextPresenter p(ColorMode::indexed256);
  TextFrame f = article(0);
  std::string out;
  p.render(f, out);
  Terminal t(80, 25);
  t.play(out);

  out.clear();
  p.render(f, out);
  EXPECT_EQ(out, "") << "unchanged screen";

  put(f, 40, 12, "X", 0x17);
  out.clear();
  p.render(f, out);
  EXPECT_LE(out.size(), 20u) << "one changed cell: a move, a colour change, the glyph";
  t.play(out);
  EXPECT_EQ(t.wrong_cells(f), 0);

  put(f, 1, 22, std::string(80, 'R'), 0x4E);
  out.clear();
  p.render(f, out);
  EXPECT_LE(out.size(), 110u) << "one changed row";
  t.play(out);
  EXPECT_EQ(t.wrong_cells(f), 0);
  EXPECT_TRUE(t.faults.empty());
}

TEST(TextPresenter, MovedWindowScrollsInsteadOfRepainting) {
  TextPresenter p(ColorMode::indexed256);
  Terminal t(80, 25);
  std::string out;
  p.render(article(0), out);
  t.play(out);
  for (int first : {1, 2, 1, 0, 5}) {  // down, down, up, up, a page-like jump
    out.clear();
    const TextFrame f = article(first);
    p.render(f, out);
    t.play(out);
    EXPECT_EQ(t.wrong_cells(f), 0) << "to line " << first;
    if (first != 5) {
      EXPECT_LT(out.size(), 300u) << "to line " << first;
    }
  }
  EXPECT_TRUE(t.faults.empty());
}

TEST(TextPresenter, BlanksCompareByBackgroundExceptUnderTheCursor) {
  TextPresenter p(ColorMode::indexed256);
  Terminal t(80, 25);
  TextFrame f = blank_frame();
  put(f, 1, 1, "ab", 0x1E);
  std::string out;
  p.render(f, out);
  t.play(out);

  put(f, 5, 5, " ", 0x0C);  // only the foreground of a blank changes
  f.cells[6 * kColumns + 9] = 0x0300;  // byte 0 instead of a space
  out.clear();
  p.render(f, out);
  EXPECT_EQ(out, "");

  put(f, 3, 1, "  ", 0x4A);  // a new background shows
  out.clear();
  p.render(f, out);
  t.play(out);
  EXPECT_EQ(t.wrong_cells(f), 0);

  f.cursor_visible = true;  // under the cursor the foreground of a blank shows
  f.cursor_x = 5;
  f.cursor_y = 5;
  out.clear();
  p.render(f, out);
  t.play(out);
  EXPECT_EQ(t.wrong_cells(f), 0);
  EXPECT_NE(out.find("38;5;203"), std::string::npos) << "the light red of the blank at the cursor";
  EXPECT_TRUE(t.faults.empty());
}

TEST(TextPresenter, ScrollRegionStaysUntilReleased) {
  TextPresenter p(ColorMode::indexed256, true);
  Terminal t(80, 25);
  std::string out;
  p.render(article(0), out);
  t.play(out);
  for (int first = 1; first <= 3; ++first) {
    out.clear();
    p.render(article(first), out);
    t.play(out);
    EXPECT_EQ(t.wrong_cells(article(first)), 0);
    EXPECT_EQ(out.find("\x1b[4;20r") != std::string::npos, first == 1)
        << "the region is set once";
  }
  EXPECT_EQ(t.top, 4);
  out.clear();
  p.release(out);
  EXPECT_EQ(out, "\x1b[r");
  out.clear();
  p.release(out);
  EXPECT_EQ(out, "") << "already the whole screen";
}

TEST(TextPresenter, CentresInLargerTerminalAndScrollsThere) {
  TextPresenter p(ColorMode::indexed256);
  p.set_size(120, 40);
  EXPECT_EQ(p.offset_x(), 20);
  EXPECT_EQ(p.offset_y(), 7);
  Terminal t(120, 40);
  std::string out;
  p.render(article(0), out);
  out.clear();
  p.render(article(1), out);
  Terminal t2(120, 40);
  std::string all;
  TextPresenter p2(ColorMode::indexed256);
  p2.set_size(120, 40);
  p2.render(article(0), all);
  p2.render(article(1), all);
  t2.play(all);
  EXPECT_EQ(t2.wrong_cells(article(1), 20, 7), 0);
  EXPECT_EQ(t2.at(1, 1).bg, 16) << "black around the screen, whatever the terminal's background";
  EXPECT_EQ(t2.at(8, 20).bg, 16);
  EXPECT_TRUE(t2.faults.empty());
}

// Random screens played through a terminal with and without BCE and side margins, 80x25 and
// centred in a larger one: blocks of rows moving (a scrolling text window with a few changed
// cells, the whole width or between two columns), cells and blanks of new colours, blinking
// cells, the cursor here and there.
TEST(TextPresenter, RandomScreensShowRightWithAndWithoutBce) {
  struct Case {
    bool bce;
    int columns, rows;
    bool margins = false;
    bool seven_bit = false;  // outside UTF-8, xterm's line-drawing set
  };
  const auto xterm_lines = ascii_charset("``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~", "\x1b(0", "\x1b(B", "");
  for (const Case c : {Case{true, 80, 25}, Case{false, 80, 25}, Case{true, 100, 31},
                       Case{false, 81, 26}, Case{true, 80, 25, true}, Case{false, 100, 31, true},
                       Case{true, 80, 24}, Case{false, 80, 24, true}, Case{true, 80, 25, false, true},
                       Case{false, 80, 25, true, true}}) {
    std::mt19937 random(7);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    TextPresenter p(ColorMode::indexed256, c.bce, c.margins, c.seven_bit ? xterm_lines : nullptr);
    p.set_size(c.columns, c.rows);
    Terminal t(c.columns, c.rows, c.bce, c.margins);
    t.seven_bit = c.seven_bit;
    t.charset = xterm_lines;
    TextFrame f = article(0);
    for (int step = 0; step < 400; ++step) {
      const int op = pick(6);
      if (op <= 1) {  // a block of rows moves by 1-3 lines; new rows come in
        const int first = pick(20), last = first + 2 + pick(25 - first - 2), shift = (1 + pick(3)) * (pick(2) ? 1 : -1);
        const int x0 = pick(2) ? 0 : pick(40),
                  x1 = x0 == 0 ? kColumns : x0 + 2 + pick(kColumns - x0 - 2);
        TextFrame g = f;
        for (int y = first; y < last; ++y) {
          const int from = y + shift;
          for (int x = x0; x < x1; ++x)
            g.cells[y * kColumns + x] = from >= first && from < last ? f.cells[from * kColumns + x]
                                                                     : static_cast<uint16_t>(0x0100 * pick(256) | (pick(3) ? ' ' : 'a' + pick(26)));
        }
        f = g;
      } else if (op == 2) {  // cells of any byte and attribute
        for (int n = pick(30); n > 0; --n) f.cells[pick(kColumns * kRows)] = static_cast<uint16_t>(pick(65536));
      } else if (op == 3) {  // blanks: a new foreground only, or a new background
        for (int n = pick(30); n > 0; --n) {
          uint16_t& cell = f.cells[pick(kColumns * kRows)];
          const uint16_t blank = static_cast<uint16_t>(pick(3) == 0 ? 0 : pick(2) ? 255 : ' ');
          cell = static_cast<uint16_t>((pick(2) ? (cell & 0xF000) | 0x100 * pick(16) : 0x100 * pick(256)) | blank);
        }
      } else if (op == 4) {  // the line's tail blanked in one colour
        const int y = pick(kRows), x = pick(kColumns);
        const uint16_t blank = static_cast<uint16_t>(0x100 * pick(128) | ' ');
        for (int i = x; i < kColumns; ++i) f.cells[y * kColumns + i] = blank;
      } else if (pick(4) == 0) {  // someone else is to write: the whole screen scrolls again
        std::string out;
        p.release(out);
        t.play(out);
        ASSERT_EQ(t.top, 1);
        ASSERT_EQ(t.bottom, c.rows);
        ASSERT_FALSE(t.margins_on);
        t.saved_row = 0;  // and someone else may save a cursor
      } else {
        f.cursor_visible = pick(2);
        f.cursor_x = 1 + pick(kColumns);
        f.cursor_y = 1 + pick(kRows);
      }
      std::string out;
      p.render(f, out);
      t.play(out);
      ASSERT_EQ(t.wrong_cells(f, p.offset_x(), p.offset_y(), p.left_out()), 0)
          << "step " << step << ", BCE " << c.bce << ", " << c.columns << "x" << c.rows;
      ASSERT_TRUE(t.faults.empty()) << t.faults.front();
      if (f.cursor_visible && f.cursor_y != p.left_out()) {
        ASSERT_EQ(p.pc_row(t.row), f.cursor_y);
        ASSERT_EQ(t.column, f.cursor_x + p.offset_x());
      }
    }
    for (int r = 1; r <= c.rows; ++r)  // the margins are black, also where rows scrolled
      for (int x = 1; x <= c.columns; ++x)
        if (x <= p.offset_x() || x > p.offset_x() + kColumns || r <= p.offset_y() || r > p.offset_y() + kRows) {
          ASSERT_EQ(t.at(r, x).bg, 16) << "margin cell " << x << "," << r;
        }
  }
}

TEST(TextPresenter, SideMarginsScrollTheTextWindowWithoutItsFrame) {
  // The article screen stepped line by line where the terminal has side margins, and where it
  // has none: the same screens, the margins set once, and far fewer bytes per step.
  size_t total[2] = {};
  for (bool margins : {false, true}) {
    TextPresenter p(ColorMode::indexed256, true, margins);
    Terminal t(80, 25, true, margins);
    std::string out;
    p.render(article(0), out);
    t.play(out);
    std::string all;
    for (int first = 1; first <= 20; ++first) {
      out.clear();
      const TextFrame f = article(first);
      p.render(f, out);
      t.play(out);
      ASSERT_EQ(t.wrong_cells(f), 0) << "line " << first << ", margins " << margins;
      if (first > 1) total[margins] += out.size();
      all += out;
    }
    EXPECT_TRUE(t.faults.empty()) << t.faults.front();
    EXPECT_EQ(all.find("\x1b[?69h") != std::string::npos, margins);
    if (margins) {
      EXPECT_EQ(all.find("\x1b[?69h"), all.rfind("\x1b[?69h")) << "the mode is set once";
      EXPECT_NE(all.find("\x1b[2;77s"), std::string::npos)
          << "the text columns, inside the frame and the bar";
      EXPECT_EQ(t.left, 2);
    }
    out.clear();
    p.release(out);
    t.play(out);
    EXPECT_EQ(out, margins ? "\x1b[?69l\x1b[r" : "\x1b[r");
    EXPECT_FALSE(t.margins_on);
  }
  EXPECT_LT(total[1] + 19 * 20, total[0]) << "at least 20 bytes a step less with side margins";
}

TEST(TextPresenter, WithBceTheUncoveredRowAndBlankTailsCostLittle) {
  // The scroll leaves the uncovered row in the background its blanks want; a row whose text
  // got shorter ends with an erase to the end of the line.
  size_t step_bytes[2] = {};
  for (bool bce : {false, true}) {
    TextPresenter p(ColorMode::indexed256, bce);
    Terminal t(80, 25, bce);
    std::string out;
    TextFrame f = article(0);
    p.render(f, out);
    t.play(out);
    out.clear();
    f = article(1);
    put(f, 2, 20, "end." + std::string(72, ' '), 0x17);  // the new row: a short line
    p.render(f, out);
    t.play(out);
    EXPECT_EQ(t.wrong_cells(f), 0);
    step_bytes[bce] = out.size();
    put(f, 2, 10, "short" + std::string(74, ' '), 0x17);
    out.clear();
    p.render(f, out);
    t.play(out);
    EXPECT_EQ(t.wrong_cells(f), 0);
    EXPECT_EQ(out.find("\x1b[K") != std::string::npos, bce) << "bce " << bce;
    EXPECT_TRUE(t.faults.empty());
  }
  EXPECT_LT(step_bytes[1] + 40, step_bytes[0]) << "the uncovered row's blanks are not written";
}

TEST(TextPresenter, TooSmallShowsNoticeThenRepaintsWhenGrown) {
  TextPresenter p(ColorMode::indexed256);
  p.set_size(60, 20);
  std::string out;
  p.render(article(0), out);
  EXPECT_NE(out.find("80x24"), std::string::npos);
  EXPECT_NE(out.find("60x20"), std::string::npos);
  std::string again;
  p.render(article(3), again);
  EXPECT_EQ(again, "") << "the notice is shown once";
  p.set_size(80, 25);
  out.clear();
  p.render(article(3), out);
  Terminal t(80, 25);
  t.play(out);
  EXPECT_EQ(t.wrong_cells(article(3)), 0);
}

TEST(TextPresenter, CursorShownOnlyWhereTheProgramShowsIt) {
  TextPresenter p(ColorMode::indexed256);
  TextFrame f = blank_frame();
  std::string out;
  p.render(f, out);
  EXPECT_NE(out.find("\x1b[?25l"), std::string::npos);
  f.cursor_visible = true;
  f.cursor_x = 10;
  f.cursor_y = 5;
  out.clear();
  p.render(f, out);
  EXPECT_EQ(out, "\x1b[5;10H\x1b[?25h");
  f.cursor_visible = false;
  out.clear();
  p.render(f, out);
  EXPECT_EQ(out, "\x1b[?25l");
}

TEST(TextPresenter, SoftBlinkHidesBlinkingCharactersEveryOtherHalf) {
  TextFrame f = blank_frame();
  put(f, 1, 1, "E", 0x8C);  // blinking light red on black
  put(f, 2, 1, "x", 0x1F);
  TextFrame on = f, off = f;
  EXPECT_TRUE(apply_soft_blink(on, true));
  EXPECT_TRUE(apply_soft_blink(off, false));
  EXPECT_EQ(on.cells[0], 0x0C00 | 'E') << "shown, without asking the terminal to blink";
  EXPECT_EQ(off.cells[0], 0x0C00 | ' ') << "only the background";
  EXPECT_EQ(off.cells[1], 0x1F00 | 'x');
  TextFrame plain = blank_frame();
  EXPECT_FALSE(apply_soft_blink(plain, false));
  EXPECT_EQ(plain.cells[0], 0x0720);
}

TEST(TextPresenter, ColoursPerMode) {
  struct Case {
    ColorMode mode;
    uint8_t attribute;
    std::vector<std::string> expected;  // SGR parameters that must appear
  };
  const std::vector<Case> cases = {
      {ColorMode::indexed256, 0x1E, {"38;5;227", "48;5;19"}},
      {ColorMode::indexed256, 0x07, {"38;5;248", "48;5;16"}},
      {ColorMode::indexed256, 0x8C, {"38;5;203", ";5m"}},
      {ColorMode::truecolor, 0x1E, {"38;2;255;255;85", "48;2;0;0;170"}},
      {ColorMode::truecolor, 0x06, {"38;2;170;85;0"}},
      {ColorMode::ansi16, 0x1E, {"93", "44"}},
      {ColorMode::ansi16, 0x41, {"34", "41"}},
      {ColorMode::ansi8, 0x1E, {"1;33", "44"}},
      {ColorMode::ansi8, 0x03, {"22;36", "40"}},
  };
  for (const auto& c : cases) {
    TextPresenter p(c.mode);
    TextFrame f = blank_frame();
    f.cells.fill(static_cast<uint16_t>(c.attribute << 8 | 'A'));
    std::string out;
    p.render(f, out);
    for (const auto& e : c.expected)
      EXPECT_NE(out.find(e), std::string::npos) << "attribute " << int(c.attribute) << " wants " << e;
  }
}

// Which row a 24-row terminal leaves out: a blank one first, else a rule alone, the choice kept
// while it still serves; never a row with text.
TEST(SpareRow, BlankRowThenRuleNeverText) {
  TextFrame menu = blank_frame();  // the main screen: row 1 blank, a rule of blocks below it
  put(menu, 2, 2, std::string(78, '\xdc'), 0x09);
  put(menu, 5, 3, "Notes", 0x09);
  for (int y = 4; y <= 25; ++y) put(menu, 3, y, "text", 0x07);
  EXPECT_EQ(spare_row(menu.cells, -1), 0);

  TextFrame frame = menu;  // the article frame: text on row 1, a rule on row 2
  put(frame, 2, 1, "\xb0\xb1\xb2 ZIB", 0x1F);
  EXPECT_EQ(spare_row(frame.cells, 0), 1);
  put(frame, 2, 4, std::string(78, '\xdf'), 0x09);
  EXPECT_EQ(spare_row(frame.cells, 3), 3) << "another rule, chosen before, stays";

  TextFrame bars = frame;  // blanks of two colours are a row of coloured bars: a rule at best
  put(bars, 1, 2, std::string(40, ' '), 0x10);
  put(bars, 41, 2, std::string(40, ' '), 0x40);
  EXPECT_EQ(spare_row(bars.cells, -1), 3);

  TextFrame window = frame;  // a text window's empty line: frame, blanks and a scroll bar cell
  put(window, 1, 2, "\xba" + std::string(77, ' ') + "\xb0\xba", 0x1F);
  put(window, 1, 4, "\xba" + std::string(77, ' ') + "\xb0\xba", 0x1F);
  EXPECT_EQ(spare_row(window.cells, -1), 0) << "no row qualifies: row 1";
  EXPECT_EQ(spare_row(window.cells, 7), 7) << "no row qualifies: the previous one";

  TextFrame later = menu;
  put(later, 1, 1, "x", 0x07);
  put(later, 1, 12, std::string(80, ' '), 0x07);
  EXPECT_EQ(spare_row(later.cells, 0), 11) << "row 1 filled: the next blank row";
}

// 80x24: the screen shows without its spare row, the notice is only for smaller terminals, and
// terminal rows map back to PC rows around the gap.
TEST(TextPresenter, TwentyFourRowsLeaveOutTheSpareRow) {
  TextPresenter p(ColorMode::indexed256, true);
  p.set_size(80, 24);
  EXPECT_FALSE(p.too_small());
  TextFrame f = article(0);  // text on rows 4-20, blank from row 21 on
  put(f, 1, 1, "title", 0x1F);
  put(f, 1, 2, std::string(80, '\xc4'), 0x1F);
  put(f, 1, 3, "author", 0x1F);
  Terminal t(80, 24);
  std::string out;
  p.render(f, out);
  t.play(out);
  EXPECT_EQ(p.left_out(), 21) << "the first blank row goes, before the rule";
  EXPECT_EQ(t.wrong_cells(f, 0, 0, 21), 0);
  EXPECT_EQ(p.pc_row(20), 20);
  EXPECT_EQ(p.pc_row(21), 22);
  EXPECT_EQ(p.pc_row(24), 25);
  for (int y = 21; y <= 25; ++y) put(f, 1, y, "more", 0x07);  // now only the rule can go
  out.clear();
  p.render(f, out);
  t.play(out);
  EXPECT_EQ(p.left_out(), 2);
  EXPECT_EQ(t.wrong_cells(f, 0, 0, 2), 0);
  EXPECT_EQ(p.pc_row(2), 3);
  EXPECT_TRUE(t.faults.empty());
  p.set_size(80, 23);
  EXPECT_TRUE(p.too_small());
}

// A new screen (most rows changed) erases each changed row and the rows beside it before
// writing them, so that no glyph that drew beyond its cell leaves a trace; a few changed rows
// are written cell by cell as ever.
TEST(TextPresenter, MostRowsChangedAreErasedFirst) {
  const auto erases = [](const std::string& out) {
    int n = 0;
    for (size_t p = out.find("\x1b[2K"); p != std::string::npos; p = out.find("\x1b[2K", p + 1)) ++n;
    return n;
  };
  for (const bool margins : {false, true}) {
    TextPresenter p(ColorMode::indexed256, true, margins);
    Terminal t(80, 25, true, margins);
    std::string out;
    p.render(article(0), out);
    t.play(out);
    TextFrame f = article(0);
    for (int y = 4; y <= 20; ++y) put(f, 2, y, prose(100 + y), 0x1E);  // every text row new
    out.clear();
    p.render(f, out);
    t.play(out);
    EXPECT_EQ(erases(out), 19) << "rows 3 to 21: the 17 changed and one on each side";
    EXPECT_EQ(t.wrong_cells(f), 0);
    TextFrame g = f;
    for (int y = 4; y <= 6; ++y) put(g, 2, y, prose(200 + y), 0x1E);
    out.clear();
    p.render(g, out);
    t.play(out);
    EXPECT_EQ(erases(out), 0) << "three rows changed";
    EXPECT_EQ(t.wrong_cells(g), 0);
    EXPECT_TRUE(t.faults.empty()) << t.faults.front();
  }
}

// Outside UTF-8 (xterm's terminfo: acsc, smacs ESC ( 0, rmacs ESC ( B): every byte 7-bit, lines
// through the line-drawing set, the full block as a reversed space, ASCII stand-ins for the
// rest (xterm's set has no arrows), the set left before anyone else writes.
TEST(TextPresenter, SevenBitOutputOutsideUtf8) {
  const auto charset = ascii_charset("``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~", "\x1b(0", "\x1b(B", "");
  TextFrame f = blank_frame();
  for (int i = 0; i < 2000; ++i) f.cells[i] = static_cast<uint16_t>(0x1700 | (i & 0xFF));
  for (const bool margins : {false, true}) {
    TextPresenter p(ColorMode::indexed256, true, margins, charset);
    Terminal t(80, 25, true, margins);
    t.seven_bit = true;
    t.charset = charset;
    std::string out;
    p.render(f, out);
    TextFrame g = f;  // a second frame, partly changed, over the first
    for (int i = 0; i < 2000; i += 7) g.cells[i] = static_cast<uint16_t>(0x1F00 | ((i * 13) & 0xFF));
    p.render(g, out);
    p.release(out);
    t.play(out);
    EXPECT_TRUE(t.faults.empty()) << t.faults.front();
    EXPECT_FALSE(t.line_set) << "the ASCII set again after release";
    EXPECT_EQ(t.wrong_cells(g), 0);
    struct Shown {
      uint8_t byte;
      char32_t ch;
      bool line;
    };
    for (const Shown e : {Shown{0xCD, U'q', true}, Shown{0xC9, U'l', true}, Shown{0xBA, U'x', true},
                          Shown{0xB1, U'a', true}, Shown{0xDC, U's', true}, Shown{0xF8, U'f', true},
                          Shown{0x82, U'e', false}, Shown{0x1E, U'^', false},
                          Shown{0x10, U'>', false}, Shown{0xB0, U':', false}, Shown{'q', U'q', false}}) {
      for (int i = e.byte; i < 2000; i += 256) {
        if (i % 7 == 0) continue;  // changed in the second frame
        const auto& c = t.at(i / 80 + 1, i % 80 + 1);
        EXPECT_TRUE(c.ch == e.ch && c.line == e.line)
            << "byte " << int(e.byte) << " shows " << char(c.ch) << (c.line ? " in the line set" : "") << (margins ? ", margins" : "");
      }
    }
  }
  const auto bare = ascii_charset("", "", "", "");  // no line-drawing set at all
  EXPECT_EQ(bare->text[0xCD], "-");
  EXPECT_EQ(bare->text[0xC9], "+");
  EXPECT_EQ(bare->text[0xBA], "|");
  EXPECT_FALSE(bare->line_set[0xCD]);
}

TEST(Charset, Utf8LocaleFromTheFirstVariableSet) {
  struct Case {
    const char *lc_all, *lc_ctype, *lang;
    bool utf8;
  };
  for (const Case c : {Case{nullptr, nullptr, "C.UTF-8", true}, Case{nullptr, nullptr, "en_GB.utf8", true},
                       Case{"C", nullptr, "en_GB.UTF-8", false}, Case{"", "de_DE.ISO-8859-1", "C.UTF-8", false},
                       Case{"", "", "", false}, Case{nullptr, nullptr, nullptr, false}, Case{nullptr, "POSIX", "C.UTF-8", false}})
    EXPECT_EQ(utf8_locale(c.lc_all, c.lc_ctype, c.lang), c.utf8)
        << (c.lc_all ? c.lc_all : "-") << " " << (c.lc_ctype ? c.lc_ctype : "-") << " " << (c.lang ? c.lang : "-");
}

}  // namespace
}  // namespace zib::terminal
