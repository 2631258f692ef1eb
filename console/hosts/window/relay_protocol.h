// relay_protocol.h - the messages between a window and a program it started.
//
// Used by the window host (the parent, which owns the window) and the relay host (the child,
// which draws through it). One stream socket between them; every message is a little-endian
// 32-bit length, then a type byte and its payload (the length counts both). The child sends
// its video state, a beep (BEL, or a key that found its buffer full) and, as it ends, the keys it left unread (with how many key strokes it had
// received, so the parent knows which of those it sent never arrived); the parent sends key
// strokes, mouse reports and "quit" (the window was closed). The reader is strict: a message of the
// wrong direction, an unknown type, a length that does not fit its type or a value out of its range
// refuses the whole channel, and a stream that ends inside a message is refused as truncated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "machine.h"
#include "vga_raster.h"

namespace zib::window {

enum class RelayType : uint8_t {
  video = 1,
  keys_left = 2,
  bell = 3,
  key = 16,
  mouse = 17,
  quit = 18,
};

// What the child's screen shows: the video state and what the raster needs besides it (the
// cursor shape and the mouse's text cursor). Blink phases are the parent's: one clock.
struct RelayVideo {
  Video video;
  RasterExtras extras;
};

struct RelayMessage {
  RelayType type = RelayType::quit;
  KeyStroke key;                // key
  MouseReport mouse;            // mouse: the PC cell and the buttons
  uint32_t keys_received = 0;   // keys_left: the key strokes the child had received
  std::vector<KeyStroke> keys;  // keys_left: its buffer, at most a buffer's worth
};

// Appends one message to out.
void encode_video(const Video& video, const RasterExtras& extras, std::string& out);
void encode_key(KeyStroke key, std::string& out);
void encode_mouse(const MouseReport& mouse, std::string& out);
void encode_quit(std::string& out);
void encode_bell(std::string& out);
void encode_keys_left(uint32_t received, const std::deque<KeyStroke>& keys, std::string& out);

// The longest message there is (a mode 13h frame with its DAC), length field included.
constexpr size_t kRelayMaxMessage = 4 + 1 + 13 + kFrameWidth * kFrameHeight + 256 * 3;

// Takes bytes as they arrive and gives whole messages. One reader reads one direction: the
// parent's reads video, bell and keys_left only, the child's key, mouse and quit only.
class RelayReader {
 public:
  enum class From { child, parent };
  enum class Result { message, more, refused };

  explicit RelayReader(From from) : from_(from) {}

  void append(std::string_view bytes);
  // The next whole message: its type in message and, for video, its state in video (which is
  // left alone otherwise). more: no whole message yet. refused: the channel is broken for good.
  Result next(RelayMessage& message, RelayVideo& video);
  // The stream ended: true when that cut a message off (the channel is refused then).
  bool truncated() const { return buffer_.size() > start_; }
  bool refused() const { return refused_; }

 private:
  Result refuse();

  From from_;
  std::string buffer_;
  size_t start_ = 0;  // where the next message begins in buffer_
  bool refused_ = false;
};

}  // namespace zib::window
