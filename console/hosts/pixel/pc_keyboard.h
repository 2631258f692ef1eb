// pc_keyboard.h - physical PC keys and shift states to BIOS key strokes.
//
// Used by the pixel hosts (window, web page): a host names the key that went down by its place
// on a US PC keyboard and the shift keys held; this table gives what the BIOS would have put in
// its keyboard buffer (character and scan code, character 0 for an extended key). No host
// library and no system call in here, so every host can build it.
#pragma once

#include <cstdint>
#include <optional>

#include "machine.h"

namespace zib::pixel {

// The keys of a US PC keyboard, by position. The keypad's grey keys (arrows, Home, ...) are
// the same keys as the separate block's.
// clang-format off
enum class PcKey : uint8_t {
  none,
  a, b, c, d, e, f, g, h, i, j, k, l, m, n, o, p, q, r, s, t, u, v, w, x, y, z,
  digit1, digit2, digit3, digit4, digit5, digit6, digit7, digit8, digit9, digit0,
  minus, equals, bracket_left, bracket_right, semicolon, apostrophe, grave, backslash,
  comma, period, slash,
  escape, backspace, tab, enter, space,
  f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12,
  up, down, left, right, home, end, page_up, page_down, insert, del,
};
// clang-format on

struct PcModifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool caps_lock = false;  // turns letters to capitals (shift turns them back)
};

// What the BIOS puts in the keyboard buffer for key with the modifiers held, or nullopt when
// the combination gives nothing (Ctrl+Alt+anything, Ctrl with most digits). Alt wins over
// Ctrl, Ctrl over Shift, as the BIOS looks at them.
std::optional<KeyStroke> pc_key_stroke(PcKey key, PcModifiers modifiers);

// The key that types the ASCII character c on a US keyboard (shift included), for hosts that
// receive characters rather than keys; PcKey::none when there is none.
PcKey pc_key_for_ascii(char c, bool& shift);

}  // namespace zib::pixel
