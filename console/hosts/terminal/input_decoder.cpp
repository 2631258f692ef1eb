// input_decoder.cpp - terminal input bytes to PC key strokes and mouse reports.
//
// Our own small decoder instead of ncurses input: ncurses would need define_key for several
// Home/End forms, expects X10 reports under tmux's terminfo, merges a press and a release that
// arrive together into a click and never switches any-motion tracking. Sequences are collected
// first and then dispatched on the final byte; unknown or malformed ones are dropped.
#include "input_decoder.h"

#include <algorithm>
#include <array>

#include "cp437.h"

namespace zib::terminal {
namespace {

constexpr uint8_t kEsc = 0x1B;

// Scan codes of the keys the programs know.
enum Scan : uint8_t {
  kScanEscape = 1, kScanBackspace = 14, kScanTab = 15, kScanEnter = 28,
  kScanF1 = 59, kScanHome = 71, kScanUp = 72, kScanPgUp = 73, kScanLeft = 75, kScanRight = 77,
  kScanEnd = 79, kScanDown = 80, kScanPgDn = 81, kScanIns = 82, kScanDel = 83,
  kScanF11 = 133, kScanF12 = 134, kScanAlt1 = 120, kScanSpace = 57, kScanAltTab = 165,
};

// Letters a-z on a US keyboard; Alt+letter gives character 0 with the same scan code.
constexpr std::array<uint8_t, 26> kLetterScan = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                                 49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

KeyStroke plain(uint8_t character) { return {character, ascii_scan_code(character)}; }
KeyStroke extended(uint8_t scan) { return {0, scan}; }

void key(std::vector<InputEvent>& out, KeyStroke k) {
  InputEvent e;
  e.kind = InputEvent::Kind::key;
  e.key = k;
  out.push_back(e);
}

// Up to four numeric parameters of a CSI sequence; missing ones are 0, huge ones clamped.
struct Params {
  std::array<int, 4> v{};
  int count = 0;
  char prefix = 0;  // '<', '?', '=' or '>' before the numbers
};

Params parse_params(std::string_view p) {
  Params out;
  size_t i = 0;
  if (!p.empty() && p[0] >= '<' && p[0] <= '?') out.prefix = p[i++];
  int value = 0;
  bool any = i < p.size();
  for (; i < p.size(); ++i) {
    char c = p[i];
    if (c >= '0' && c <= '9') {
      value = std::min(value * 10 + (c - '0'), 100000);
    } else if (c == ';' || c == ':') {
      if (out.count < 4) out.v[out.count++] = value;
      value = 0;
    }
  }
  if (any && out.count < 4) out.v[out.count++] = value;
  return out;
}

}  // namespace

uint8_t ascii_scan_code(uint8_t c) {
  if (c >= 'a' && c <= 'z') return kLetterScan[c - 'a'];
  if (c >= 'A' && c <= 'Z') return kLetterScan[c - 'A'];
  if (c >= '1' && c <= '9') return static_cast<uint8_t>(2 + (c - '1'));
  if (c >= 1 && c <= 26) {
    switch (c) {
      case 8: return kScanBackspace;
      case 9: return kScanTab;
      case 10: case 13: return kScanEnter;
      default: return kLetterScan[c - 1];
    }
  }
  switch (c) {
    case '0': case ')': return 11;
    case '!': return 2;
    case '@': return 3;
    case '#': return 4;
    case '$': return 5;
    case '%': return 6;
    case '^': case 30: return 7;
    case '&': return 8;
    case '*': return 9;
    case '(': return 10;
    case '-': case '_': case 31: return 12;
    case '=': case '+': return 13;
    case '[': case '{': return 26;
    case ']': case '}': case 29: return 27;
    case ';': case ':': return 39;
    case '\'': case '"': return 40;
    case '`': case '~': return 41;
    case '\\': case '|': case 28: return 43;
    case ',': case '<': return 51;
    case '.': case '>': return 52;
    case '/': case '?': return 53;
    case ' ': return 57;
    case kEsc: return kScanEscape;
    default: return 0;
  }
}

void InputDecoder::feed(std::string_view bytes, int64_t now_us, std::vector<InputEvent>& out) {
  if (!pending_.empty() && now_us - last_us_ >= kEscapeTimeoutUs) expire(now_us, out);
  pending_.append(bytes);
  last_us_ = now_us;
  size_t pos = 0;
  while (pos < pending_.size()) {
    if (skipping_) {  // the rest of an overlong sequence, through its final byte
      const uint8_t c = static_cast<uint8_t>(pending_[pos]);
      if (c < 0x20 || c > 0x7E) {
        skipping_ = false;
      } else {
        ++pos;
        if (c >= 0x40) skipping_ = false;
      }
      continue;
    }
    size_t used = decode_one(std::string_view(pending_).substr(pos), out);
    if (used == 0) break;
    pos += used;
  }
  pending_.erase(0, pos);
}

int64_t InputDecoder::deadline_us() const {
  return pending_.empty() ? -1 : last_us_ + kEscapeTimeoutUs;
}

void InputDecoder::expire(int64_t now_us, std::vector<InputEvent>& out) {
  if (pending_.empty() || now_us < last_us_ + kEscapeTimeoutUs) return;
  // ESC, or ESC ESC (Alt+Escape), with nothing after it.
  if (pending_.find_first_not_of(static_cast<char>(kEsc)) == std::string::npos && pending_.size() <= 2)
    key(out, {kEsc, kScanEscape});
  pending_.clear();
}

void InputDecoder::reset() {
  pending_.clear();
  skipping_ = false;
  buttons_ = 0;
}

size_t InputDecoder::decode_one(std::string_view s, std::vector<InputEvent>& out) {
  const uint8_t b = static_cast<uint8_t>(s[0]);
  if (b == kEsc) {
    if (s.size() < 2) return 0;
    const uint8_t n = static_cast<uint8_t>(s[1]);
    if (n == '[') return decode_csi(s, out);
    if (n == 'O') {  // SS3: application-mode cursor keys, F1-F4, keypad Enter
      if (s.size() < 3) return 0;
      switch (s[2]) {
        case 'A': key(out, extended(kScanUp)); break;
        case 'B': key(out, extended(kScanDown)); break;
        case 'C': key(out, extended(kScanRight)); break;
        case 'D': key(out, extended(kScanLeft)); break;
        case 'H': key(out, extended(kScanHome)); break;
        case 'F': key(out, extended(kScanEnd)); break;
        case 'P': case 'Q': case 'R': case 'S':
          key(out, extended(static_cast<uint8_t>(kScanF1 + (s[2] - 'P'))));
          break;
        case 'M': key(out, {13, kScanEnter}); break;
        default: break;  // unknown: dropped
      }
      return 3;
    }
    if (n == ']') {  // OSC: a terminal's answer to a query (a colour), late or unasked: dropped
      constexpr size_t kMaxAnswer = 256;
      if (s.size() < 3) return 0;
      if (s[2] >= '0' && s[2] <= '9') {
        for (size_t i = 3; i < s.size() && i < kMaxAnswer; ++i) {
          if (s[i] == '\a') return i + 1;
          if (s[i] == kEsc) {
            if (i + 1 >= s.size()) return 0;
            return s[i + 1] == '\\' ? i + 2 : i;  // ST, or a string cut off by a new sequence
          }
        }
        if (s.size() < kMaxAnswer) return 0;  // still arriving
        return 2;                             // too long for an answer: the rest as typed
      }
    }
    if (n == kEsc) {
      // Alt with a key whose own sequence starts with ESC (rxvt-unicode: Alt+Down is
      // ESC ESC [ B): the key as if without Alt. Alt+Escape is Escape.
      if (s.size() < 3) return 0;
      if (s[2] == '[' || s[2] == 'O') {
        const size_t used = decode_one(s.substr(1), out);
        return used == 0 ? 0 : used + 1;
      }
      key(out, {kEsc, kScanEscape});
      return 2;
    }
    if (n >= 0x80) return 1;  // Alt with a non-ASCII character: the character alone
    alt_key(n, out);
    return 2;
  }
  if (b == 0x7F) {  // the Backspace key of most terminals
    key(out, {8, kScanBackspace});
    return 1;
  }
  if (b == 0) {  // Ctrl+Space / Ctrl+@: the PC's NUL key
    key(out, extended(3));
    return 1;
  }
  if (b < 0x80) {
    key(out, plain(b));
    return 1;
  }
  // UTF-8: a character with a code page 437 glyph becomes that byte; others are dropped.
  size_t length = b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
  if (length == 0) return 1;
  char32_t u = b & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
  for (size_t i = 1; i < length; ++i) {
    if (i >= s.size()) return 0;
    const uint8_t c = static_cast<uint8_t>(s[i]);
    if ((c & 0xC0) != 0x80) return i;  // broken sequence: drop what came so far
    u = (u << 6) | (c & 0x3F);
  }
  const int glyph = unicode_to_cp437(u);
  if (glyph > 0) key(out, {static_cast<uint8_t>(glyph), 0});
  return length;
}

// The key ESC c is in the meta-sends-escape form: Alt with the key that sends byte c, as the
// BIOS of an enhanced keyboard reports it (character 0 and the key's scan code; Alt+Space is a
// space). Never Escape: Alt+Enter or Alt+Backspace must not leave a screen.
void InputDecoder::alt_key(uint8_t c, std::vector<InputEvent>& out) {
  if (c >= '0' && c <= '9') {  // Alt+digit: 1-9 then 0
    key(out, extended(static_cast<uint8_t>(kScanAlt1 + (c == '0' ? 9 : c - '1'))));
    return;
  }
  switch (c) {
    case ' ': key(out, {' ', kScanSpace}); return;
    case '\r': case '\n': key(out, extended(kScanEnter)); return;
    case '\t': key(out, extended(kScanAltTab)); return;
    case '\b': case 0x7F: key(out, extended(kScanBackspace)); return;
    default: break;
  }
  if (c < 0x20) return;  // Ctrl+Alt+letter: no key on a PC
  if (const uint8_t scan = ascii_scan_code(c); scan != 0) key(out, extended(scan));
}

// s starts with ESC [.
size_t InputDecoder::decode_csi(std::string_view s, std::vector<InputEvent>& out) {
  constexpr size_t kMaxSequence = 40;
  if (s.size() < 3) return 0;
  if (s[2] == 'M') {  // X10 mouse report: three bytes, each value + 32
    if (s.size() < 6) return 0;
    const int cb = static_cast<uint8_t>(s[3]) - 32;
    const int cx = static_cast<uint8_t>(s[4]) - 32;
    const int cy = static_cast<uint8_t>(s[5]) - 32;
    if (cb >= 0 && cx >= 1 && cy >= 1) mouse(cb, (cb & 3) == 3 && !(cb & 32), cx, cy, out);
    return 6;
  }
  if (s[2] == '[') {  // Linux console F1-F5: ESC [ [ A .. E
    if (s.size() < 4) return 0;
    if (s[3] >= 'A' && s[3] <= 'E') key(out, extended(static_cast<uint8_t>(kScanF1 + (s[3] - 'A'))));
    return 4;
  }
  size_t i = 2;
  while (i < s.size() && i < kMaxSequence) {
    const uint8_t c = static_cast<uint8_t>(s[i]);
    if (c >= 0x40 && c <= 0x7E) break;              // final byte
    if (c < 0x20 || c > 0x3F) return i;             // not part of a sequence: drop ESC [ ...
    ++i;
  }
  if (i >= kMaxSequence) {  // overlong: dropped through its final byte
    skipping_ = true;
    return i;
  }
  if (i >= s.size()) return 0;                      // still arriving
  const char final = s[i];
  const Params p = parse_params(s.substr(2, i - 2));
  const int first = p.count > 0 ? p.v[0] : 0;
  switch (final) {
    case 'A': key(out, extended(kScanUp)); break;     // CUU
    case 'B': key(out, extended(kScanDown)); break;   // CUD
    case 'C': key(out, extended(kScanRight)); break;  // CUF
    case 'D': key(out, extended(kScanLeft)); break;   // CUB
    case 'H': key(out, extended(kScanHome)); break;
    case 'F': key(out, extended(kScanEnd)); break;
    case 'Z': key(out, extended(kScanTab)); break;    // Shift+Tab
    case 'P': case 'Q': case 'R': case 'S':           // F1-F4 with modifiers (CSI 1;2P)
      if (p.prefix == 0 && (p.count == 0 || (p.count == 2 && first == 1)))
        key(out, extended(static_cast<uint8_t>(kScanF1 + (final - 'P'))));
      break;
    case 'M': case 'm':                               // SGR (1006) mouse report
      if (p.prefix == '<' && p.count >= 3) mouse(p.v[0], final == 'm', p.v[1], p.v[2], out);
      break;
    case '~':
      if (p.prefix != 0) break;
      switch (first) {
        case 1: case 7: key(out, extended(kScanHome)); break;
        case 2: key(out, extended(kScanIns)); break;
        case 3: key(out, extended(kScanDel)); break;
        case 4: case 8: key(out, extended(kScanEnd)); break;
        case 5: key(out, extended(kScanPgUp)); break;
        case 6: key(out, extended(kScanPgDn)); break;
        case 11: case 12: case 13: case 14: case 15:
          key(out, extended(static_cast<uint8_t>(kScanF1 + (first - 11))));
          break;
        case 17: case 18: case 19: case 20: case 21:
          key(out, extended(static_cast<uint8_t>(kScanF1 + 5 + (first - 17))));
          break;
        case 23: key(out, extended(kScanF11)); break;
        case 24: key(out, extended(kScanF12)); break;
        default: break;
      }
      break;
    default: break;  // focus reports, cursor reports and the like: dropped
  }
  return i + 1;
}

// button_code as the terminal sends it: bits 0-1 the button (3: none), 32 motion, 64 wheel.
// The held buttons follow press and release reports only. A motion report's button bits differ
// between terminals (xterm sends 3 with no button held, rxvt-unicode the last button pressed,
// held or not), so motion only moves the pointer.
void InputDecoder::mouse(int button_code, bool release, int column, int row,
                         std::vector<InputEvent>& out) {
  if (button_code & 64) return;  // wheel: the PC mouse has none
  constexpr std::array<unsigned, 3> kPcBit = {1, 4, 2};  // left, middle, right
  const int button = button_code & 3;
  if (button_code & 32) {
    // motion: the buttons stay as they are
  } else if (button == 3) {
    buttons_ = 0;  // X10 release: of whichever buttons were held
  } else if (release) {
    buttons_ &= ~kPcBit[button];
  } else {
    buttons_ |= kPcBit[button];
  }
  InputEvent e;
  e.kind = InputEvent::Kind::mouse;
  e.column = std::clamp(column, 1, 10000);
  e.row = std::clamp(row, 1, 10000);
  e.buttons = buttons_;
  out.push_back(e);
}

}  // namespace zib::terminal
