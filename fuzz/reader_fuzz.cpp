// reader_fuzz.cpp - the whole reader, start to end, under any keys and mouse moves.
//
// ZIBMAIN's main runs on a fresh headless PC in a scratch directory with a small data file of
// its own (two screens, fourteen articles of various lengths). The first input byte sets the
// DOS cursor row (how much the wipes cover), whether a mouse driver is present, and what a
// viewer start returns (0, 1, or -1 for a viewer that cannot start); every following pair of
// bytes is one scripted event: a key the reader knows, any plain or extended key, a pointer
// move or click, or a pause. When the script runs out the headless host stops the program.
// The reader must never fail, must return 0 when it quits, and must keep its menu state valid.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "headless/headless.h"
#include "record_file.h"
#include "zibmain.h"

int ZibMainForTests();

namespace {

// Two screens with colours and cursor moves, then articles of 1 to 320 lines, some with long
// lines, tabs and control bytes.
std::string data_file() {
  std::string file(TextOff[15] + 1, '\xFA');
  auto put = [&file](int record, const std::string& bytes) {
    const size_t start = TextOff[record - 1] + 1;
    if (file.size() < start + bytes.size() + 1) file.resize(start + bytes.size() + 1, '\xFA');
    file.replace(start, bytes.size(), bytes);
    file[start + bytes.size()] = '\xFA';
  };
  put(1, "\x1b[2J\x1b[1;37;44m MAIN \x1b[0m\r\n\r\n\x1b[3;1H\x1b[K\x1b[24;1Hfoot");
  put(2, "\x1b[1;1H\x1b[33mFRAME\x1b[5;79H\x18\x1b[23;79H\x19\x1b[0m");
  const int lines[14] = {1, 16, 17, 18, 40, 100, 299, 300, 320, 3, 72, 17, 5, 150};
  for (int n = 3; n <= 16; ++n) {
    std::string text;
    for (int i = 1; i <= lines[n - 3]; ++i) {
      text += "line " + std::to_string(i);
      if (i % 7 == 0) text += std::string(90, 'w');  // wraps
      if (i % 11 == 0) text += "\t\x07\x1b[2J";
      text += "\r\n";
    }
    put(n, "Title of record " + std::to_string(n) + "\xFA" + "Author\x07\x08\x0a\x0d" + "x\xFA" + text);
  }
  return file;
}

void reset_reader() {
  currentmenu = 1;
  currentselect = 1;
  done = 0;
  pic = 1;
  Mouse = 0;
  article = 1;
  lastline = 0;
  currentline = 1;
  percent = 0;
  x1 = y1 = x2 = y2 = 0;
  dosx = dosy = 1;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  record_file::make_scratch("reader");
  std::ofstream(record_file::scratch + "/ZIB1.DAT", std::ios::binary) << data_file();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  if (chdir(record_file::scratch.c_str()) != 0) std::abort();
  reset_reader();

  zib::HeadlessOptions options;
  options.cursor_y = 1 + data[0] % 25;
  options.mouse = data[0] & 0x40;
  options.idle_limit_ms = 100;
  zib::Headless pc(options);
  const int child_status = (data[0] >> 6) == 3 ? -1 : (data[0] >> 7);
  pc.on_spawn([child_status](const std::string&, const std::vector<std::string>&) { return child_status; });

  static constexpr uint8_t kScans[] = {72, 80, 75, 77, 73, 81, 71, 79};  // arrows, pages, ends
  for (size_t i = 1; i + 1 < size; i += 2) {
    const uint8_t op = data[i], arg = data[i + 1];
    const int64_t after = 1 + (op >> 4) % 4;
    switch (op % 16) {
      case 0: pc.key(27, 1, after); break;
      case 1: pc.key(13, 28, after); break;
      case 2: pc.key(32, 57, after); break;
      case 3: case 4: case 5: case 6: case 7: pc.extended(kScans[arg % 8], after); break;
      case 8: pc.key(arg, 0, after); break;       // any plain key
      case 9: pc.extended(arg, after); break;     // any extended key
      case 10: case 11: case 12: case 13:         // the pointer somewhere, buttons held or not
        pc.mouse(1 + arg % 80, 1 + (arg * 7 + op) % 25, (op >> 4) & 7, after);
        break;
      case 14:                                    // the scroll bar column, where the viewer acts
        pc.mouse(79, 4 + arg % 21, (op >> 4) & 3, after);
        break;
      case 15: pc.key(0, 0, after + arg); break;  // a pause, then a NUL key
    }
  }

  int status = 0;
  try {
    status = ZibMainForTests();
  } catch (const zib::ScriptExhausted&) {
    status = 0;  // stopped while waiting for more input
  }
  if (status != 0) std::abort();
  if (currentmenu < 1 || currentmenu > 6) std::abort();
  if (currentselect < 1 || currentselect > NumSelect[currentmenu - 1]) std::abort();
  record_file::go_home();
  return 0;
}
