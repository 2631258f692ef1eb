// article.cpp - the article viewer: a 17-line window onto the article, a scroll bar on column
// 79 with arrow cells on rows 5 and 23, and the position in percent on row 3.
#include <stdio.h>

#include "conio.h"
#include "dos.h"
#include "zibmain.h"
#include "zibmouse.h"

short currentline = 1;  // last visible line of the article, from 1
short percent = 0;      // position shown by the scroll bar and the percentage, 0..100

// At the top of a long article the bar reads 0; elsewhere the share at or above the window's
// last line.
static void PercentRule(void) {
  if (lastline > 17 && currentline == 17)
    percent = 0;
  else
    percent = (short)(currentline * 100 / lastline);
}

static void Redraw(void) {
  HideMouse();
  PercentRule();
  DrawPercent();
  DrawText();
  ShowMouse();
}

static void LineUp(void) {
  currentline--;
  if (currentline < 17)
    currentline = 17;
  else
    Redraw();
}

static void LineDown(void) {
  currentline++;
  if (currentline > lastline)
    currentline = lastline;
  else
    Redraw();
}

static short PageUp(void) {
  if (currentline <= 17) return 0;
  currentline -= 16;
  if (currentline < 17) currentline = 17;
  Redraw();
  return 1;
}

static short PageDown(void) {
  if (currentline >= lastline) return 0;
  currentline += 16;
  if (currentline > lastline) currentline = lastline;
  Redraw();
  return 1;
}

static void Top(void) {
  if (currentline <= 17) return;
  currentline = 17;
  Redraw();
}

static void Bottom(void) {
  if (currentline >= lastline) return;
  currentline = lastline;
  Redraw();
}

// A page step by mouse, then the pause that paces a held button on the track.
static void MousePage(short (*step)(void)) {
  if (!step()) {
    HideMouse();
    ShowMouse();
  }
  delay(100);
}

// Lower-case letters in magenta, every other byte in light magenta, one cell each.
static void DrawField(const unsigned char* field, int column) {
  int i;
  for (i = 0; i < 20; i++) {
    textcolor(field[i] >= 'a' && field[i] <= 'z' ? MAGENTA : LIGHTMAGENTA);
    gotoxy(column + i, 3);
    cprintf("%c", field[i]);
  }
}

// Follows the pointer's row while the button state stays as it was and the row stays on the
// bar; the percent comes from the row, the line from the percent.
static void DragThumb(short* mx, short* my, short* button) {
  short oldbutton = *button;  // the button state that started the drag
  short oldmy = *my;          // the pointer row at the last step
  do {
    GetTextMouseStatus(mx, my, button);
    if (*my != oldmy && *my >= 6 && *my <= 22) {
      oldmy = *my;
      HideMouse();
      percent = (short)(*my * 100 / 16 - 600 / 16);
      currentline = (short)(percent * lastline / 100);
      if (currentline < 17) currentline = 17;
      if (currentline > lastline) currentline = lastline;
      if (lastline > 17 && currentline == 17) percent = 0;
      if (percent < 0) percent = 0;
      if (percent > 100) percent = 100;
      DrawPercent();
      DrawText();
      ShowMouse();
    }
  } while (*button == oldbutton && *my >= 6 && *my <= 22);
}

void ShowArticle(void) {
  short mx = 0, my = 0, button = 0;  // pointer cell and buttons as last read
  short blkpos;                      // the thumb's row for a click on the bar
  char ch;                           // key of this pass, 42 when none

  NormalText();
  article = 2;
  ShowAscii();
  article = 2 + currentselect;
  for (short m = 1; m < currentmenu; m++) article += NumSelect[m - 1];
  ReadInArticle();
  currentline = 17;
  if (lastline < 17) currentline = lastline;
  percent = (short)(currentline * 100 / lastline);
  if (lastline > 17 && currentline <= 17) percent = 0;

  HideMouse();
  textbackground(BLACK);
  DrawField(Title, 53);
  DrawField(Author, 15);
  DrawPercent();
  DrawText();
  ShowMouse();

  for (;;) {
    GetTextMouseStatus(&mx, &my, &button);
    if (button != 0 && button != 2 && mx == 79) {
      if (my == 5) {
        LineUp();
      } else if (my == 23) {
        LineDown();
      } else if (my >= 6 && my <= 22) {
        blkpos = (short)(6 + 16 * percent / 100);
        if (my < blkpos)
          MousePage(PageUp);
        else if (my > blkpos)
          MousePage(PageDown);
        else if (lastline > 17)
          DragThumb(&mx, &my, &button);
      }
    }

    ch = 42;
    if (kbhit()) {
      ch = (char)getch();
      if (ch == 0) {
        ch = (char)getch();
        switch (ch) {
          case 72:
            LineUp();
            break;
          case 80:
            LineDown();
            break;
          case 73:
            PageUp();
            break;
          case 81:
            PageDown();
            break;
          case 71:
            Top();
            break;
          case 79:
            Bottom();
            break;
        }
      }
    }

    if (ch == 27 || ch == 13 || ch == 32 || button == 2) {
      clrscr();
      DrawMainMenu();
      return;
    }
  }
}

// Lines currentline - 16 (at least 1) to currentline on rows 6 onwards, columns 4 to 75,
// straight into the text buffer: every byte shows as its character, light blue on black.
void DrawText(void) {
  unsigned short* screen = (unsigned short*)MK_FP(0xB800, 0);  // the colour text buffer
  short first, line, row, column;
  textcolor(LIGHTBLUE);
  textbackground(BLACK);
  first = currentline - 16;
  if (first < 1) first = 1;
  for (line = first, row = 6; line <= currentline; line++, row++)
    for (column = 0; column < 72; column++)
      screen[(row - 1) * 80 + 3 + column] = (unsigned short)(0x0900 | Buffer[line - 1][column]);
}

// The bar's 17 cells with the thumb on row 6 + 16 * percent / 100, and the percentage.
void DrawPercent(void) {
  short row, thumb = (short)(6 + 16 * percent / 100);
  textcolor(LIGHTCYAN);
  textbackground(BLACK);
  for (row = 6; row <= 22; row++) {
    gotoxy(79, row);
    cprintf("%c", row == thumb ? 219 : 176);
  }
  textcolor(WHITE);
  textbackground(BLACK);
  gotoxy(76, 3);
  cprintf("%3d", percent);
}
