// presenter.cpp - the PC's text screen on a real terminal, sending only what changed.
#include "presenter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <tuple>

#include "cp437.h"
#include "presenter_cells.h"
#include "spare_row.h"

namespace zib::terminal {

using namespace cells;

namespace {

// VGA colour n through xterm-256 indices 16-255 (0-15 are redefined by many user themes).
constexpr std::array<int, 16> kXtermIndex = {16,  19,  34,  37,  124, 127, 130, 248,
                                             240, 63,  83,  87,  203, 207, 227, 231};
constexpr std::array<uint32_t, 16> kVgaRgb = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
// VGA colour order (blue is 1) to ANSI order (red is 1).
constexpr std::array<int, 8> kAnsi = {0, 4, 2, 6, 1, 5, 3, 7};

// DECSC and DECRC (ESC 7, ESC 8): the cursor's position and pen saved, and restored.
constexpr const char* kSaveCursor = "\0337";
constexpr const char* kRestoreCursor = "\0338";

// CSI n final, n left out when it is 1.
void csi(std::string& out, int n, char final) {
  out += "\x1b[";
  if (n > 1) append_number(out, n);
  out += final;
}

// The SGR parameters of a 256-colour or RGB colour: "38" selects the foreground, "48" the
// background. False in the 8 and 16 colour modes, which have codes of their own.
bool extended_color(ColorMode mode, const char* select, int color, std::string& out) {
  if (mode == ColorMode::truecolor) {
    const uint32_t rgb = kVgaRgb[color];
    out += select;
    out += ";2;";
    append_number(out, rgb >> 16);
    out += ';';
    append_number(out, (rgb >> 8) & 0xFF);
    out += ';';
    append_number(out, rgb & 0xFF);
    return true;
  }
  if (mode == ColorMode::indexed256) {
    out += select;
    out += ";5;";
    append_number(out, kXtermIndex[color]);
    return true;
  }
  return false;
}

// The SGR parameters that set foreground fg (0-15).
void foreground(ColorMode mode, int fg, std::string& out) {
  if (extended_color(mode, "38", fg, out)) return;
  if (mode == ColorMode::ansi16) {
    append_number(out, (fg < 8 ? 30 : 90) + kAnsi[fg & 7]);
  } else {
    out += (fg & 8) ? "1;" : "22;";
    append_number(out, 30 + kAnsi[fg & 7]);
  }
}

void background(ColorMode mode, int bg, std::string& out) {
  if (extended_color(mode, "48", bg, out)) return;
  append_number(out, (mode == ColorMode::ansi16 && bg >= 8 ? 100 : 40) + kAnsi[bg & 7]);
}

constexpr uint8_t kFullBlock = 0xDB;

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
  drop_ = -1;
  invalidate();
}

int TextPresenter::pc_row(int row) const {
  int y = row - offset_y_;
  if (drop_ >= 0 && y > drop_) ++y;
  return std::clamp(y, 1, kRows);
}

void TextPresenter::invalidate() {
  full_ = true;
  notice_shown_ = false;
  shown_.fill(kUnknown);
  attribute_ = -1;
  cursor_row_ = cursor_column_ = 0;
  cursor_shown_ = -1;
  region_top_ = region_bottom_ = 0;  // someone else may have set one
  margin_mode_ = side_margins_ ? -1 : 0;
  margin_left_ = margin_right_ = 0;
  saved_row_ = 0;  // and saved a cursor of their own
  saved_idle_ = 0;
  saved_used_ = false;
  line_set_ = -1;  // and may have left the line-drawing set selected
}

// The shortest way from (from_row, from_column) there: CUP, or relative moves (LF, RI, CUD,
// CUU, then CR, BS, CUF, CUB). Relative vertical moves never cross a margin of the scroll
// region, where they would stop or scroll. With side margins set, CR goes to the left margin
// from inside them (terminals differ outside them), and CUF, CUB and BS never cross a margin.
std::string TextPresenter::plan_move(int from_row, int from_column, int row, int column) const {
  std::string cup = "\x1b[";
  append_number(cup, row);
  if (column > 1) {
    cup += ';';
    append_number(cup, column);
  }
  cup += 'H';
  if (from_row <= 0 || region_top_ <= 0) return cup;
  const bool narrow = narrowed();
  const int left = narrow ? margin_left_ : 1, right = narrow ? margin_right_ : columns_;
  std::string rel;
  if (from_column <= 0) {
    if (narrow) return cup;
    rel += '\r';
    from_column = 1;
  }
  const int from = from_row;
  if (row > from) {
    if (row - from == 1 && from != region_bottom_ && from < rows_) rel += '\n';
    else if (from > region_bottom_ || row <= region_bottom_) csi(rel, row - from, 'B');
    else return cup;
  } else if (row < from) {
    if (from - row == 1 && from != region_top_) rel += "\x1bM";
    else if (from < region_top_ || row >= region_top_) csi(rel, from - row, 'A');
    else return cup;
  }
  if (column != from_column) {
    std::string along, back;
    if (column > from_column) {
      if (!(from_column <= right && column > right)) csi(along, column - from_column, 'C');
    } else if (!(from_column >= left && column < left)) {
      if (from_column - column == 1)
        along = "\b";
      else
        csi(along, from_column - column, 'D');
    }
    if (from_column >= left && from_column <= right && column >= left && column <= right) {
      back = "\r";
      if (column > left) csi(back, column - left, 'C');
    }
    if (along.empty() && back.empty()) return cup;
    rel += back.empty() || (!along.empty() && along.size() <= back.size()) ? along : back;
  }
  return rel.size() < cup.size() ? rel : cup;
}

void TextPresenter::move_to(int row, int column, std::string& out) {
  if (row == cursor_row_ && column == cursor_column_) return;
  out += plan_move(cursor_row_, cursor_column_, row, column);
  cursor_row_ = row;
  cursor_column_ = column;
}

void TextPresenter::reach(int row, int column, uint8_t attribute, std::string& out) {
  if (!side_margins_) {
    move_to(row, column, out);
    set_attribute(attribute, out);
    return;
  }
  std::string direct;
  if (row != cursor_row_ || column != cursor_column_)
    direct = plan_move(cursor_row_, cursor_column_, row, column);
  if (attribute != attribute_) sgr(colors_, attribute_, attribute, direct);
  if (direct.empty()) return;
  std::string restored;
  if (saved_row_ > 0) {
    restored = kRestoreCursor;  // the character set as it was saved, too
    if (row != saved_row_ || column != saved_column_)
      restored += plan_move(saved_row_, saved_column_, row, column);
    if (attribute != saved_attribute_) sgr(colors_, saved_attribute_, attribute, restored);
  }
  const bool restore = saved_row_ > 0 && restored.size() < direct.size();
  out += restore ? restored : direct;
  if (restore) line_set_ = saved_line_set_;
  cursor_row_ = row;
  cursor_column_ = column;
  attribute_ = attribute;
  saved_used_ = saved_used_ || restore;
  // A way this long is likely to be taken again in the next frames (a counter, a status field):
  // keep it with DECSC, unless the cursor saved before is still in use.
  constexpr size_t kWorthSaving = 12;
  if (!restore && direct.size() >= kWorthSaving && !saved_used_ &&
      (saved_row_ == 0 || saved_idle_ >= 2)) {
    out += kSaveCursor;
    saved_line_set_ = line_set_;
    saved_row_ = row;
    saved_column_ = column;
    saved_attribute_ = attribute;
    saved_idle_ = 0;
    saved_used_ = true;
  }
}

void TextPresenter::set_attribute(uint8_t attribute, std::string& out) {
  if (attribute == attribute_) return;
  sgr(colors_, attribute_, attribute, out);
  attribute_ = attribute;
}

// The SGR that changes the pen from attribute from (a VGA attribute, -1 unknown, kDefault after
// a reset) to attribute.
void TextPresenter::sgr(ColorMode colors, int from, uint8_t attribute, std::string& out) {
  const int fg = attribute & 15, bg = (attribute >> 4) & 7;
  const bool blink = attribute & 0x80;
  out += "\x1b[";
  if (from < 0) {
    if (from != kDefault) out += "0;";  // after a reset only colours are needed
    foreground(colors, fg, out);
    out += ';';
    background(colors, bg, out);
    if (blink) out += ";5";
  } else {
    const int old_fg = from & 15, old_bg = (from >> 4) & 7;
    const bool old_blink = from & 0x80;
    bool first = true;
    auto separate = [&] {
      if (!first) out += ';';
      first = false;
    };
    if (fg != old_fg) {
      separate();
      foreground(colors, fg, out);
    }
    if (bg != old_bg) {
      separate();
      background(colors, bg, out);
    }
    if (blink != old_blink) {
      separate();
      out += blink ? "5" : "25";
    }
  }
  out += 'm';
}

void TextPresenter::hide_cursor(std::string& out) {
  if (cursor_shown_ != 0) out += "\x1b[?25l";
  cursor_shown_ = 0;
}

// When most of the screen changes (a new record shown, a page of text), every row that changed
// and the rows beside it are erased before they are written: a glyph that drew beyond its cell
// (a TrueType font's antialiased edge, a line drawing character's overhang) leaves no trace in
// a neighbour, which writing only the changed cells would keep.
void TextPresenter::erase_changed_rows(const TextFrame& frame, std::string& out) {
  std::array<bool, kRows> changed{};
  int count = 0, visible = 0;
  for (int y = 0; y < kRows; ++y) {
    if (y == drop_) continue;
    ++visible;
    for (int x = 0; x < kColumns && !changed[y]; ++x)
      changed[y] = !looks_same(shown_[y * kColumns + x], frame.cells[y * kColumns + x], false);
    count += changed[y];
  }
  if (count * 2 <= visible) return;
  if (margin_mode_ != 0) {  // erase the whole width, whatever side margins a scroll left set
    out += "\x1b[?69l";
    margin_mode_ = 0;
    cursor_row_ = cursor_column_ = 0;
  }
  // Erased in black, the background of most blanks: those need not be written again (BCE).
  set_attribute(static_cast<uint8_t>(attribute_ >= 0 ? attribute_ & 0x0F : 7), out);
  const uint32_t erased = bce_ ? (' ' | kAnyForeground) : kUnknown;
  for (int y = 0; y < kRows; ++y) {
    if (y == drop_ || !(changed[y] || (y > 0 && changed[y - 1]) || (y + 1 < kRows && changed[y + 1]))) continue;
    move_to(term_row(y), 1 + offset_x_, out);
    out += columns_ == kColumns ? "\x1b[2K" : "\x1b[80X";  // EL 2, or ECH of the screen's width
    std::fill_n(&shown_[y * kColumns], kColumns, erased);
  }
}

void TextPresenter::paint_margins(int first_row, int last_row, std::string& out) {
  if (columns_ <= kColumns && rows_ <= kRows) return;
  set_attribute(0x00, out);
  const int shown_rows = drop_ >= 0 ? kRows - 1 : kRows;
  const auto blanks = [&](int row, int from, int count) {
    if (count <= 0) return;
    out += "\x1b[";
    append_number(out, row);
    out += ';';
    append_number(out, from);
    out += 'H';
    out.append(static_cast<size_t>(count), ' ');
  };
  for (int row = std::max(first_row, 1); row <= std::min(last_row, rows_); ++row) {
    if (row <= offset_y_ || row > offset_y_ + shown_rows) {
      blanks(row, 1, columns_);
    } else {
      blanks(row, 1, offset_x_);
      blanks(row, offset_x_ + kColumns + 1, columns_ - offset_x_ - kColumns);
    }
  }
  cursor_row_ = cursor_column_ = 0;  // after the last column a wrap may be pending
}

// Writes buffer byte b at the cursor, selecting the line-drawing set or leaving it first.
// Outside UTF-8 a full block is a space in the foreground colour as background, set and reset
// around it (not SGR 7, reverse video: xterm mixes up the colours after reverse video once a
// cursor was restored with DECRC).
void TextPresenter::put_glyph(uint8_t b, std::string& out) {
  const Charset& c = *charset_;
  if (b == kFullBlock && !c.utf8 && attribute_ >= 0) {
    out += "\x1b[";
    background(colors_, attribute_ & 15, out);
    out += "m \x1b[";
    background(colors_, (attribute_ >> 4) & 7, out);
    out += 'm';
    return;
  }
  if (!c.utf8) {
    const int line = c.line_set[b] ? 1 : 0;
    if (line != line_set_) {
      out += line ? c.enter : c.leave;
      line_set_ = line;
    }
  }
  out += c.text[b];
}

void TextPresenter::release(std::string& out) {
  saved_row_ = 0;  // whoever writes next may save a cursor of their own
  if (line_set_ != 0 && !charset_->utf8) {
    out += charset_->leave;
    line_set_ = 0;
  }
  if (margin_mode_ != 0) {
    out += "\x1b[?69l";  // side margins off, and back to the whole width
    margin_mode_ = 0;
    cursor_row_ = cursor_column_ = 0;
  }
  if (region_top_ == 1 && region_bottom_ == rows_) return;
  out += "\x1b[r";  // whole screen; homes the cursor
  cursor_row_ = cursor_column_ = 0;
  region_top_ = 1;
  region_bottom_ = rows_;
}

// Writes the cells that differ, row by row; with only >= 0 just those of that attribute.
void TextPresenter::write_pass(const TextFrame& frame, int exact, int only, std::string& out) {
  // For a blank that needs a new background: the foreground of the next cell to write that shows
  // its foreground (within two rows), so one SGR serves both; -1 when there is none.
  const auto next_fg = [&](int from) {
    for (int i = from; i < kColumns * kRows && i < from + 2 * kColumns; ++i)
      if (!(blank_char(frame.cells[i]) && i != exact) && !looks_same(shown_[i], frame.cells[i], i == exact))
        return frame.cells[i] >> 8 & 0x0F;
    return -1;
  };
  const auto& glyph = charset_->text;
  // Rows go from the cursor's own on (a scroll has just left it on the row to write), round to
  // the top.
  int first_row = 0;
  if (cursor_row_ > offset_y_ && cursor_row_ <= offset_y_ + kRows)
    first_row = pc_row(cursor_row_) - 1;
  // Writing in the column of the right margin, from inside the margins, leaves a pending wrap.
  const int wrap_column = narrowed() ? margin_right_ : columns_;
  for (int k = 0; k < kRows; ++k) {
    const int y = (first_row + k) % kRows;
    if (y == drop_) continue;
    const int row = term_row(y);
    for (int x = 0; x < kColumns; ++x) {
      const uint16_t cell = frame.cells[y * kColumns + x];
      const bool strict = y * kColumns + x == exact;
      if (looks_same(shown_[y * kColumns + x], cell, strict)) continue;
      const int column = x + 1 + offset_x_;
      // One attribute per pass: its cells, and blanks that fit it where the cursor already is.
      if (only >= 0 && (cell >> 8) != only &&
          !(fits(cell, only, strict) && only == attribute_ && cursor_row_ == row && cursor_column_ > 0 &&
            column >= cursor_column_ && column - cursor_column_ <= 3))
        continue;
      // Blanks of one look to the end of the row, several to write: erase to the end of line in
      // their background (BCE; the row ends where the terminal does).
      if (only < 0 && bce_ && columns_ == kColumns && blank_char(cell) && !strict && !(cell & 0x8000)) {
        int last_needed = x;
        bool all = true;
        for (int c = x; c < kColumns && all; ++c) {
          const int i = y * kColumns + c;
          all = blank_char(frame.cells[i]) && face(frame.cells[i]) == face(cell) && i != exact;
          if (!looks_same(shown_[i], frame.cells[i], false)) last_needed = c;
        }
        if (all && last_needed - x >= 3) {
          const int pen = (attribute_ >= 0 ? attribute_ & 0x0F : 7) | (cell >> 8 & 0x70);
          reach(row, column, static_cast<uint8_t>(pen), out);
          out += "\x1b[K";  // to the end of the line whatever the side margins
          for (int c = x; c < kColumns; ++c) shown_[y * kColumns + c] = face(cell) << 12 | ' ' | kAnyForeground;
          break;
        }
      }
      // A short run of unchanged cells in the current attribute is cheaper rewritten than
      // skipped with a cursor move.
      if (cursor_row_ == row && cursor_column_ > 0 && column > cursor_column_ &&
          column - cursor_column_ <= 3 &&
          !(cursor_column_ <= wrap_column && column > wrap_column)) {
        size_t bytes = 0;
        bool same = true;
        for (int c = cursor_column_; c < column; ++c) {
          const int i = y * kColumns + (c - 1 - offset_x_);
          same = same && fits(frame.cells[i], attribute_, i == exact);
          bytes += glyph[frame.cells[i] & 0xFF].size();
        }
        if (same && bytes <= 4) {
          for (int c = cursor_column_; c < column; ++c) {
            const int i = y * kColumns + (c - 1 - offset_x_);
            put_glyph(static_cast<uint8_t>(frame.cells[i]), out);
            shown_[i] = static_cast<uint32_t>(attribute_ << 8) | (frame.cells[i] & 0xFF);
          }
          cursor_column_ = column;
        }
      }
      // A blank keeps the current foreground: switching it would show nothing.
      int attribute = cell >> 8;
      if (blank_char(cell) && !strict && attribute_ >= 0) {
        if (face(static_cast<uint32_t>(attribute_) << 8) == face(cell)) {
          attribute = attribute_;
        } else if (const int next = next_fg(y * kColumns + x + 1); next >= 0) {
          attribute = next | (cell >> 8 & 0xF0);
        }
      }
      reach(row, column, static_cast<uint8_t>(attribute), out);
      put_glyph(static_cast<uint8_t>(cell), out);
      shown_[y * kColumns + x] = static_cast<uint32_t>(attribute << 8) | (cell & 0xFF);
      // After the last column (or the right margin) the cursor waits for a wrap; its position is
      // not to be trusted.
      cursor_column_ = column != wrap_column && column < columns_ ? column + 1 : 0;
      if (cursor_column_ == 0) cursor_row_ = 0;
    }
  }
}

void TextPresenter::render(const TextFrame& frame, std::string& out) {
  if (too_small()) {
    if (notice_shown_) return;
    release(out);
    out += "\x1b[0m\x1b[2J\x1b[H";
    hide_cursor(out);
    std::string notice = "Please make this terminal at least 80x24 (it is " + std::to_string(columns_) +
                         "x" + std::to_string(rows_) + ").";
    if (static_cast<int>(notice.size()) > columns_) notice.resize(columns_ > 0 ? columns_ : 0);
    out += notice;
    invalidate();
    notice_shown_ = true;
    cursor_shown_ = 0;
    return;
  }
  // 24 rows: one PC row left out; when another must go, the rows below it move, and all is
  // painted again.
  if (rows_ == kRows - 1) {
    const int drop = spare_row(frame.cells, drop_);
    if (drop != drop_) {
      invalidate();
      drop_ = drop;
    }
  }
  if (full_) {
    release(out);
    out += charset_->enable;  // G1 as the line-drawing set again, whoever wrote before
    if (columns_ > kColumns || rows_ > kRows) {
      // Black around the screen, as around a PC's (not the terminal's own background).
      if (bce_) {
        out += "\x1b[0;";
        background(colors_, 0, out);
        out += "m\x1b[2J";
        attribute_ = -1;  // foreground unknown
      } else {
        out += "\x1b[0m\x1b[2J";
        paint_margins(1, rows_, out);
      }
    } else {
      out += "\x1b[0m\x1b[2J";
      attribute_ = kDefault;
    }
    full_ = false;
  } else {
    for (int i = 0; i < 2 && scroll_block(frame, out); ++i) {
    }
    erase_changed_rows(frame, out);
  }

  const bool cursor_in = frame.cursor_visible && frame.cursor_x >= 1 && frame.cursor_x <= kColumns &&
                         frame.cursor_y >= 1 && frame.cursor_y <= kRows && frame.cursor_y - 1 != drop_;
  const int exact = cursor_in ? (frame.cursor_y - 1) * kColumns + frame.cursor_x - 1 : -1;
  // What a write pass changes, to try both kinds on the same start.
  const auto state = [this] {
    return std::tie(shown_, attribute_, cursor_row_, cursor_column_, saved_row_, saved_column_,
                    saved_attribute_, saved_idle_, saved_used_, line_set_, saved_line_set_);
  };
  const auto start = std::tuple(shown_, attribute_, cursor_row_, cursor_column_, saved_row_,
                                saved_column_, saved_attribute_, saved_idle_, saved_used_, line_set_,
                                saved_line_set_);
  const size_t before = out.size();
  // Row by row, or one attribute at a time (fewer SGRs, more moves): whichever is shorter.
  std::string by_rows, by_attribute;
  write_pass(frame, exact, -1, by_rows);
  const decltype(start) after_rows = state();
  state() = start;
  for (int pass = 0; pass < 8; ++pass) {
    int only = -1;
    for (int i = 0; i < kColumns * kRows; ++i) {
      const uint16_t cell = frame.cells[i];
      if (i / kColumns == drop_) continue;
      if ((blank_char(cell) && i != exact) || looks_same(shown_[i], cell, i == exact)) continue;
      if ((cell >> 8) == attribute_) {
        only = attribute_;
        break;
      }
      if (only < 0) only = cell >> 8;
    }
    if (only < 0) break;
    write_pass(frame, exact, only, by_attribute);
  }
  write_pass(frame, exact, -1, by_attribute);
  if (by_rows.size() <= by_attribute.size()) {
    state() = after_rows;
    out += by_rows;
  } else {
    out += by_attribute;
  }
  // A saved cursor that goes unused while frames change is given up for a better one.
  if (out.size() > before) {
    saved_idle_ = saved_row_ > 0 && !saved_used_ ? saved_idle_ + 1 : 0;
    saved_used_ = false;
  }

  if (cursor_in) {
    move_to(term_row(frame.cursor_y - 1), frame.cursor_x + offset_x_, out);
    if (cursor_shown_ != 1) out += "\x1b[?25h";
    cursor_shown_ = 1;
  } else {
    hide_cursor(out);
  }
}

}  // namespace zib::terminal
