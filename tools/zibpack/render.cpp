// render.cpp - a screen record carried out by the platform's ANSI driver on a Video of our own.
#include "render.h"

#include <algorithm>

#include "ansi.h"

namespace zibpack {

Rendered render_screen(const std::string& bytes) {
  zib::Video video;
  video.text.fill(0x0720);  // ShowAscii's clrscr, in the reader's grey on black
  video.cursor_x = video.cursor_y = 1;
  zib::AnsiConsole console(video);
  console.set_attribute(0x07);  // the reader's attribute reset after every record

  Rendered rendered;
  int64_t offset = 0;
  console.on_scroll = [&] { rendered.scrolls.push_back(offset); };
  console.on_video_mode = [&](int) { rendered.mode_sets.push_back(offset); };
  console.on_bell = [&] { rendered.bells.push_back(offset); };
  auto before = video.text;
  for (; offset < static_cast<int64_t>(bytes.size()); ++offset) {
    const auto byte = static_cast<uint8_t>(bytes[offset]);
    if (byte == '\n') console.put('\r');  // standard output in text mode
    console.put(byte);
    // Whole-screen comparison: J, K and scrolls change cells without a cell write.
    if (video.text != before) {
      rendered.last_change = offset;
      before = video.text;
    }
  }
  std::copy(video.text.begin(), video.text.end(), rendered.cells.begin());
  return rendered;
}

}  // namespace zibpack
