// presenter_scroll.cpp - the text presenter's moved rows: a block of rows that moved by whole
// lines goes over with the terminal's scroll region instead of being written again.
#include <cstring>

#include "presenter.h"
#include "presenter_cells.h"

namespace zib::terminal {

using namespace cells;

// Finds the block of rows that moved by whole lines and saves the most cells, and moves it on
// the terminal with a scroll region (LF at its bottom margin, RI at its top). Rows that moved
// with a few cells changed (a scroll bar's thumb) still count as moved; the cell pass fixes
// them. Returns false when no move pays for the rows it uncovers.
bool TextPresenter::scroll_block(const TextFrame& frame, std::string& out) {
  constexpr int kNearlySame = 4;  // changed cells a moved row may have
  std::array<int, kRows> in_place{};
  std::array<uint16_t, kColumns * kRows> want, seen;
  for (int i = 0; i < kColumns * kRows; ++i) {
    want[i] = look(frame.cells[i]);
    seen[i] = look(shown_[i]);
  }
  for (int r = 0; r < kRows; ++r) in_place[r] = row_distance(want, seen, r, r, kColumns);
  int best_gain = 0, best_shift = 0, best_first = 0, best_last = 0;
  for (int shift = -8; shift <= 8; ++shift) {
    if (shift == 0) continue;
    const int magnitude = shift < 0 ? -shift : shift;
    // new row r shows what old row r + shift showed
    int first = -1, gain = 0;
    for (int r = 0; r <= kRows; ++r) {
      const int old = r + shift;
      const int moved = r < kRows && old >= 0 && old < kRows ? row_distance(want, seen, r, old, kNearlySame) : kColumns;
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
  if (drop_ >= top && drop_ <= bottom) return false;  // its terminal rows are not the PC's
  // The uncovered rows come in the current background where the terminal erases in it (BCE):
  // the one most of their new blanks want, so they need not be written. Elsewhere, and where
  // the region spans a terminal wider than the screen (its margins keep the terminal's own
  // colours), they come in the default colours and are repainted.
  const int first_new = best_shift > 0 ? best_last + 1 : top;
  const int last_new = best_shift > 0 ? bottom : best_first - 1;
  int fill = -1;
  if (bce_) {
    std::array<int, 8> count{};
    for (int i = first_new * kColumns; i < (last_new + 1) * kColumns; ++i)
      if (blank_char(frame.cells[i]) && !(frame.cells[i] & 0x8000)) ++count[frame.cells[i] >> 12 & 7];
    fill = attribute_ >= 0 ? (attribute_ >> 4) & 7 : 0;
    for (int b = 0; b < 8; ++b)
      if (count[b] > count[fill]) fill = b;
  }
  // With side margins the region spans only the columns that gain from moving: a frame or a
  // scroll bar beside a text window stays where it is.
  int first_column = 0, last_column = kColumns - 1;
  if (side_margins_) {
    const uint16_t fresh = fill >= 0 ? look(static_cast<uint32_t>(fill) << 12 | ' ') : 0xFFFF;
    int best = 0, run = 0, run_start = 0;
    for (int x = 0; x < kColumns; ++x) {
      int gain = 0;  // cells wrong if the column stays, less those wrong if it moves
      for (int r = top; r <= bottom; ++r) gain += want[r * kColumns + x] != seen[r * kColumns + x];
      for (int r = best_first; r <= best_last; ++r)
        gain -= want[r * kColumns + x] != seen[(r + best_shift) * kColumns + x];
      for (int r = first_new; r <= last_new; ++r) gain -= want[r * kColumns + x] != fresh;
      if (run <= 0) {
        run = gain;
        run_start = x;
      } else {
        run += gain;
      }
      if (run > best) {
        best = run;
        first_column = run_start;
        last_column = x;
      }
    }
    // Side margins span two columns at least (terminals ignore narrower ones).
    if (best == 0 || first_column == last_column) first_column = 0, last_column = kColumns - 1;
  }
  const bool narrow = first_column > 0 || last_column < kColumns - 1;
  // A region as wide as a terminal wider than the screen scrolls the margins beside it too:
  // they come in black, as around a PC's screen, and so do the uncovered rows.
  const bool wide = columns_ > kColumns && !narrow;
  if (fill >= 0 && wide) fill = 0;
  if (fill >= 0) set_attribute(static_cast<uint8_t>((attribute_ >= 0 ? attribute_ & 0x0F : 7) | fill << 4), out);
  const uint32_t uncovered = fill >= 0 ? (static_cast<uint32_t>(fill) << 12 | ' ' | kAnyForeground) : kUnknown;
  // The region stays set after the scroll (the next step usually scrolls the same rows); cursor
  // moves never cross its margins, and release() resets it before anyone else writes.
  if (region_top_ != term_row(top) || region_bottom_ != term_row(bottom)) {
    out += "\x1b[";  // DECSTBM
    append_number(out, term_row(top));
    out += ';';
    append_number(out, term_row(bottom));
    out += 'r';
    cursor_row_ = cursor_column_ = 0;  // DECSTBM homes the cursor
    region_top_ = term_row(top);
    region_bottom_ = term_row(bottom);
  }
  const int left = first_column + 1 + offset_x_, right = last_column + 1 + offset_x_;
  if (narrow) {
    if (margin_mode_ != 1) {
      out += "\x1b[?69h";  // DECLRMM: CSI s now sets the side margins
      margin_mode_ = 1;
      margin_left_ = 0;
    }
    if (margin_left_ != left || margin_right_ != right) {
      out += "\x1b[";  // DECSLRM
      append_number(out, left);
      out += ';';
      append_number(out, right);
      out += 's';
      cursor_row_ = cursor_column_ = 0;  // DECSLRM homes the cursor
      margin_left_ = left;
      margin_right_ = right;
    }
  } else if (margin_mode_ != 0) {
    out += "\x1b[?69l";  // the side margins back to the whole width
    margin_mode_ = 0;
    cursor_row_ = cursor_column_ = 0;
  }
  // The cursor scrolls the region from the column where the uncovered row is written first; it
  // must be between the side margins, where IND and RI scroll.
  const int edge = best_shift > 0 ? bottom : top;
  int column = narrow ? left : 1;
  if (narrow) {
    for (int x = first_column; x <= last_column; ++x)
      if (!looks_same(uncovered, frame.cells[edge * kColumns + x], false)) {
        column = x + 1 + offset_x_;
        break;
      }
  }
  const size_t width = static_cast<size_t>(last_column - first_column + 1);
  move_to(term_row(edge), column, out);
  if (best_shift > 0) {
    out.append(magnitude, '\n');  // IND at the bottom margin scrolls the region up
    for (int r = best_first; r <= best_last; ++r)
      std::memcpy(&shown_[r * kColumns + first_column],
                  &shown_[(r + best_shift) * kColumns + first_column], width * sizeof(uint32_t));
    for (int r = best_last + 1; r <= bottom; ++r)
      std::fill_n(&shown_[r * kColumns + first_column], width, uncovered);
    if (wide && fill < 0) paint_margins(term_row(best_last + 1), term_row(bottom), out);
  } else {
    for (int i = 0; i < magnitude; ++i) out += "\x1bM";  // RI at the top margin scrolls down
    for (int r = best_last; r >= best_first; --r)
      std::memcpy(&shown_[r * kColumns + first_column],
                  &shown_[(r + best_shift) * kColumns + first_column], width * sizeof(uint32_t));
    for (int r = top; r < best_first; ++r)
      std::fill_n(&shown_[r * kColumns + first_column], width, uncovered);
    if (wide && fill < 0) paint_margins(term_row(top), term_row(best_first - 1), out);
  }
  return true;
}

}  // namespace zib::terminal
