// main.cpp - ZIBMAIN's start-up, main loop, menu dispatch and exit; the action table.
#include <stdio.h>
#include <string.h>

#include "conio.h"
#include "dos.h"
#include "zibmain.h"
#include "zibmouse.h"

short currentmenu = 1;    // the open menu, 1..6
short currentselect = 1;  // the highlighted item of the open menu
short done = 0;           // non-zero ends the main loop at the end of its pass; never reset
short pic = 1;            // the picture ShowVGA shows next: 1 opening, 2 closing, 3..6 gallery
short Mouse = 0;          // 1 when a mouse driver answered at start-up, else 0

// The menu tables TBStrings, TBLOCX, NumSelect and SELStrings are the issue's, made from its
// manifest at build time (zibpack tables).
void (*Action[6][5])(void);  // what each item runs; empty entries do nothing

// The action table, emptied and then filled once at start-up; the article memory blanked.
void InitVars(void) {
  int m, s;
  for (m = 0; m < 6; m++)
    for (s = 0; s < 5; s++) Action[m][s] = 0;
  ClearBuffer();
  for (m = 0; m < 4; m++)
    for (s = 0; s < NumSelect[m]; s++) Action[m][s] = ShowArticle;
  for (s = 0; s < NumSelect[4]; s++) Action[4][s] = ShowAPic;
  for (s = 0; s < NumSelect[5]; s++) Action[5][s] = QuitMenu;
}

void QuitMenu(void) {
  done = 1;
}

// Runs the highlighted item's action, if it has one; gives 1 when an action ran.
static short RunSelected(void) {
  void (*action)(void) = Action[currentmenu - 1][currentselect - 1];
  if (!action) return 0;
  action();
  return 1;
}

// A menu switch: new menu with item 1, the old box blanked before the new one is set.
static void OpenMenu(short menu) {
  currentmenu = menu;
  currentselect = 1;
  EraseMenu();
  DrawToolBar();
  DrawMenu();
}

int main() {
  short mx = 0, my = 0, button = 0;  // pointer cell and buttons as last read
  short oldmx = 0, oldmy = 0;        // pointer cell at the last change
  short move = 0;                    // 1 when this pass saw a change or a held button
  short release = 0;  // 1 after an action: held buttons count as none until all are up
  char ch;            // the key of this pass
  short i, y;         // counters of the hit tests

  _setcursortype(_NOCURSOR);
  DosOff();
  InitVars();
  Mouse = InitMouse();
  SetMouseMinMaxY(8, 184);
  SetMousePosition(8, 16);
  ShowMouse();
  ShowVGA();
  HideMouse();
  textmode(C80);
  clrscr();
  SetMouseMinMaxY(8, 184);
  SetMousePosition(8, 16);
  ShowMouse();
  DrawMainMenu();
  GetTextMouseStatus(&oldmx, &oldmy, &button);

  do {
    GetTextMouseStatus(&mx, &my, &button);
    // A button still held when an action returned (the right button that left an article, the
    // click that started a picture) would run the item again at once; it counts as no button
    // until every button has been let go.
    if (release) {
      if (button == 0)
        release = 0;
      else
        button = 0;
    }

    if (mx != oldmx || my != oldmy || button != 0) {
      move = 1;
      oldmx = mx;
      oldmy = my;
    } else {
      move = 0;
    }

    if (button != 0) {
      for (i = 1; i <= 6; i++) {
        if (i != currentmenu && my == 3 && TBLOCX[i - 1] <= mx &&
            mx <= TBLOCX[i - 1] + (short)strlen(TBStrings[i - 1]) - 1) {
          OpenMenu(i);
          break;
        }
      }
      if (y1 <= my && my <= y2 && x1 <= mx && mx <= x2) release |= RunSelected();
    } else if (x1 <= mx && mx <= x2 && y1 <= my && my <= y2 && move == 1) {
      y = y1 + 2;
      for (i = 1; i <= NumSelect[currentmenu - 1]; i++) {
        if (y == my && i != currentselect) {
          currentselect = i;
          DrawMenuSelects();
          break;
        }
        y += 2;
      }
    }

    if (kbhit()) {
      ch = (char)getch();
      if (ch == 27) {
        done = 1;
      } else if (ch == 32 || ch == 13) {
        release |= RunSelected();
      } else if (ch == 0) {
        ch = (char)getch();
        if (ch == 75) {
          OpenMenu(currentmenu == 1 ? 6 : currentmenu - 1);
        } else if (ch == 77) {
          OpenMenu(currentmenu == 6 ? 1 : currentmenu + 1);
        } else if (ch == 72) {
          currentselect = currentselect == 1 ? NumSelect[currentmenu - 1] : currentselect - 1;
          DrawMenuSelects();
        } else if (ch == 80) {
          currentselect = currentselect == NumSelect[currentmenu - 1] ? 1 : currentselect + 1;
          DrawMenuSelects();
        }
      }
    }
  } while (!done);

  HideMouse();
  gotoxy(1, 25);
  for (i = 0; i < 25; i++) {
    printf("\n");
    delay(15);
  }
  NormalText();
  clrscr();
  ShowMouse();
  pic = 2;
  ShowVGA();
  clrscr();
  HideMouse();
  DosOn();
  return 0;
}
