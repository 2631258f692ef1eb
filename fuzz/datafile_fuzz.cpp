// datafile_fuzz.cpp - any ZIB1.DAT through the reader's ShowAscii and ReadInArticle.
//
// The first input byte picks the record (1..16) and whether a mouse driver is present; the
// rest is the record's bytes from its offset on (a hole before it, so the file has the size the
// record's place implies, with the screen records in it empty). An input of one byte with bit
// 6 set runs without a data file. Each run is a fresh headless PC working in a scratch
// directory of this process. After the calls the article memory must be sound (lastline
// 1..300) and the text window must draw at both ends. (article_fuzz.cpp runs the whole article
// viewer on such files.)
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "headless/headless.h"
#include "record_file.h"
#include "zibmain.h"
#include "zibmouse.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  record_file::make_scratch("datafile");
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
  record_file::go_home();
  return 0;
}
