// dos_screen_fuzz.cpp - any pane capture through the DOS screen parser.
//
// At start-up inside tmux the terminal host reads the user's pane (`capture-pane -p -e`) and
// parses it into the PC's first screen. The pane shows whatever the user had there, so the
// parser must take any bytes: the first two input bytes are the cursor tmux reports (0-based,
// any value up to 255), the rest is the capture. The cursor must land on the 80x25 screen.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "terminal/dos_screen.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const std::string_view capture(reinterpret_cast<const char*>(data + 2), size - 2);
  const zib::terminal::DosScreen screen = zib::terminal::parse_pane_capture(capture, data[0], data[1]);
  if (screen.cursor_x < 1 || screen.cursor_x > zib::kColumns || screen.cursor_y < 1 ||
      screen.cursor_y > zib::kRows)
    std::abort();
  return 0;
}
