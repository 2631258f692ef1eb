// relay_protocol.cpp - encoding and strict decoding of the window relay's messages.
#include "relay_protocol.h"

#include <algorithm>
#include <cstring>

namespace zib::window {
namespace {

// The encoders append length-prefixed messages to a string, and RelayReader collects the bytes of
// such a stream and cuts one message off at a time. The encoders clamp or mask values into the
// ranges that next checks, so a range changed on one side must change on the other, or a valid
// sender gets its channel refused. A refusal is final: it empties the buffer, and later bytes are
// ignored.
constexpr size_t kLengthBytes = 4;
// Nine single bytes and two 16-bit masks; the type byte is not counted, hence the 1 + wherever a
// length is built or checked.
constexpr size_t kVideoHeader = 13;  // mode, cursor x y shown start end, mouse shown x y, masks
constexpr size_t kTextBytes = kColumns * kRows * 2;
constexpr size_t kFrameBytes = kFrameWidth * kFrameHeight + 256 * 3;

void put_u16(std::string& out, uint16_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8);
}

void put_header(std::string& out, size_t length, RelayType type) {
  // Lowest byte first: a length of 3 goes out as 3, 0, 0, 0. The length counts the type byte but
  // not its own four bytes.
  for (int i = 0; i < 4; ++i) out += static_cast<char>((length >> (8 * i)) & 0xFF);
  out += static_cast<char>(type);
}

uint8_t clamp_byte(int v, int low, int high) {
  return static_cast<uint8_t>(v < low ? low : v > high ? high : v);
}

}  // namespace

// Every mode but 13h is sent as text under mode 3. The length is written before the payload, so
// frame, dac and text must hold exactly the sizes behind kFrameBytes and kTextBytes, or the reader
// would look for the next message in the wrong place.
void encode_video(const Video& video, const RasterExtras& extras, std::string& out) {
  const bool graphics = video.mode == 0x13;
  put_header(out, 1 + kVideoHeader + (graphics ? kFrameBytes : kTextBytes), RelayType::video);
  out += static_cast<char>(graphics ? 0x13 : 3);
  out += static_cast<char>(clamp_byte(video.cursor_x, 1, kColumns));
  out += static_cast<char>(clamp_byte(video.cursor_y, 1, kRows));
  out += static_cast<char>(video.cursor_visible ? 1 : 0);
  out += static_cast<char>(clamp_byte(extras.cursor_start, 0, 31));
  out += static_cast<char>(clamp_byte(extras.cursor_end, 0, 31));
  out += static_cast<char>(extras.mouse_shown ? 1 : 0);
  out += static_cast<char>(clamp_byte(extras.mouse_column, 1, kColumns));
  out += static_cast<char>(clamp_byte(extras.mouse_row, 1, kRows));
  put_u16(out, extras.mouse_screen_mask);
  put_u16(out, extras.mouse_cursor_mask);
  if (graphics) {
    out.append(reinterpret_cast<const char*>(video.frame.data()), video.frame.size());
    // DAC values have six bits, and the reader refuses a frame with one above 63.
    for (uint8_t v : video.dac) out += static_cast<char>(v & 0x3F);
  } else {
    for (uint16_t cell : video.text) put_u16(out, cell);
  }
}

void encode_key(KeyStroke key, std::string& out) {
  put_header(out, 3, RelayType::key);
  out += static_cast<char>(key.character);
  out += static_cast<char>(key.scan);
}

void encode_mouse(const MouseReport& mouse, std::string& out) {
  put_header(out, 4, RelayType::mouse);
  out += static_cast<char>(clamp_byte(mouse.column, 1, kColumns));
  out += static_cast<char>(clamp_byte(mouse.row, 1, kRows));
  out += static_cast<char>(mouse.buttons & 7);
}

void encode_quit(std::string& out) {
  put_header(out, 1, RelayType::quit);
}

void encode_bell(std::string& out) {
  put_header(out, 1, RelayType::bell);
}

void encode_keys_left(uint32_t received, const std::deque<KeyStroke>& keys, std::string& out) {
  // Keys past the first kKeyboardSize are left out, as the reader refuses a longer list.
  const size_t count = std::min(keys.size(), Machine::kKeyboardSize);
  // One type byte, four for the count received and two for each key: two keys give a length of 9.
  put_header(out, 5 + 2 * count, RelayType::keys_left);
  for (int i = 0; i < 4; ++i) out += static_cast<char>((received >> (8 * i)) & 0xFF);
  for (size_t i = 0; i < count; ++i) {
    out += static_cast<char>(keys[i].character);
    out += static_cast<char>(keys[i].scan);
  }
}

void RelayReader::append(std::string_view bytes) {
  if (refused_) return;
  // Erasing only once at least half has been read keeps the moving of bytes cheap: with 100 bytes
  // held, 50 read are dropped, 49 stay for now.
  if (start_ > 0 && start_ >= buffer_.size() / 2) {  // drop what was read before it grows
    buffer_.erase(0, start_);
    start_ = 0;
  }
  buffer_.append(bytes);
}

RelayReader::Result RelayReader::refuse() {
  refused_ = true;
  buffer_.clear();
  start_ = 0;
  return Result::refused;
}

