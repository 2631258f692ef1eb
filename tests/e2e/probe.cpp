// probe.cpp - the terminal host's end-to-end test program (built for the tests only).
//
// Draws through conio, standard output (ANSI) and the text buffer, and shows on its screen
// what it receives: the getch codes (row 20) and the mouse driver's function 3 state (row 21).
// Keys with a job: '#' clears the key log, 'q' quits (0), 'x' calls exit(3), 'a' aborts,
// 's' starts itself as a child ("probe child", which waits for a key and ends with 7),
// 'g' shows a picture in mode 13h until the next key, 'c' toggles the hardware cursor.
// With ZIB_PROBE_PIDFILE set, the process id is written there at start.
#include <conio.h>
#include <dos.h>
#include <process.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int dos_x = 1, dos_y = 1;
bool cursor_on = true;
std::string key_log;

void write_row(int y, const std::string& text, int color, int background) {
  window(1, y, 80, y);
  textcolor(color);
  textbackground(background);
  clrscr();
  cprintf("%s", text.c_str());
  window(1, 1, 80, 25);
}

void draw() {
  char line[80];
  std::snprintf(line, sizeof line, "START %d %d", dos_x, dos_y);
  write_row(12, line, YELLOW, BLUE);
  gotoxy(1, 13);
  std::printf("\x1b[1;31mANSI RED\x1b[0m plain");
  // Bytes that are controls to a terminal, straight into the buffer: they show as glyphs.
  auto* video = static_cast<uint8_t*>(MK_FP(0xB800, 0));
  const uint8_t raw[] = {1, 2, 3, 27, 155, 7, 0, 255, 13, 10, 'Z'};
  for (size_t i = 0; i < sizeof raw; ++i) {
    video[(13 * 80 + i) * 2] = raw[i];
    video[(13 * 80 + i) * 2 + 1] = 0x07;
  }
  write_row(16, "READY", LIGHTGREEN, BLACK);
  write_row(20, "KEYS:" + key_log, LIGHTGRAY, BLACK);
}

void picture() {
  REGPACK r{};
  r.r_ax = 0x13;
  intr(0x10, &r);
  static uint8_t palette[256 * 3];
  for (int i = 0; i < 256; ++i) {
    palette[i * 3] = static_cast<uint8_t>(i / 4);
    palette[i * 3 + 1] = static_cast<uint8_t>((255 - i) / 4);
    palette[i * 3 + 2] = 32;
  }
  r = {};
  r.r_ax = 0x1012;
  r.r_bx = 0;
  r.r_cx = 256;
  far_address(palette, &r.r_es, &r.r_dx);
  intr(0x10, &r);
  auto* frame = static_cast<uint8_t*>(MK_FP(0xA000, 0));
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) frame[y * 320 + x] = static_cast<uint8_t>(x * 256 / 320);
  getch();
  r = {};
  r.r_ax = 0x03;
  intr(0x10, &r);
}

int child() {
  textcolor(WHITE);
  textbackground(MAGENTA);
  clrscr();
  cprintf("CHILD READY");
  getch();
  return 7;
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* pidfile = std::getenv("ZIB_PROBE_PIDFILE")) {
    if (FILE* f = std::fopen(pidfile, "w")) {
      std::fprintf(f, "%d\n", static_cast<int>(getpid()));
      std::fclose(f);
    }
  }
  if (argc > 1 && std::strcmp(argv[1], "child") == 0) return child();

  dos_x = wherex();  // the first call takes the screen: the DOS cursor
  dos_y = wherey();
  REGPACK r{};
  r.r_ax = 0;
  intr(0x33, &r);
  const bool mouse = r.r_ax == 0xFFFF;
  if (mouse) {
    r = {};
    r.r_ax = 1;
    intr(0x33, &r);
  }
  draw();
  write_row(15, mouse ? "MOUSE DRIVER" : "NO MOUSE", LIGHTGRAY, BLACK);

  int last_x = -1, last_y = -1, last_b = -1;
  for (;;) {
    if (mouse) {
      r = {};
      r.r_ax = 3;
      intr(0x33, &r);
      if (r.r_cx != last_x || r.r_dx != last_y || r.r_bx != last_b) {
        last_x = r.r_cx;
        last_y = r.r_dx;
        last_b = r.r_bx;
        char line[80];
        std::snprintf(line, sizeof line, "MOUSE %d %d %d", last_x, last_y, last_b);
        write_row(21, line, LIGHTCYAN, BLACK);
      }
    }
    gotoxy(5, 24);
    _setcursortype(cursor_on ? _NORMALCURSOR : _NOCURSOR);
    if (!kbhit()) continue;
    const int c = getch();
    if (c == '#') {
      key_log.clear();
    } else {
      key_log += " " + std::to_string(c);
      if (key_log.size() > 70) key_log.erase(0, key_log.size() - 70);
    }
    write_row(20, "KEYS:" + key_log, LIGHTGRAY, BLACK);
    if (c == 'q') break;
    if (c == 'x') std::exit(3);
    if (c == 'a') std::abort();
    if (c == 'c') cursor_on = !cursor_on;
    if (c == 'g') {
      picture();
      draw();
    }
    if (c == 's') {
      const int status = spawnl(P_WAIT, argv[0], argv[0], "child", nullptr);
      draw();
      char line[80];
      std::snprintf(line, sizeof line, "CHILD %d", status);
      write_row(17, line, LIGHTGRAY, BLACK);
    }
  }
  textmode(C80);
  return 0;
}
