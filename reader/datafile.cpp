// datafile.cpp - ZIB1.DAT: screen records to the console, article records into the article
// memory. The file is opened, read byte by byte and closed for every record; records and
// fields end at the first 0xFA or 0xFF or at the end of the file. Only a regular file counts as
// the data file (dos_fopen): anything else is reported as not found.
#include <stdio.h>
#include <string.h>

#include "conio.h"
#include "dos.h"
#include "zibmain.h"
#include "zibmouse.h"

const char* datafile1 = "ZIB1.DAT";  // the data file, in the current directory
short article = 1;                   // the record ShowAscii and ReadInArticle read next
unsigned char Title[20];             // title of the article read last, space-padded
unsigned char Author[20];            // author of the article read last, space-padded
unsigned char Buffer[300][72];       // text of the article read last, spaces where none
short lastline = 0;                  // line ends read into Buffer, 1..300; 0 when cleared

// Gives the next byte of a record, or -1 at its end: 0xFA, 0xFF, end of file or a read error.
static int RecordByte(FILE* file) {
  int c = fgetc(file);
  if (c == EOF || c == 0xFA || c == 0xFF) return -1;
  return c;
}

static void DataFileMissing(void) {
  textcolor(140);
  textbackground(BLACK);
  printf("ERROR: ");
  textcolor(LIGHTRED);
  printf("%s data file not found!\n", datafile1);
  textcolor(WHITE);
}

void ClearBuffer(void) {
  memset(Buffer, ' ', sizeof Buffer);
  memset(Title, ' ', sizeof Title);
  memset(Author, ' ', sizeof Author);
  lastline = 0;
}

// Clears the screen and sends record `article` to standard output, where the console's ANSI
// driver carries out its escape sequences.
void ShowAscii(void) {
  FILE* file;
  int c;
  HideMouse();
  clrscr();
  file = dos_fopen(datafile1, "rb");
  if (!file) {
    DataFileMissing();
    ShowMouse();
    return;
  }
  fseek(file, TextOff[article - 1] + 1L, SEEK_SET);
  while ((c = RecordByte(file)) >= 0) putchar(c);
  fclose(file);
  NormalText();
  ShowMouse();
}

// Reads one field into a 20-byte slot: the first 20 bytes kept, the rest read and dropped.
static void ReadField(FILE* file, unsigned char* field) {
  int c, count = 0;
  while ((c = RecordByte(file)) >= 0)
    if (count < 20) field[count++] = (unsigned char)c;
}

// Loads record `article`: title, author, then the text laid into Buffer. CR returns to column
// 0, LF goes on a line at the same column, a 73rd character wraps; reading stops at the 300th
// line end, so nothing is written outside Buffer.
void ReadInArticle(void) {
  FILE* file;
  int c, line = 0, column = 0;
  ClearBuffer();
  file = dos_fopen(datafile1, "rb");
  if (!file) {
    DataFileMissing();
    lastline = 1;
    return;
  }
  fseek(file, TextOff[article - 1] + 1L, SEEK_SET);
  ReadField(file, Title);
  ReadField(file, Author);
  while ((c = RecordByte(file)) >= 0) {
    if (c == 0x0D) {
      column = 0;
    } else if (c == 0x0A) {
      if (++line >= 300) break;
    } else {
      if (column == 72) {
        column = 0;
        if (++line >= 300) break;
      }
      Buffer[line][column++] = (unsigned char)c;
    }
  }
  lastline = (short)(line == 0 ? 1 : line);
  fclose(file);
  NormalText();
}
