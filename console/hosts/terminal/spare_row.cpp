// spare_row.cpp - the PC row a terminal one row short of 25 leaves out.
#include "spare_row.h"

namespace zib::terminal {
namespace {

bool blank(uint16_t cell) {
  const int c = cell & 0xFF;
  return c == 0 || c == ' ' || c == 255;
}

// What a row carries: 2 nothing (blanks of one look), 1 decoration only (a rule), 0 more.
int emptiness(const std::array<uint16_t, kColumns * kRows>& cells, int row) {
  const uint16_t* r = &cells[row * kColumns];
  const int face = r[0] >> 12;
  bool one_face = true;
  int lines = 0;
  for (int x = 0; x < kColumns; ++x) {
    if (blank(r[x])) {
      one_face = one_face && (r[x] >> 12) == face;
      continue;
    }
    const int c = r[x] & 0xFF;
    if (c < 0xB0 || c > 0xDF) return 0;  // shades, box drawing and blocks only
    ++lines;
  }
  if (lines == 0 && one_face) return 2;
  return lines >= kColumns / 2 ? 1 : 0;
}

}  // namespace

int spare_row(const std::array<uint16_t, kColumns * kRows>& cells, int previous) {
  std::array<int, kRows> level{};
  int best = 0;
  for (int y = 0; y < kRows; ++y) {
    level[y] = emptiness(cells, y);
    if (level[y] > best) best = level[y];
  }
  if (best == 0) return previous >= 0 && previous < kRows ? previous : 0;
  if (previous >= 0 && previous < kRows && level[previous] == best) return previous;
  for (int y = 0; y < kRows; ++y)
    if (level[y] == best) return y;
  return 0;
}

}  // namespace zib::terminal
