// input_decoder_fuzz.cpp - any terminal bytes, in any split and timing, through the decoder.
//
// The input is a sequence of chunks: a header byte (low 5 bits: chunk length - 1; high 3 bits:
// the pause before the chunk, in steps of 10 ms) and the chunk's bytes. Pauses let lone-ESC
// timeouts and cut-off sequences expire as they do when a user types slowly. After every call
// the events must be sane: mouse cells on the terminal's 1-based grid, only PC button bits.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "terminal/input_decoder.h"

using zib::terminal::InputDecoder;
using zib::terminal::InputEvent;

namespace {

void check(const std::vector<InputEvent>& events) {
  for (const InputEvent& e : events) {
    if (e.kind == InputEvent::Kind::mouse) {
      if (e.column < 1 || e.row < 1 || (e.buttons & ~7u) != 0) std::abort();
    } else if (e.kind != InputEvent::Kind::key) {
      std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InputDecoder decoder;
  std::vector<InputEvent> events;
  int64_t now = 1000000;
  size_t pos = 0;
  int chunks = 0;
  while (pos < size) {
    const uint8_t header = data[pos++];
    const size_t length = std::min<size_t>((header & 0x1F) + 1, size - pos);
    now += (header >> 5) * 10000;
    if (decoder.deadline_us() >= 0 && now >= decoder.deadline_us()) decoder.expire(now, events);
    decoder.feed(std::string_view(reinterpret_cast<const char*>(data + pos), length), now, events);
    pos += length;
    check(events);
    events.clear();
    // Now and then the terminal is handed to a child and back.
    if (++chunks % 17 == 0 && (header & 0x1F) == 0x1F) decoder.reset();
  }
  now += InputDecoder::kEscapeTimeoutUs;
  decoder.expire(now, events);
  check(events);
  if (decoder.deadline_us() != -1) std::abort();  // everything pending is settled by now
  return 0;
}
