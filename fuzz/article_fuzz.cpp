// article_fuzz.cpp - any ZIB1.DAT through the whole article viewer.
//
// The input is laid out as for datafile_fuzz.cpp (first byte: record and mouse; the rest: the
// record's bytes at its offset). The record is read and shown as a screen, and an article
// record is opened from its menu item with ShowArticle: scrolled by keys (by the scroll bar and
// a thumb drag too when there is a mouse), left with Escape, the main menu drawn again. The
// viewer must leave on Escape with its position inside the article. Slower than the data file
// target (whole screens drawn), so it gets bounded runs only.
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
  char pattern[] = "/tmp/zib-fuzz-article.XXXXXX";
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

  if (record >= 3) {
    // The article viewer on it, as its menu item opens it: scrolled by keys (and by the scroll
    // bar and a thumb drag when there is a mouse), then left with Escape.
    currentmenu = 1;
    currentselect = static_cast<short>(record - 2);
    while (currentselect > NumSelect[currentmenu - 1]) currentselect -= NumSelect[currentmenu++ - 1];
    for (int scan : {79, 73, 72, 81, 71, 80}) pc.extended(scan);
    if (mouse) {
      pc.mouse(79, 23, 1);
      pc.mouse(79, 20, 0, 2);
      pc.mouse(79, 20, 1, 2);
      pc.mouse(79, 20, 0, 2);
      pc.mouse(79, 6, 1, 2);
      pc.mouse(79, 12, 1, 2);
      pc.mouse(79, 12, 0, 2);
    }
    pc.key(27, 1, 2);
    try {
      ShowArticle();
    } catch (const zib::ScriptExhausted&) {
      std::abort();  // Escape must leave the article viewer
    }
    if (currentline < 1 || currentline > lastline || percent < 0 || percent > 100) std::abort();
  }
  Mouse = 0;
  if (chdir(home.c_str()) != 0) std::abort();
  return 0;
}