// The header is judged first, then the whole message is awaited, then its values are checked.
// video is written only after all checks have passed, so a refused frame leaves the last picture
// intact; message is already reset by the time values are checked.
RelayReader::Result RelayReader::next(RelayMessage& message, RelayVideo& video) {
  if (refused_) return Result::refused;
  const size_t available = buffer_.size() - start_;
  if (available < kLengthBytes + 1) {
    // Even a length alone can be judged: nothing this long is ever sent.
    if (available >= kLengthBytes) {
      const auto* b = reinterpret_cast<const uint8_t*>(buffer_.data() + start_);
      // The top byte is widened before the shift, since as an int a value of 128 or more would run
      // into the sign bit.
      const uint32_t length = b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
      if (length == 0 || length > kRelayMaxMessage - kLengthBytes) return refuse();
    }
    return Result::more;
  }
  const auto* b = reinterpret_cast<const uint8_t*>(buffer_.data() + start_);
  const uint32_t length = b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
  // The limit also bounds how much is buffered while waiting for one message.
  if (length == 0 || length > kRelayMaxMessage - kLengthBytes) return refuse();
  const auto type = static_cast<RelayType>(b[4]);
  // The type alone says whether the length can be right: judge before waiting for the rest.
  size_t expected = 0;
  switch (type) {
    case RelayType::video:
      if (from_ != From::child) return refuse();
      // Either size passes here; the mode byte is held against it once the payload is there.
      if (length != 1 + kVideoHeader + kTextBytes && length != 1 + kVideoHeader + kFrameBytes)
        return refuse();
      expected = length;
      break;
    case RelayType::key:
      expected = 3;
      break;
    case RelayType::mouse:
      expected = 4;
      break;
    case RelayType::quit:
      expected = 1;
      break;
    case RelayType::bell:
      if (from_ != From::child) return refuse();
      expected = 1;
      break;
    case RelayType::keys_left:
      if (from_ != From::child) return refuse();
      // The part after the fixed 5 must be whole two-byte keys: 9 holds two, 8 is refused.
      if (length < 5 || length > 5 + 2 * Machine::kKeyboardSize || (length - 5) % 2 != 0)
        return refuse();
      expected = length;
      break;
    default:
      return refuse();
  }
  // The child's types had their direction checked in the switch; this covers the parent's.
  const bool from_child =
      type == RelayType::video || type == RelayType::keys_left || type == RelayType::bell;
  if (!from_child && from_ != From::parent) return refuse();
  if (length != expected) return refuse();
  // Nothing is consumed yet, so the next call judges the same header again from start_.
  if (available < kLengthBytes + length) return Result::more;

  const uint8_t* p = b + kLengthBytes + 1;
  message = RelayMessage{};
  message.type = type;
  switch (type) {
    case RelayType::key:
      message.key = {p[0], p[1]};
      break;
    case RelayType::mouse:
      if (p[0] < 1 || p[0] > kColumns || p[1] < 1 || p[1] > kRows || p[2] > 7) return refuse();
      message.mouse = {p[0], p[1], p[2]};
      break;
    case RelayType::quit:
    case RelayType::bell:
      break;
    case RelayType::keys_left:
      message.keys_received = p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
      // i counts from the type byte while p starts after it, hence the i - 1: with a length of 9
      // the keys are p[4], p[5] and p[6], p[7].
      for (size_t i = 5; i < length; i += 2) message.keys.push_back({p[i - 1], p[i]});
      break;
    case RelayType::video: {
      const int mode = p[0];
      const bool graphics = length == 1 + kVideoHeader + kFrameBytes;
      // The length decides the layout and the mode has to agree, so a text-sized message cannot be
      // read as a frame.
      if (mode != (graphics ? 0x13 : 3)) return refuse();
      if (p[1] < 1 || p[1] > kColumns || p[2] < 1 || p[2] > kRows || p[3] > 1) return refuse();
      if (p[4] > 31 || p[5] > 31 || p[6] > 1) return refuse();
      if (p[7] < 1 || p[7] > kColumns || p[8] < 1 || p[8] > kRows) return refuse();
      const uint8_t* data = p + kVideoHeader;
      if (graphics) {
        const uint8_t* dac = data + kFrameWidth * kFrameHeight;
        // The whole DAC is checked before anything is copied, as video must not end up half
        // updated.
        for (size_t i = 0; i < 256 * 3; ++i)
          if (dac[i] > 63) return refuse();
      }
      Video& v = video.video;
      v.mode = mode;
      v.cursor_x = p[1];
      v.cursor_y = p[2];
      v.cursor_visible = p[3] != 0;
      RasterExtras& e = video.extras;
      e.cursor_start = p[4];
      e.cursor_end = p[5];
      e.mouse_shown = p[6] != 0;
      e.mouse_column = p[7];
      e.mouse_row = p[8];
      e.mouse_screen_mask = static_cast<uint16_t>(p[9] | p[10] << 8);
      e.mouse_cursor_mask = static_cast<uint16_t>(p[11] | p[12] << 8);
      if (graphics) {
        std::memcpy(v.frame.data(), data, v.frame.size());
        std::memcpy(v.dac.data(), data + v.frame.size(), v.dac.size());
      } else {
        for (size_t i = 0; i < v.text.size(); ++i)
          v.text[i] = static_cast<uint16_t>(data[2 * i] | data[2 * i + 1] << 8);
      }
      break;
    }
  }
  start_ += kLengthBytes + length;
  // With everything read the buffer can be emptied without moving bytes; otherwise start_ marks
  // the next message, and append drops the read part later.
  if (start_ == buffer_.size()) {
    buffer_.clear();
    start_ = 0;
  }
  return Result::message;
}

}  // namespace zib::window
