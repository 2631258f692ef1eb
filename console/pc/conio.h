// conio.h - Borland-style console I/O on the emulated PC.
//
// Called by the magazine's programs (reader, viewer). Every call works on the one emulated PC
// of the process; the first call of any console, BIOS or mouse function takes the screen
// (see machine.h). Positions are 1-based; x and y of gotoxy/wherex/wherey are relative to the
// current window.
#pragma once

enum COLORS {
  BLACK, BLUE, GREEN, CYAN, RED, MAGENTA, BROWN, LIGHTGRAY,
  DARKGRAY, LIGHTBLUE, LIGHTGREEN, LIGHTCYAN, LIGHTRED, LIGHTMAGENTA, YELLOW, WHITE
};
enum { BLINK = 128 };
enum text_modes { BW80 = 2, C80 = 3 };

#define _NOCURSOR 0
#define _SOLIDCURSOR 1
#define _NORMALCURSOR 2

// Sets 80x25 colour text mode: the screen cleared in 07h, the window the whole screen, the
// attribute the one under the cursor when the program started, blink cleared.
void textmode(int mode);
// Sets the window (screen columns and rows, inclusive), cursor to its top-left; ignored unless
// 1 <= left <= right <= 80 and 1 <= top <= bottom <= 25.
void window(int left, int top, int right, int bottom);
// Moves the cursor to column x, row y of the window; ignored outside the window.
void gotoxy(int x, int y);
int wherex();
int wherey();
// Foreground and blink from bits 0-3 and 7 of color.
void textcolor(int color);
// Background from bits 0-2 of color.
void textbackground(int color);
// Fills the window with spaces in the current attribute; cursor to the window's top-left.
void clrscr();
// Writes at the cursor in the current attribute, inside the window. 7 beeps, 8 moves left
// (not past the window's left column), 10 moves down a row in the same column, 13 goes to the
// window's left column; after the last column the cursor goes to column 1 of the next row, and
// past the bottom row the window scrolls up one row.
int cprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
int putch(int c);
// 0 hides the hardware cursor; 1 a solid block; 2 the normal underline (scan lines 6-7).
void _setcursortype(int type);
// Non-zero when a key waits in the BIOS keyboard buffer; never blocks. Gives up the time slice
// for about a millisecond when nothing waits and nothing changed, as under a multitasker.
int kbhit();
// Waits for a key, no echo. An extended key gives 0, then its scan code on the next call.
int getch();
