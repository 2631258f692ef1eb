// zibmouse.h - ZIBMOUSE: one procedure per mouse driver function (INT 33h).
//
// Linked into the reader and both viewer builds. Every procedure but InitMouse returns at once
// while the program's flag Mouse is 0, so callers use them freely with or without a driver.
// Positions are driver pixels (8 by 8 to a text cell in 80x25 text mode); button state words
// have bit 0 left, bit 1 right, bit 2 middle.
#pragma once

#include "dos.h"

extern short Mouse;         // defined by each program: non-zero when a driver is present
extern struct REGPACK reg;  // the module's register block, shared by all procedures but the arrow

short InitMouse(void);  // resets the driver; 1 when it answered, else 0 (ignores Mouse)
void ShowMouse(void);
void HideMouse(void);
void GetMouseStatus(short* x, short* y, short* button);      // pixels and button state
void GetTextMouseStatus(short* x, short* y, short* button);  // 1-based text cell, buttons
void SetMousePosition(int x, int y);
void GetMouseButtonPressInfo(short* button, short* buttonstatus, short* presses, short* x,
                             short* y);
void GetMouseButtonReleaseInfo(short* button, short* buttonstatus, short* presses, short* x,
                               short* y);
void SetMouseMinMaxX(int Xmin, int Xmax);
void SetMouseMinMaxY(int Ymin, int Ymax);
void MouseGraphicArrow(void);  // the arrow shape for graphics modes, hot spot (-1, -1)
void GetMouseMotionCounters(short* xcounter, short* ycounter);
void SetMouseMickeyRatio(int x, int y);  // range-checked: 0..32767 each, else a message
void SetMouseProtectPosition(int x1, int y1, int x2, int y2);

extern const unsigned short ArrowMask[32];  // screen masks rows 0-15, then cursor masks 0-15
