// zibmain.h - ZIBMAIN's procedures and the globals its parts share.
//
// The reader is plain procedures over global state: the menu tables and the reader state
// (main.cpp), the menu bar and box (menus.cpp), the data file and the article memory
// (datafile.cpp), the article viewer (article.cpp), the picture launcher (launch.cpp) and the
// DOS screen save and wipe (dosscreen.cpp). Menus and items are numbered from 1 and the tables
// stored from 0. A translation unit that includes this header must not include <math.h> or
// <cmath>: the C library declares functions named y1 and j1 there.
#pragma once

#include "textoff.h"

// Reader state (main.cpp); the menu tables, the record offsets and the picture tables are the
// issue's, made from its manifest at build time (zibpack tables).
extern short currentmenu;                   // the open menu, 1..6
extern short currentselect;                 // the highlighted item of the open menu
extern short done;                          // non-zero ends the main loop
extern short pic;                           // the picture ShowVGA shows next, 1..6
extern short Mouse;                         // 1 when a mouse driver answered at start-up
extern const char* const TBStrings[6];      // titles of the menu bar
extern const short TBLOCX[6];               // column of each title's first character, row 3
extern const short NumSelect[6];            // item count of each menu
extern const char* const SELStrings[6][5];  // item texts, "" beyond a menu's count
extern void (*Action[6][5])(void);          // what each item runs; filled by InitVars

void InitVars(void);
void QuitMenu(void);

// Menu bar and pop-up box (menus.cpp). Code that must see <math.h> (the unit tests) defines
// ZIB_READER_NO_BOX and reaches the box another way.
#ifndef ZIB_READER_NO_BOX
extern short x1, y1, x2, y2;  // the open menu's box, frame included, in screen cells
#endif

void NormalText(void);
void DrawToolBar(void);
void DrawMainMenu(void);
void DrawMenu(void);
void PopUp(void);
void DrawMenuSelects(void);
void EraseMenu(void);

// Data file and article memory (datafile.cpp); TextOff is declared in textoff.h.
extern const char* datafile1;          // "ZIB1.DAT", looked for in the current directory
extern short article;                  // the record ShowAscii and ReadInArticle read
extern unsigned char Title[20];        // title of the article read last, space-padded
extern unsigned char Author[20];       // author of the article read last, space-padded
extern unsigned char Buffer[300][72];  // text of the article read last, line by line
extern short lastline;                 // text lines of the article read last, 1..300

void ClearBuffer(void);
void ShowAscii(void);
void ReadInArticle(void);

// Article viewer (article.cpp).
extern short currentline;  // last visible line of the article, from 1
extern short percent;      // position shown by the scroll bar and the percentage, 0..100

void ShowArticle(void);
void DrawText(void);
void DrawPercent(void);

// Picture launcher (launch.cpp).
extern const char* const LaunchTable[6][2];  // viewer file and picture argument of pic 1..6
extern const short ItemPic[4];               // the pic of each item of menu 5

void ShowAPic(void);
void ShowVGA(void);

// DOS screen save and wipe (dosscreen.cpp).
extern unsigned short DosBuffer[25][80];  // the DOS screen as found, cell words
extern short dosx, dosy;                  // the DOS cursor as found, 1-based

void DosOff(void);
void DosOn(void);
