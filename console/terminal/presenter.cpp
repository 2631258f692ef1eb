// presenter.cpp - the PC's text screen on a real terminal, sending only what changed.
#include "presenter.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "cp437.h"

namespace zib::terminal {
namespace {

// VGA colour n through xterm-256 indices 16-255 (0-15 are redefined by many user themes).
constexpr std::array<int, 16> kXtermIndex = {16,  19,  34,  37,  124, 127, 130, 248,
                                             240, 63,  83,  87,  203, 207, 227, 231};
constexpr std::array<uint32_t, 16> kVgaRgb = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
// VGA colour order (blue is 1) to ANSI order (red is 1).
constexpr std::array<int, 8> kAnsi = {0, 4, 2, 6, 1, 5, 3, 7};

// The UTF-8 form of every buffer byte, made once.
const std::array<std::string, 256>& glyphs() {
  static const std::array<std::string, 256> table = [] {
    std::array<std::string, 256> t;
    for (int b = 0; b < 256; ++b) append_utf8(t[b], cp437_to_unicode(static_cast<uint8_t>(b)));
    return t;
  }();
  return table;
}

void append_number(std::string& out, int n) { out += std::to_string(n); }

// The SGR parameters that set foreground fg (0-15).
void foreground(ColorMode mode, int fg, std::string& out) {
  switch (mode) {
    case ColorMode::truecolor: {
      const uint32_t rgb = kVgaRgb[fg];
      out += "38;2;";
      append_number(out, rgb >> 16);
      out += ';';
      append_number(out, (rgb >> 8) & 0xFF);
      out += ';';
      append_number(out, rgb & 0xFF);
      break;
    }
    case ColorMode::indexed256:
      out += "38;5;";
      append_number(out, kXtermIndex[fg]);
      break;
    case ColorMode::ansi16:
      append_number(out, (fg < 8 ? 30 : 90) + kAnsi[fg & 7]);
      break;
    case ColorMode::ansi8:
      out += (fg & 8) ? "1;" : "22;";
      append_number(out, 30 + kAnsi[fg & 7]);
      break;
  }
}

void background(ColorMode mode, int bg, std::string& out) {
  switch (mode) {
    case ColorMode::truecolor: {
      const uint32_t rgb = kVgaRgb[bg];
      out += "48;2;";
      append_number(out, rgb >> 16);
      out += ';';
      append_number(out, (rgb >> 8) & 0xFF);
      out += ';';
      append_number(out, rgb & 0xFF);
      break;
    }
    case ColorMode::indexed256:
      out += "48;5;";
      append_number(out, kXtermIndex[bg]);
      break;
    case ColorMode::ansi16:
    case ColorMode::ansi8:
      append_number(out, 40 + kAnsi[bg & 7]);
      break;
  }
}

}  // namespace

int vga_xterm_index(int vga) { return kXtermIndex[vga & 15]; }
uint32_t vga_rgb(int vga) { return kVgaRgb[vga & 15]; }

bool apply_soft_blink(TextFrame& frame, bool visible) {
  bool any = false;
  for (uint16_t& cell : frame.cells) {
    if (!(cell & 0x8000)) continue;
    any = true;
    cell = static_cast<uint16_t>(visible ? cell & 0x7FFF : (cell & 0x7F00) | ' ');
  }
  return any;
}

void TextPresenter::set_size(int columns, int rows) {
  if (columns == columns_ && rows == rows_) return;
  columns_ = columns;
  rows_ = rows;
  offset_x_ = columns_ > kColumns ? (columns_ - kColumns) / 2 : 0;
  offset_y_ = rows_ > kRows ? (rows_ - kRows) / 2 : 0;
  invalidate();
}

void TextPresenter::invalidate() {
  full_ = true;
  notice_shown_ = false;
  shown_.fill(kUnknown);
  attribute_ = -1;
  cursor_row_ = cursor_column_ = 0;
  cursor_shown_ = -1;
}

void TextPresenter::move_to(int row, int column, std::string& out) {
  if (row == cursor_row_ && column == cursor_column_) return;
  if (row == cursor_row_ && column > cursor_column_ && cursor_column_ > 0) {
    out += "\x1b[";  // CUF
    if (column - cursor_column_ > 1) append_number(out, column - cursor_column_);
    out += 'C';
  } else if (row == cursor_row_ + 1 && column == 1 && cursor_row_ > 0) {
    out += "\r\n";
  } else {
    out += "\x1b[";  // CUP
    append_number(out, row);
    if (column > 1) {
      out += ';';
      append_number(out, column);
    }
    out += 'H';
  }
  cursor_row_ = row;
  cursor_column_ = column;
}

void TextPresenter::set_attribute(uint8_t attribute, std::string& out) {
  if (attribute == attribute_) return;
  const int fg = attribute & 15, bg = (attribute >> 4) & 7;
  const bool blink = attribute & 0x80;
  out += "\x1b[";
  if (attribute_ < 0) {
    out += "0;";
    foreground(colors_, fg, out);
    out += ';';
    background(colors_, bg, out);
    if (blink) out += ";5";
  } else {
    const int old_fg = attribute_ & 15, old_bg = (attribute_ >> 4) & 7;
    const bool old_blink = attribute_ & 0x80;
    bool first = true;
    auto separate = [&] {
      if (!first) out += ';';
      first = false;
    };
    if (fg != old_fg) {
      separate();
      foreground(colors_, fg, out);
    }
    if (bg != old_bg) {
      separate();
      background(colors_, bg, out);
    }
    if (blink != old_blink) {
      separate();
      out += blink ? "5" : "25";
    }
  }
  out += 'm';
  attribute_ = attribute;
}

void TextPresenter::hide_cursor(std::string& out) {
  if (cursor_shown_ != 0) out += "\x1b[?25l";
  cursor_shown_ = 0;
}

int TextPresenter::row_distance(const TextFrame& frame, int new_row, int old_row) const {
  int differ = 0;
  for (int x = 0; x < kColumns; ++x)
    if (frame.cells[new_row * kColumns + x] != shown_[old_row * kColumns + x]) ++differ;
  return differ;
}

// Finds the block of rows that moved by whole lines and saves the most cells, and moves it on
// the terminal with a scroll region (LF at its bottom margin, RI at its top). Rows that moved
// with a few cells changed (a scroll bar's thumb) still count as moved; the cell pass fixes
// them. Returns false when no move pays for the rows it uncovers.
bool TextPresenter::scroll_block(const TextFrame& frame, std::string& out) {
  constexpr int kNearlySame = 4;  // changed cells a moved row may have
  std::array<int, kRows> in_place{};
  for (int r = 0; r < kRows; ++r) in_place[r] = row_distance(frame, r, r);
  int best_gain = 0, best_shift = 0, best_first = 0, best_last = 0;
  for (int shift = -8; shift <= 8; ++shift) {
    if (shift == 0) continue;
    const int magnitude = shift < 0 ? -shift : shift;
    // new row r shows what old row r + shift showed
    int first = -1, gain = 0;
    for (int r = 0; r <= kRows; ++r) {
      const int old = r + shift;
      const int moved = r < kRows && old >= 0 && old < kRows ? row_distance(frame, r, old) : kColumns;
      if (moved <= kNearlySame) {
        if (first < 0) {
          first = r;
          gain = 0;
        }
        gain += in_place[r] - moved;
      } else if (first >= 0) {
        if (gain > magnitude * kColumns && gain > best_gain) {
          best_gain = gain;
          best_shift = shift;
          best_first = first;
          best_last = r - 1;
        }
        first = -1;
      }
    }
  }
  if (best_gain == 0) return false;

  // The region covers the rows the block moves through; the rows it uncovers are repainted.
  const int magnitude = best_shift < 0 ? -best_shift : best_shift;
  const int top = best_shift > 0 ? best_first : best_first - magnitude;
  const int bottom = best_shift > 0 ? best_last + magnitude : best_last;
  out += "\x1b[0m";  // default background for the uncovered rows (BCE)
  attribute_ = -1;
  out += "\x1b[";  // DECSTBM
  append_number(out, top + 1 + offset_y_);
  out += ';';
  append_number(out, bottom + 1 + offset_y_);
  out += 'r';
  cursor_row_ = cursor_column_ = 0;  // DECSTBM homes the cursor
  if (best_shift > 0) {
    move_to(bottom + 1 + offset_y_, 1, out);
    out.append(magnitude, '\n');  // IND at the bottom margin scrolls the region up
    for (int r = best_first; r <= best_last; ++r)
      std::memcpy(&shown_[r * kColumns], &shown_[(r + best_shift) * kColumns], kColumns * sizeof(uint32_t));
    for (int r = best_last + 1; r <= bottom; ++r)
      std::fill_n(&shown_[r * kColumns], kColumns, kUnknown);
  } else {
    move_to(top + 1 + offset_y_, 1, out);
    for (int i = 0; i < magnitude; ++i) out += "\x1bM";  // RI at the top margin scrolls down
    for (int r = best_last; r >= best_first; --r)
      std::memcpy(&shown_[r * kColumns], &shown_[(r + best_shift) * kColumns], kColumns * sizeof(uint32_t));
    for (int r = top; r < best_first; ++r) std::fill_n(&shown_[r * kColumns], kColumns, kUnknown);
  }
  out += "\x1b[r";  // whole screen again; homes the cursor
  cursor_row_ = cursor_column_ = 0;
  return true;
}

void TextPresenter::render(const TextFrame& frame, std::string& out) {
  if (too_small()) {
    if (notice_shown_) return;
    out += "\x1b[0m\x1b[2J\x1b[H";
    hide_cursor(out);
    std::string notice = "Please make this terminal at least 80x25 (it is " + std::to_string(columns_) +
                         "x" + std::to_string(rows_) + ").";
    if (static_cast<int>(notice.size()) > columns_) notice.resize(columns_ > 0 ? columns_ : 0);
    out += notice;
    invalidate();
    notice_shown_ = true;
    cursor_shown_ = 0;
    return;
  }
  if (full_) {
    out += "\x1b[0m\x1b[2J";
    attribute_ = -1;
    full_ = false;
  } else {
    for (int i = 0; i < 2 && scroll_block(frame, out); ++i) {
    }
  }

  const auto& glyph = glyphs();
  for (int y = 0; y < kRows; ++y) {
    const int row = y + 1 + offset_y_;
    for (int x = 0; x < kColumns; ++x) {
      const uint16_t cell = frame.cells[y * kColumns + x];
      if (shown_[y * kColumns + x] == cell) continue;
      const int column = x + 1 + offset_x_;
      // A short run of unchanged cells in the current attribute is cheaper rewritten than
      // skipped with a cursor move.
      if (cursor_row_ == row && cursor_column_ > 0 && column > cursor_column_ &&
          column - cursor_column_ <= 3) {
        size_t bytes = 0;
        bool same = true;
        for (int c = cursor_column_; c < column; ++c) {
          const uint16_t gap = frame.cells[y * kColumns + (c - 1 - offset_x_)];
          same = same && (gap >> 8) == attribute_;
          bytes += glyph[gap & 0xFF].size();
        }
        if (same && bytes <= 4) {
          for (int c = cursor_column_; c < column; ++c)
            out += glyph[frame.cells[y * kColumns + (c - 1 - offset_x_)] & 0xFF];
          cursor_column_ = column;
        }
      }
      move_to(row, column, out);
      set_attribute(static_cast<uint8_t>(cell >> 8), out);
      out += glyph[cell & 0xFF];
      shown_[y * kColumns + x] = cell;
      // After the last column the cursor waits for a wrap; its position is not to be trusted.
      cursor_column_ = column < columns_ ? column + 1 : 0;
      if (cursor_column_ == 0) cursor_row_ = 0;
    }
  }

  if (frame.cursor_visible && frame.cursor_x >= 1 && frame.cursor_x <= kColumns &&
      frame.cursor_y >= 1 && frame.cursor_y <= kRows) {
    move_to(frame.cursor_y + offset_y_, frame.cursor_x + offset_x_, out);
    if (cursor_shown_ != 1) out += "\x1b[?25h";
    cursor_shown_ = 1;
  } else {
    hide_cursor(out);
  }
}

}  // namespace zib::terminal
