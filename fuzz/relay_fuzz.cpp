// relay_fuzz.cpp - any bytes on the window relay's channel, read by either side.
//
// The first byte picks the reader (bit 0: the parent's, reading a child; else the child's) and
// the chunk size the rest arrives in. What must hold: every message read has its values in
// range and encodes back to the very bytes it was read from; once refused, the reader stays
// refused; read in one piece or in chunks, the input gives the same messages.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "window/relay_protocol.h"

using zib::window::RelayMessage;
using zib::window::RelayReader;
using zib::window::RelayType;
using zib::window::RelayVideo;

namespace {

// Reads all of input in chunks of the given size; the encoded form of each message read.
std::vector<std::string> read_all(RelayReader::From from, std::string_view input, size_t chunk,
                                  bool& refused) {
  RelayReader reader(from);
  std::vector<std::string> messages;
  static RelayVideo video;
  refused = false;
  for (size_t pos = 0; pos < input.size() && !refused; pos += chunk) {
    reader.append(input.substr(pos, chunk));
    for (;;) {
      RelayMessage m;
      const RelayReader::Result r = reader.next(m, video);
      if (r == RelayReader::Result::more) break;
      if (r == RelayReader::Result::refused) {
        refused = true;
        RelayMessage again;
        if (reader.next(again, video) != RelayReader::Result::refused) std::abort();
        break;
      }
      std::string encoded;
      switch (m.type) {
        case RelayType::video:
          if (from != RelayReader::From::child) std::abort();
          if (video.video.mode != 3 && video.video.mode != 0x13) std::abort();
          zib::window::encode_video(video.video, video.extras, encoded);
          break;
        case RelayType::key:
          zib::window::encode_key(m.key, encoded);
          break;
        case RelayType::mouse:
          if (m.mouse.column < 1 || m.mouse.column > zib::kColumns || m.mouse.row < 1 ||
              m.mouse.row > zib::kRows || m.mouse.buttons > 7)
            std::abort();
          zib::window::encode_mouse(m.mouse, encoded);
          break;
        case RelayType::quit:
          zib::window::encode_quit(encoded);
          break;
        case RelayType::bell:
          if (from != RelayReader::From::child) std::abort();
          zib::window::encode_bell(encoded);
          break;
        case RelayType::keys_left: {
          if (from != RelayReader::From::child) std::abort();
          const std::deque<zib::KeyStroke> keys(m.keys.begin(), m.keys.end());
          zib::window::encode_keys_left(m.keys_received, keys, encoded);
          break;
        }
      }
      const bool from_child = m.type == RelayType::video || m.type == RelayType::bell ||
                              m.type == RelayType::keys_left;
      if (from_child != (from == RelayReader::From::child)) std::abort();
      messages.push_back(encoded);
    }
  }
  return messages;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const auto from = data[0] & 1 ? RelayReader::From::child : RelayReader::From::parent;
  const size_t chunk = 1 + (data[0] >> 1);
  const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
  bool refused_whole = false, refused_chunks = false;
  const auto whole = read_all(from, input, input.size() + 1, refused_whole);
  const auto chunks = read_all(from, input, chunk, refused_chunks);
  if (whole != chunks || refused_whole != refused_chunks) std::abort();
  // Accepted messages are the input's own bytes, in order.
  std::string joined;
  for (const auto& m : whole) joined += m;
  if (input.substr(0, joined.size()) != joined) std::abort();
  return 0;
}
