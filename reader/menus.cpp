// menus.cpp - the menu bar on row 3 and the open menu's box in the middle of the screen.
//
// Every procedure here finds the console window at the whole screen and leaves it so; those
// that write hide the mouse pointer first and show it again afterwards.
#include <stdio.h>
#include <string.h>

#include "conio.h"
#include "dos.h"
#include "zibmain.h"
#include "zibmouse.h"

short x1 = 0;  // left column of the open menu's box
short y1 = 0;  // top row of the box
short x2 = 0;  // right column of the box
short y2 = 0;  // bottom row of the box

// Grey on black for the console layer, and the ANSI attribute reset for standard output.
void NormalText(void) {
  printf("%c[0;m", 27);
  textcolor(LIGHTGRAY);
  textbackground(BLACK);
}

// The six titles; only their own characters are written, the rest of row 3 is the main screen's.
void DrawToolBar(void) {
  int i;
  HideMouse();
  for (i = 1; i <= 6; i++) {
    gotoxy(TBLOCX[i - 1], 3);
    if (i == currentmenu) {
      textcolor(WHITE);
      textbackground(BLUE);
    } else {
      textcolor(LIGHTBLUE);
      textbackground(BLACK);
    }
    cprintf("%s", TBStrings[i - 1]);
  }
  NormalText();
  ShowMouse();
}

void DrawMainMenu(void) {
  article = 1;
  ShowAscii();
  DrawToolBar();
  DrawMenu();
}

// The box is centred on column 40, row 13: 5 + 2 * (longest item / 2) columns, 2n + 3 rows.
// Its edge is half-cell blocks: white along the top and left, dark grey along the bottom and
// right, the top and bottom lines black on their outer half.
void DrawMenu(void) {
  short n = NumSelect[currentmenu - 1];
  short length = 0, height, i, w;
  for (i = 0; i < n; i++) {
    w = (short)strlen(SELStrings[currentmenu - 1][i]);
    if (w > length) length = w;
  }
  length = length / 2;
  height = n - 1;
  x1 = 38 - length;
  x2 = 42 + length;
  y1 = 11 - height;
  y2 = 15 + height;

  PopUp();

  HideMouse();
  window(x1 + 1, y1 + 1, x2 - 1, y2 - 1);
  textbackground(LIGHTGRAY);
  clrscr();
  // One row taller than the box, so that writing its bottom-right cell scrolls nothing.
  window(x1, y1, x2, y2 + 1);
  for (i = 2; i <= y2 - y1; i++) {
    gotoxy(1, i);
    textcolor(WHITE);
    cprintf("%c", 221);
    gotoxy(x2 - x1 + 1, i);
    textcolor(DARKGRAY);
    cprintf("%c", 222);
  }
  textbackground(BLACK);
  for (i = 1; i <= x2 - x1 + 1; i++) {
    gotoxy(i, 1);
    textcolor(WHITE);
    cprintf("%c", 220);
    gotoxy(i, y2 - y1 + 1);
    textcolor(DARKGRAY);
    cprintf("%c", 223);
  }
  window(1, 1, 80, 25);
  ShowMouse();
  DrawMenuSelects();
}

// The box grows out of its centre cell by one cell a side per 8 ms step, each side held once
// it is one cell inside the interior; DrawMenu then clears the whole interior.
void PopUp(void) {
  short a1 = 39, a2 = 41, b1 = 12, b2 = 14;
  textbackground(LIGHTGRAY);
  HideMouse();
  do {
    window(a1 + 1, b1 + 1, a2 - 1, b2 - 1);
    clrscr();
    if (a1 > x1 + 1) a1--;
    if (b1 > y1 + 1) b1--;
    if (a2 < x2 - 1) a2++;
    if (b2 < y2 - 1) b2++;
    delay(8);
  } while (!(a1 <= x1 + 1 && b1 <= y1 + 1 && a2 >= x2 - 1 && b2 >= y2 - 1));
  window(1, 1, 80, 25);
  ShowMouse();
}

// Item i on row y1 + 2i, centred on column 40; the highlighted one light cyan, the others dark
// grey, all on light grey.
void DrawMenuSelects(void) {
  short i, length, y;
  HideMouse();
  y = y1 + 2;
  for (i = 1; i <= NumSelect[currentmenu - 1]; i++) {
    length = (short)strlen(SELStrings[currentmenu - 1][i - 1]) / 2;
    textcolor(i == currentselect ? LIGHTCYAN : DARKGRAY);
    textbackground(LIGHTGRAY);
    gotoxy(40 - length, y);
    cprintf("%s", SELStrings[currentmenu - 1][i - 1]);
    y += 2;
  }
  ShowMouse();
}

// The box drawn last, frame included, becomes black; what the main screen had there is gone.
void EraseMenu(void) {
  HideMouse();
  NormalText();
  window(x1, y1, x2, y2);
  clrscr();
  window(1, 1, 80, 25);
  ShowMouse();
  delay(150);
}
