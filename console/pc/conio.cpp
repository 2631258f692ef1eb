// conio.cpp - Borland-style console I/O (conio.h) on the machine's text buffer.
//
// The window and the attribute are the library's own (CrtState); the cursor is the hardware
// cursor, shared with standard output. Writes go straight into the text buffer, as the
// library's direct video output did.
#include "conio.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "machine.h"

namespace {

using zib::attached_machine;
using zib::kColumns;
using zib::kRows;
using zib::Machine;

uint16_t& cell(Machine& m, int x, int y) {
  x = std::clamp(x, 1, kColumns);
  y = std::clamp(y, 1, kRows);
  return m.video.text[(y - 1) * kColumns + (x - 1)];
}

void scroll_window_up(Machine& m) {
  const zib::CrtState& w = m.crt;
  for (int y = w.top; y < w.bottom; ++y)
    for (int x = w.left; x <= w.right; ++x) cell(m, x, y) = cell(m, x, y + 1);
  for (int x = w.left; x <= w.right; ++x)
    cell(m, x, w.bottom) = static_cast<uint16_t>(' ' | w.attribute << 8);
}

// One byte of cprintf/putch output at the cursor, inside the window.
void write_byte(Machine& m, uint8_t c) {
  const zib::CrtState& w = m.crt;
  int& x = m.video.cursor_x;
  int& y = m.video.cursor_y;
  switch (c) {
    case 7:  // beep, the cursor stays
      m.bell();
      return;
    case 8:  // left one column, not past the window's left edge
      if (x > w.left) --x;
      return;
    case 10:  // down one row in the same column (no carriage return)
      ++y;
      break;
    case 13:
      x = w.left;
      return;
    default:
      cell(m, x, y) = static_cast<uint16_t>(c | w.attribute << 8);
      if (++x > w.right) {  // after the last column: column 1 of the next row
        x = w.left;
        ++y;
      }
      break;
  }
  if (y > w.bottom) {  // past the bottom row: the window scrolls up one row
    scroll_window_up(m);
    y = w.bottom;
  }
}

void write_bytes(Machine& m, const char* s, size_t n) {
  for (size_t i = 0; i < n; ++i) write_byte(m, static_cast<uint8_t>(s[i]));
}

}  // namespace

void textmode(int) {
  Machine& m = attached_machine();
  m.video.mode = 3;
  m.video.text.fill(0x0720);
  m.crt.left = m.crt.top = 1;
  m.crt.right = kColumns;
  m.crt.bottom = kRows;
  m.crt.attribute = m.crt.start_attribute & 0x7F;
  m.video.cursor_x = m.video.cursor_y = 1;
}

void window(int left, int top, int right, int bottom) {
  Machine& m = attached_machine();
  if (left < 1 || right > kColumns || left > right || top < 1 || bottom > kRows || top > bottom)
    return;
  m.crt.left = left;
  m.crt.top = top;
  m.crt.right = right;
  m.crt.bottom = bottom;
  m.video.cursor_x = left;
  m.video.cursor_y = top;
}

void gotoxy(int x, int y) {
  Machine& m = attached_machine();
  const int sx = m.crt.left + x - 1, sy = m.crt.top + y - 1;
  if (x < 1 || y < 1 || sx > m.crt.right || sy > m.crt.bottom) return;
  m.video.cursor_x = sx;
  m.video.cursor_y = sy;
}

int wherex() {
  Machine& m = attached_machine();
  return m.video.cursor_x - m.crt.left + 1;
}

int wherey() {
  Machine& m = attached_machine();
  return m.video.cursor_y - m.crt.top + 1;
}

void textcolor(int color) {
  Machine& m = attached_machine();
  m.crt.attribute = static_cast<uint8_t>((m.crt.attribute & 0x70) | (color & 0x8F));
}

void textbackground(int color) {
  Machine& m = attached_machine();
  m.crt.attribute = static_cast<uint8_t>((m.crt.attribute & 0x8F) | ((color & 0x07) << 4));
}

void clrscr() {
  Machine& m = attached_machine();
  const zib::CrtState& w = m.crt;
  for (int y = w.top; y <= w.bottom; ++y)
    for (int x = w.left; x <= w.right; ++x)
      cell(m, x, y) = static_cast<uint16_t>(' ' | w.attribute << 8);
  m.video.cursor_x = w.left;
  m.video.cursor_y = w.top;
}

int cprintf(const char* format, ...) {
  Machine& m = attached_machine();
  char small[512];
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  if (n < 0) {
    va_end(again);
    return n;
  }
  if (static_cast<size_t>(n) < sizeof small) {
    write_bytes(m, small, static_cast<size_t>(n));
  } else {
    std::vector<char> big(static_cast<size_t>(n) + 1);
    std::vsnprintf(big.data(), big.size(), format, again);
    write_bytes(m, big.data(), static_cast<size_t>(n));
  }
  va_end(again);
  return n;
}

int putch(int c) {
  write_byte(attached_machine(), static_cast<uint8_t>(c));
  return c & 0xFF;
}

void _setcursortype(int type) {
  Machine& m = attached_machine();
  m.crt.cursor_type = type;
  m.video.cursor_visible = type != _NOCURSOR;
}

int kbhit() {
  return attached_machine().key_waiting() ? 1 : 0;
}

int getch() {
  return attached_machine().read_key();
}
