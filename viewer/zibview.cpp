// zibview.cpp - the picture viewer: one of its three built-in pictures in VGA mode 13h.
//
// Started by the reader as "ZIB2.DAT <picture> <launch token> <mouse flag>". One source built
// twice: ZIB2 links picture set A, ZIB3 picture set B; the code is the same.
//
// The run: check the command line (refuse with a message and status 1, display untouched),
// set mode 13h, black out all 256 colours, draw the picture, load its palette so that it
// appears in one step, wait for a key or a mouse click, back to 80x25 colour text, status 0.
#include <conio.h>
#include <dos.h>
#include <stdio.h>
#include <string.h>

#include "pictures.h"
#include "zibmouse.h"

#ifndef ZIB_LAUNCH_TOKEN
#error "ZIB_LAUNCH_TOKEN (six capital letters, shared with the reader) comes from the build"
#endif

short Mouse = 0;                    // non-zero when the reader found a mouse driver (argument 3)
unsigned char CurrentPal[256 * 3];  // the palette handed to the video BIOS, 6-bit R, G, B
short pminx = 0;                    // left column of the picture shown
short pmaxx = 319;                  // right column of the picture shown (inclusive)
short pminy = 0;                    // top row of the picture shown
short pmaxy = 199;                  // bottom row of the picture shown (inclusive)

static const char LaunchToken[] = ZIB_LAUNCH_TOKEN;  // the word only the reader passes

// Reads a decimal number as the DOS runtime's atoi does: leading white space, an optional sign,
// digits up to the first non-digit; no digits read as 0. The value is the low 16 bits of what
// was read. Written out because strtol saturates on overflow where this must wrap.
static short ReadNumber(const char* text) {
  while (*text == ' ' || (*text >= '\t' && *text <= '\r')) text++;
  int negative = 0;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  unsigned long value = 0;
  while (*text >= '0' && *text <= '9') value = value * 10 + (unsigned long)(*text++ - '0');
  if (negative) value = 0UL - value;
  return (short)(unsigned short)(value & 0xFFFF);
}

// INT 10h AH=00h: mode 13h, 320x200 in 256 colours (the display memory is cleared).
void SetupSVGA256(void) {
  struct REGPACK r;
  memset(&r, 0, sizeof r);
  r.r_ax = 0x0013;
  intr(0x10, &r);
}

// INT 10h AH=00h: mode 3, 80x25 colour text (the screen is cleared).
void restorecrtmode(void) {
  struct REGPACK r;
  memset(&r, 0, sizeof r);
  r.r_ax = 0x0003;
  intr(0x10, &r);
}

// INT 10h AX=1012h: all 256 colour registers from CurrentPal in one call (BX first, CX count,
// ES:DX the table).
void ChangeToPalette(void) {
  struct REGPACK r;
  memset(&r, 0, sizeof r);
  r.r_ax = 0x1012;
  r.r_bx = 0;
  r.r_cx = 256;
  far_address(CurrentPal, &r.r_es, &r.r_dx);
  intr(0x10, &r);
}

void SetPalToZero(void) {
  for (int color = 0; color < 256; color++)
    for (int hue = 0; hue < 3; hue++) CurrentPal[color * 3 + hue] = 0;
  ChangeToPalette();
}

// Loads the palette of picture num (1..3); for any other num CurrentPal is loaded unchanged.
void DisplayPicPal(short num) {
  const unsigned char* pal = num == 1 ? PicPal1 : num == 2 ? PicPal2 : num == 3 ? PicPal3 : 0;
  if (pal)
    for (int color = 0; color < 256; color++)
      for (int hue = 0; hue < 3; hue++) CurrentPal[color * 3 + hue] = pal[color * 3 + hue];
  ChangeToPalette();
}

// Copies columns minx..mostx, rows miny..mosty (inclusive) of picture num to the screen,
// moved by putx columns and puty rows. Pixels that would land off the 320x200 screen are
// skipped, each axis on its own. The source rectangle is the caller's to keep inside the
// picture.
void DisplayPicRect(short putx, short puty, short minx, short miny, short mostx, short mosty,
                    short num) {
  const unsigned char(*pic)[200] = num == 1 ? Pic1 : num == 2 ? Pic2 : num == 3 ? Pic3 : 0;
  if (!pic) return;
  unsigned char* screen = (unsigned char*)MK_FP(0xA000, 0);
  for (int y = miny; y <= mosty; y++) {
    int row = y + puty;
    if (row < 0 || row > 199) continue;
    for (int x = minx; x <= mostx; x++) {
      int column = x + putx;
      if (column < 0 || column > 319) continue;
      screen[row * 320 + column] = pic[x][y];
    }
  }
}

// Reads the key that ended the wait whole: an extended key's 0 and its scan code, so that
// nothing of it is left for the reader.
static void ReadWholeKey(void) {
  if (getch() == 0) getch();
}

static int PressCounts;  // function 5 is answered: cleared once it is seen that no driver does

// True once any button has been pressed since the counters were last read: catches a button
// released and pressed again between two status reads. A driver answers function 5 with its
// button state word in AX; with no driver (a viewer started by hand with a mouse flag) every
// register comes back as it went in: AX the function number 5 and BX the button number, which
// is no count. A state word of 5 (left and middle down) is a driver's only when the status read
// just before showed both buttons held. Button 0 is asked first, so that with no driver BX is 0
// again, the state word the status reads then find.
static int NewPress(short status_seen) {
  int pressed = 0;
  for (short which = 0; which < 3 && PressCounts; which++) {
    short button = which, status = 0, presses = 0, x = 0, y = 0;
    GetMouseButtonPressInfo(&button, &status, &presses, &x, &y);
    if (status == 5 && (status_seen & 5) != 5) {
      PressCounts = 0;
      return 0;
    }
    if (presses) pressed = 1;
  }
  return pressed;
}

// Waits for a key, or with a mouse for a key or a click. A button already held as the picture
// shows (the click that chose it in the reader's menu) counts only once it was released and
// pressed again. Then a key still waiting is read whole and dropped: with a mouse the key that
// ended the wait, without one the second code of the extended key that ended it, or a key
// typed after a plain one.
static void WaitKeyOrClick(void) {
  short mx = 0, my = 0, button = 0;
  if (Mouse) {
    PressCounts = 1;
    GetMouseStatus(&mx, &my, &button);
    short held = button;  // buttons down at show time, dropped bit by bit as they come up
    NewPress(button);     // resets the press counters: only presses from now on count
    for (;;) {
      GetMouseStatus(&mx, &my, &button);
      held &= button;
      if (button & ~held) break;
      if (NewPress(button)) break;
      if (kbhit()) break;
    }
  } else {
    getch();
  }
  if (kbhit()) ReadWholeKey();
}

int main(int argc, char** argv) {
  short n;
  if (argc != 4) {
    printf("\n\nBad parameters!\n\n");
    return 1;
  }
  n = ReadNumber(argv[1]);
  Mouse = ReadNumber(argv[3]);
  if (n < 1 || n > 3) {
    printf("\n\nBad parameters!\n\n");
    return 1;
  }
  if (strcmp(argv[2], LaunchToken) != 0) {
    printf("\n\nBad parameters!\n\n");
    return 1;
  }
  SetupSVGA256();
  SetPalToZero();
  DisplayPicRect(0, 0, pminx, pminy, pmaxx, pmaxy, n);
  DisplayPicPal(n);
  WaitKeyOrClick();
  restorecrtmode();
  return 0;
}
