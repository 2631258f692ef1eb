// zibmouse.cpp - ZIBMOUSE: the mouse driver's functions on INT 33h.
//
// Each procedure sets the registers its function takes in the shared block reg, issues the
// interrupt with intr (which loads the registers from the block and stores them back), and
// reads its results from the block. Registers a procedure does not set keep what the previous
// call left; none of the functions used here reads them.
#include "zibmouse.h"

#include <stdio.h>

struct REGPACK reg;  // shared register block of all procedures but MouseGraphicArrow

// Arrow pointing up and to the left: white body, black outline, white tail below. 16 screen-mask
// words (rows 0-15) then 16 cursor-mask words; bit 15 is the leftmost pixel. The driver shows
// each pixel as (screen AND screen mask) XOR cursor mask.
const unsigned short ArrowMask[32] = {
    0x9FFF, 0x8FFF, 0x87FF, 0x83FF, 0x81FF, 0x80FF, 0x807F, 0x803F,  // screen mask 0-7
    0x801F, 0x800F, 0x80FF, 0x887F, 0x987F, 0xFC3F, 0xFC3F, 0xFEFF,  // screen mask 8-15
    0x0000, 0x2000, 0x3000, 0x3800, 0x3C00, 0x3E00, 0x3F00, 0x3F80,  // cursor mask 0-7
    0x3FC0, 0x3FE0, 0x3E00, 0x2300, 0x0300, 0x0180, 0x0180, 0x0000,  // cursor mask 8-15
};  // the arrow's screen masks, then its cursor masks

static void MouseCall(unsigned short function) {
  reg.r_ax = function;
  intr(0x33, &reg);
}

// Function 0: an installed driver resets itself and answers AX = FFFFh; without one AX stays 0.
short InitMouse(void) {
  MouseCall(0x00);
  return reg.r_ax != 0 ? 1 : 0;
}

void ShowMouse(void) {
  if (!Mouse) return;
  MouseCall(0x01);
}

void HideMouse(void) {
  if (!Mouse) return;
  MouseCall(0x02);
}

void GetMouseStatus(short* x, short* y, short* button) {
  if (!Mouse) return;
  MouseCall(0x03);
  *x = (short)reg.r_cx;
  *y = (short)reg.r_dx;
  *button = (short)reg.r_bx;
}

// Function 3 in text cells: 8 driver units to a cell, (0, 0) is cell (1, 1).
void GetTextMouseStatus(short* x, short* y, short* button) {
  if (!Mouse) return;
  MouseCall(0x03);
  *x = (short)(reg.r_cx / 8 + 1);
  *y = (short)(reg.r_dx / 8 + 1);
  *button = (short)reg.r_bx;
}

void SetMousePosition(int x, int y) {
  if (!Mouse) return;
  reg.r_cx = (unsigned short)x;
  reg.r_dx = (unsigned short)y;
  MouseCall(0x04);
}

// Functions 5 and 6 take the button number in BX and answer the state word in AX, the count
// since the last such call in BX and the position of the last press or release in CX, DX.
static void ButtonInfo(unsigned short function, short* button, short* buttonstatus, short* presses,
                       short* x, short* y) {
  reg.r_bx = (unsigned short)*button;
  MouseCall(function);
  *buttonstatus = (short)reg.r_ax;
  *presses = (short)reg.r_bx;
  *x = (short)reg.r_cx;
  *y = (short)reg.r_dx;
}

void GetMouseButtonPressInfo(short* button, short* buttonstatus, short* presses, short* x,
                             short* y) {
  if (!Mouse) return;
  ButtonInfo(0x05, button, buttonstatus, presses, x, y);
}

void GetMouseButtonReleaseInfo(short* button, short* buttonstatus, short* presses, short* x,
                               short* y) {
  if (!Mouse) return;
  ButtonInfo(0x06, button, buttonstatus, presses, x, y);
}

void SetMouseMinMaxX(int Xmin, int Xmax) {
  if (!Mouse) return;
  reg.r_cx = (unsigned short)Xmin;
  reg.r_dx = (unsigned short)Xmax;
  MouseCall(0x07);
}

void SetMouseMinMaxY(int Ymin, int Ymax) {
  if (!Mouse) return;
  reg.r_cx = (unsigned short)Ymin;
  reg.r_dx = (unsigned short)Ymax;
  MouseCall(0x08);
}

// Function 9 with a register block of its own: BX, CX the hot spot, ES:DX the mask table.
void MouseGraphicArrow(void) {
  if (!Mouse) return;
  struct REGPACK arrow = {};
  arrow.r_ax = 0x09;
  arrow.r_bx = 0xFFFF;
  arrow.r_cx = 0xFFFF;
  far_address(ArrowMask, &arrow.r_es, &arrow.r_dx);
  intr(0x33, &arrow);
}

void GetMouseMotionCounters(short* xcounter, short* ycounter) {
  if (!Mouse) return;
  MouseCall(0x0B);
  *xcounter = (short)reg.r_cx;
  *ycounter = (short)reg.r_dx;
}

void SetMouseMickeyRatio(int x, int y) {
  if (!Mouse) return;
  if (x < 0 || x > 32767) {
    printf("\nSetMouseMickeyRatio Error : X value out of range\n");
    return;
  }
  if (y < 0 || y > 32767) {
    printf("\nSetMouseMickeyRatio Error : Y value out of range\n");
    return;
  }
  reg.r_cx = (unsigned short)x;
  reg.r_dx = (unsigned short)y;
  MouseCall(0x0F);
}

void SetMouseProtectPosition(int x1, int y1, int x2, int y2) {
  if (!Mouse) return;
  reg.r_cx = (unsigned short)x1;
  reg.r_dx = (unsigned short)y1;
  reg.r_si = (unsigned short)x2;
  reg.r_di = (unsigned short)y2;
  MouseCall(0x10);
}
