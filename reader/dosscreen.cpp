// dosscreen.cpp - the screen DOS left, saved at start and wiped off to the right line by line;
// at the end slid back in from the right with the cursor in its place.
#include <string.h>

#include "conio.h"
#include "dos.h"
#include "zibmain.h"

unsigned short DosBuffer[25][80];  // the DOS screen as found, character low, attribute high
short dosx = 1;                    // the DOS cursor's column as found
short dosy = 1;                    // the DOS cursor's row as found, at most 25

void DosOff(void) {
  unsigned short* screen = (unsigned short*)MK_FP(0xB800, 0);  // the colour text buffer
  short r, s, c;
  memcpy(DosBuffer, screen, sizeof DosBuffer);
  dosx = (short)wherex();
  dosy = (short)wherey();
  // Only 25 rows are saved: a cursor below them (a taller DOS text mode) counts as row 25.
  if (dosy > 25) dosy = 25;
  if (dosy < 1) dosy = 1;
  for (r = 1; r <= dosy; r++) {
    unsigned short* row = screen + (r - 1) * 80;
    for (s = 2; s <= 80; s++) {
      for (c = 1; c <= 80; c++)
        row[c - 1] = c == 80 ? 0x0020 : c < s ? 0x0000 : DosBuffer[r - 1][c - s];
      delay(1);
    }
  }
}

void DosOn(void) {
  unsigned short* screen = (unsigned short*)MK_FP(0xB800, 0);  // the colour text buffer
  short r, s, c;
  for (r = 1; r <= dosy; r++) {
    unsigned short* row = screen + (r - 1) * 80;
    for (s = 80; s >= 1; s--) {
      for (c = 1; c <= 80; c++) row[c - 1] = c < s ? 0x0000 : DosBuffer[r - 1][c - s];
      delay(2);
    }
  }
  gotoxy(dosx, dosy);
  _setcursortype(_NORMALCURSOR);
}
