// show.cpp - one record drawn on the emulated PC the way the reader draws it.
#include "show.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "conio.h"
#include "dos.h"
#include "layout.h"
#include "manifest.h"

namespace zibpack {

namespace {

// Bytes from `from` up to the first end byte or the end of the image; from moves past the
// end byte.
std::string next_field(const std::string& image, int64_t& from) {
  std::string field;
  while (from < static_cast<int64_t>(image.size()) &&
         !is_end_byte(static_cast<uint8_t>(image[from])))
    field += image[from++];
  ++from;
  return field;
}

void send_screen(const std::string& bytes) {
  for (char c : bytes) std::putchar(static_cast<unsigned char>(c));
  std::printf("\x1b[0;m");  // the reader's attribute reset after a screen
  std::fflush(stdout);
}

// The text laid into lines of 72 cells as the reader lays it: CR to column 0, LF a line on,
// a 73rd character wraps.
std::vector<std::string> text_lines(const std::string& text) {
  std::vector<std::string> lines(1, std::string(kTextColumns, ' '));
  size_t line = 0, column = 0;
  for (char c : text) {
    if (c == '\r') {
      column = 0;
    } else if (c == '\n') {
      lines.emplace_back(kTextColumns, ' ');
      ++line;
    } else {
      if (column == kTextColumns) {
        lines.emplace_back(kTextColumns, ' ');
        ++line;
        column = 0;
      }
      lines[line][column++] = c;
    }
  }
  return lines;
}

void draw_field(const std::string& field, int column) {
  textbackground(BLACK);
  for (int i = 0; i < kTitleCells; ++i) {
    char c = i < static_cast<int>(field.size()) ? field[i] : ' ';
    textcolor(c >= 'a' && c <= 'z' ? MAGENTA : LIGHTMAGENTA);
    gotoxy(column + i, 3);
    cprintf("%c", c);
  }
}

// The scroll bar and the percentage as the viewer draws them on opening an article: the
// window at its top, the thumb at 6 + 16 * percent / 100 on a track of light shade.
void draw_position(int lastline) {
  const int currentline = std::min(17, lastline);
  const int percent = lastline > 17 ? 0 : currentline * 100 / lastline;
  const int thumb = 6 + 16 * percent / 100;
  textcolor(LIGHTCYAN);
  textbackground(BLACK);
  for (int row = 6; row <= 22; ++row) {
    gotoxy(79, row);
    cprintf("%c", row == thumb ? 219 : 176);
  }
  textcolor(WHITE);
  gotoxy(76, 3);
  cprintf("%3d", percent);
}

}  // namespace

int show_record(const std::string& image, int record, const Tables& tables) {
  _setcursortype(_NOCURSOR);
  textcolor(LIGHTGRAY);
  textbackground(BLACK);
  clrscr();
  int64_t at = tables.first(record);
  if (record_kind(record) == Kind::Screen) {
    send_screen(next_field(image, at));
  } else {
    int64_t frame = tables.first(2);
    send_screen(next_field(image, frame));
    std::string title = next_field(image, at);
    std::string author = next_field(image, at);
    std::string text = next_field(image, at);
    draw_field(title, 53);
    draw_field(author, 15);
    auto* cells = static_cast<unsigned char*>(MK_FP(0xB800, 0));
    std::vector<std::string> lines = text_lines(text);
    // Lines 1 to 17, or to the last one of a shorter article, as the viewer opens it.
    const int lastline = std::clamp(static_cast<int>(lines.size()) - 1, 1, kTextLines);
    draw_position(lastline);
    for (int row = 0; row < std::min(17, lastline); ++row)
      for (int x = 0; x < kTextColumns; ++x) {
        unsigned char* cell = cells + ((5 + row) * 80 + 3 + x) * 2;
        cell[0] = static_cast<unsigned char>(lines[row][x]);
        cell[1] = 0x09;
      }
  }
  getch();
  textcolor(LIGHTGRAY);
  textbackground(BLACK);
  clrscr();
  return 0;
}

}  // namespace zibpack
