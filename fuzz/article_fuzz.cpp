// article_fuzz.cpp - any ZIB1.DAT through the whole article viewer.
//
// The input is laid out as for datafile_fuzz.cpp (first byte: record and mouse; the rest: the
// record's bytes at its offset). The record is read and shown as a screen, and an article
// record is opened from its menu item with ShowArticle: scrolled by keys (by the scroll bar and
// a thumb drag too when there is a mouse), left with Escape, the main menu drawn again. The
// viewer must leave on Escape with its position inside the article. Slower than the data file
// target (whole screens drawn), so it gets bounded runs only.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "headless/headless.h"
#include "record_file.h"
#include "zibmain.h"
#include "zibmouse.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  record_file::make_scratch("article");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const auto [record, mouse] = record_file::write(data, size);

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
  record_file::go_home();
  return 0;
}
