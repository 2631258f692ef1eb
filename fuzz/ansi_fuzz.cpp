// ansi_fuzz.cpp - any bytes to the DOS console's ANSI driver.
//
// The first two input bytes place the cursor, the third sets the attribute; the rest goes to
// one console in a single write and to a second one in pieces (cut where the fourth byte's
// bits say, fed by write and by put). Both must end in the same state: a sequence cut across
// writes means the same as a whole one. After every piece the cursor must be on the screen,
// the mode one the display knows, and every reported cell and 6n answer well formed.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "ansi.h"

using zib::AnsiConsole;
using zib::Video;

namespace {

void check_video(const Video& v) {
  if (v.cursor_x < 1 || v.cursor_x > zib::kColumns || v.cursor_y < 1 || v.cursor_y > zib::kRows)
    std::abort();
  if (v.mode != 3 && v.mode != 0x13) std::abort();
}

void observe(AnsiConsole& console, Video& video) {
  console.on_video_mode = [&video](int mode) { zib::set_video_mode(video, mode); };
  console.on_cell = [](int x, int y) {
    if (x < 1 || x > zib::kColumns || y < 1 || y > zib::kRows) std::abort();
  };
  console.on_report = [](std::string_view answer) {
    // ESC [ row ; column R
    if (answer.size() < 6 || answer.size() > 10 || answer[0] != 0x1B || answer[1] != '[' ||
        answer.back() != 'R')
      std::abort();
  };
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  Video whole, pieces;
  for (Video* v : {&whole, &pieces}) {
    v->text.fill(0x0720);
    v->cursor_x = 1 + data[0] % zib::kColumns;
    v->cursor_y = 1 + data[1] % zib::kRows;
  }
  AnsiConsole a(whole), b(pieces);
  observe(a, whole);
  observe(b, pieces);
  a.set_attribute(data[2]);
  b.set_attribute(data[2]);
  const uint8_t cuts = data[3];
  data += 4;
  size -= 4;

  a.write(std::string_view(reinterpret_cast<const char*>(data), size));
  check_video(whole);

  size_t pos = 0;
  unsigned step = 0;
  while (pos < size) {
    const size_t length = std::min<size_t>(1 + ((cuts >> (step % 8)) & 7) * (step % 5 + 1), size - pos);
    if (step % 3 == 0) {
      for (size_t i = 0; i < length; ++i) b.put(data[pos + i]);
    } else {
      b.write(std::string_view(reinterpret_cast<const char*>(data + pos), length));
    }
    check_video(pieces);
    pos += length;
    ++step;
  }

  if (whole.mode != pieces.mode || whole.cursor_x != pieces.cursor_x ||
      whole.cursor_y != pieces.cursor_y || whole.text != pieces.text ||
      a.attribute() != b.attribute() || a.wrap() != b.wrap() || a.scrolls != b.scrolls)
    std::abort();
  return 0;
}
