// datafile_fuzz.cpp - any ZIB1.DAT through the reader's ShowAscii and ReadInArticle.
//
// The first input byte picks the record (1..16) and whether a mouse driver is present; the
// rest is the record's bytes from its offset on (a hole before it, so the file has the size the
// record's place implies, with the screen records in it empty). An input of one byte with bit
// 6 set runs without a data file. Each run is a fresh headless PC working in a scratch
// directory of this process. After the calls the article memory must be sound (lastline
// 1..300) and the text window must draw at both ends. (article_fuzz.cpp runs the whole article
// viewer on such files.)
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "headless.h"
#include "zibmain.h"
#include "zibmouse.h"

namespace {

std::string scratch;  // this process's directory for ZIB1.DAT
std::string home;     // where the fuzzer was started (its corpus paths may be relative)

void remove_scratch() {
  std::error_code ignored;
  std::filesystem::remove_all(scratch, ignored);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/zib-fuzz-datafile.XXXXXX";
  if (!mkdtemp(pattern)) std::abort();
  scratch = pattern;
  home = std::filesystem::current_path();
  std::atexit(remove_scratch);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  if (chdir(scratch.c_str()) != 0) std::abort();
  const short record = static_cast<short>(1 + (data[0] & 0x0F));
  const bool mouse = data[0] & 0x80;
  if (size == 1 && (data[0] & 0x40)) {
    unlink("ZIB1.DAT");
  } else {
    const int fd = open("ZIB1.DAT", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) std::abort();
    const off_t offset = TextOff[record - 1];
    if (ftruncate(fd, offset) != 0) std::abort();
    // The screen records before an article end at once, so that the viewer's frame and the
    // main screen do not print the hole's zeros.
    const uint8_t end = 0xFA;
    for (int screen = 0; screen < 2; ++screen)
      if (TextOff[screen] + 1 < offset && pwrite(fd, &end, 1, TextOff[screen] + 1) != 1) std::abort();
    const ssize_t n = pwrite(fd, data + 1, size - 1, offset);
    close(fd);
    if (n != static_cast<ssize_t>(size - 1)) std::abort();
  }

  zib::HeadlessOptions options;
  options.mouse = mouse;
  zib::Headless pc(options);
  Mouse = static_cast<short>(InitMouse());

  article = record;
  ShowAscii();
  ReadInArticle();
  if (lastline < 1 || lastline > 300) std::abort();

  // Draw it as the article viewer opens it and at its end.
  currentline = lastline < 17 ? lastline : 17;
  percent = static_cast<short>(currentline * 100 / lastline);
  DrawPercent();
  DrawText();
  currentline = lastline;
  percent = 100;
  DrawPercent();
  DrawText();
  Mouse = 0;
  if (chdir(home.c_str()) != 0) std::abort();
  return 0;
}
