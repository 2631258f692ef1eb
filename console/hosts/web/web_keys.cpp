// web_keys.cpp - KeyboardEvent.code names to PC keys.
#include "web/web_keys.h"

#include <array>
#include <utility>

namespace zib {

using pixel::PcKey;

namespace {

// Turns a browser's key code and shift states into what the BIOS would buffer. web_key_stroke asks
// web_pc_key for the key, which tries the spelling patterns of letters, digits and function keys
// first and then two tables; the PC keyboard table makes the stroke of it. Nothing is kept between
// calls, and an unknown code ends as nullopt.
struct Named {
  std::string_view code;
  PcKey key;
};

// The codes that are not "KeyX", "DigitN" or "FN".
constexpr std::array<Named, 35> kNamed = {{
    {"Minus", PcKey::minus},
    {"Equal", PcKey::equals},
    {"BracketLeft", PcKey::bracket_left},
    {"BracketRight", PcKey::bracket_right},
    {"Semicolon", PcKey::semicolon},
    {"Quote", PcKey::apostrophe},
    {"Backquote", PcKey::grave},
    {"Backslash", PcKey::backslash},
    {"IntlBackslash", PcKey::backslash},
    {"Comma", PcKey::comma},
    {"Period", PcKey::period},
    {"Slash", PcKey::slash},
    {"Escape", PcKey::escape},
    {"Backspace", PcKey::backspace},
    {"Tab", PcKey::tab},
    {"Enter", PcKey::enter},
    {"NumpadEnter", PcKey::enter},
    {"Space", PcKey::space},
    {"ArrowUp", PcKey::up},
    {"ArrowDown", PcKey::down},
    {"ArrowLeft", PcKey::left},
    {"ArrowRight", PcKey::right},
    {"Home", PcKey::home},
    {"End", PcKey::end},
    {"PageUp", PcKey::page_up},
    {"PageDown", PcKey::page_down},
    {"Insert", PcKey::insert},
    {"Delete", PcKey::del},
    // The keypad with num lock off: its digits are the grey keys.
    {"Numpad8", PcKey::up},
    {"Numpad2", PcKey::down},
    {"Numpad4", PcKey::left},
    {"Numpad6", PcKey::right},
    {"Numpad7", PcKey::home},
    {"Numpad1", PcKey::end},
    {"Numpad9", PcKey::page_up},
}};

// Array sizes are written out by hand: a row too many does not compile, while a count too high
// leaves blank rows that an empty code would match.
constexpr std::array<Named, 3> kKeypadRest = {{
    {"Numpad3", PcKey::page_down},
    {"Numpad0", PcKey::insert},
    {"NumpadDecimal", PcKey::del},
}};

// Holds only while PcKey keeps letters, digit1 to digit9 and f1 to f12 in unbroken runs: "KeyC" is
// a + 2.
PcKey offset(PcKey first, int by) {
  return static_cast<PcKey>(static_cast<int>(first) + by);
}

}  // namespace

PcKey web_pc_key(std::string_view code) {
  if (code.size() == 4 && code.starts_with("Key") && code[3] >= 'A' && code[3] <= 'Z')
    return offset(PcKey::a, code[3] - 'A');
  // Zero is taken by itself, the count starting at digit1: "Digit7" is digit1 + 6.
  if (code.size() == 6 && code.starts_with("Digit") && code[5] >= '0' && code[5] <= '9')
    return code[5] == '0' ? PcKey::digit0 : offset(PcKey::digit1, code[5] - '1');
  if (code.size() >= 2 && code.size() <= 3 && code[0] == 'F') {
    int n = 0;
    for (const char c : code.substr(1)) {
      if (c < '0' || c > '9') return PcKey::none;
      n = n * 10 + (c - '0');
    }
    // "F12" gives f1 + 11; "F0", "F01" and "F13" give none.
    if (code[1] != '0' && n >= 1 && n <= 12) return offset(PcKey::f1, n - 1);
    return PcKey::none;
  }
  for (const auto& named : kNamed)
    if (named.code == code) return named.key;
  for (const auto& named : kKeypadRest)
    if (named.code == code) return named.key;
  return PcKey::none;
}

std::optional<KeyStroke> web_key_stroke(std::string_view code, unsigned modifiers) {
  const PcKey key = web_pc_key(code);
  if (key == PcKey::none) return std::nullopt;
  pixel::PcModifiers held;
  // Each mask becomes a bool: modifiers 5 means shift and alt.
  held.shift = modifiers & kWebShift;
  held.ctrl = modifiers & kWebCtrl;
  held.alt = modifiers & kWebAlt;
  held.caps_lock = modifiers & kWebCapsLock;
  return pixel::pc_key_stroke(key, held);
}

}  // namespace zib
