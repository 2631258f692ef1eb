// pc_keyboard.cpp - the BIOS keyboard table: a key and the shift state to a key stroke.
//
// One row per key: the keyboard's scan code and the four codes the BIOS stores for it plain,
// with Shift, with Ctrl and with Alt (the enhanced keyboard's codes, as INT 16h function 10h
// returns them, with the grey keys' E0h character given as 0 like the keypad's).
#include "pc_keyboard.h"

#include <array>

namespace zib::pixel {
namespace {

// A buffer entry as the BIOS stores it: scan code in the high byte, character in the low.
// 0 is "nothing" (no BIOS key gives scan 0 with character 0).
using Code = uint16_t;
constexpr Code ext(int scan) {
  return static_cast<Code>(scan << 8);
}
constexpr Code chr(int scan, int character) {
  return static_cast<Code>(scan << 8 | character);
}

struct Row {
  Code plain, shift, ctrl, alt;
};

// Letters: the scan codes of a-z by position.
constexpr std::array<uint8_t, 26> kLetterScan = {30, 48, 46, 32, 18, 33, 34, 35, 23,
                                                 36, 37, 38, 50, 49, 24, 25, 16, 19,
                                                 31, 20, 22, 47, 17, 45, 21, 44};

Row letter_row(int index) {
  const int scan = kLetterScan[index];
  return {chr(scan, 'a' + index), chr(scan, 'A' + index), chr(scan, 1 + index), ext(scan)};
}

// Digits 1-9 and 0 (scan codes 2-11); Alt+digit gives 120-129.
Row digit_row(int index) {
  static constexpr char kShifted[] = "!@#$%^&*()";
  const int scan = 2 + index;
  const int character = index == 9 ? '0' : '1' + index;
  Code ctrl = 0;
  if (index == 1) ctrl = ext(3);        // Ctrl+2: NUL
  if (index == 5) ctrl = chr(7, 0x1E);  // Ctrl+6: RS
  return {chr(scan, character), chr(scan, kShifted[index]), ctrl, ext(120 + index)};
}

// F1-F10 are 59-68 plain, 84-93 shifted, 94-103 with Ctrl, 104-113 with Alt; F11 and F12
// came later and have codes of their own.
Row function_row(int index) {
  if (index == 10) return {ext(133), ext(135), ext(137), ext(139)};
  if (index == 11) return {ext(134), ext(136), ext(138), ext(140)};
  return {ext(59 + index), ext(84 + index), ext(94 + index), ext(104 + index)};
}

Row row_of(PcKey key) {
  const int k = static_cast<int>(key);
  if (key >= PcKey::a && key <= PcKey::z) return letter_row(k - static_cast<int>(PcKey::a));
  if (key >= PcKey::digit1 && key <= PcKey::digit0)
    return digit_row(k - static_cast<int>(PcKey::digit1));
  if (key >= PcKey::f1 && key <= PcKey::f12) return function_row(k - static_cast<int>(PcKey::f1));
  switch (key) {
    case PcKey::minus:
      return {chr(12, '-'), chr(12, '_'), chr(12, 0x1F), ext(130)};
    case PcKey::equals:
      return {chr(13, '='), chr(13, '+'), 0, ext(131)};
    case PcKey::bracket_left:
      return {chr(26, '['), chr(26, '{'), chr(26, 0x1B), ext(26)};
    case PcKey::bracket_right:
      return {chr(27, ']'), chr(27, '}'), chr(27, 0x1D), ext(27)};
    case PcKey::semicolon:
      return {chr(39, ';'), chr(39, ':'), 0, ext(39)};
    case PcKey::apostrophe:
      return {chr(40, '\''), chr(40, '"'), 0, ext(40)};
    case PcKey::grave:
      return {chr(41, '`'), chr(41, '~'), 0, ext(41)};
    case PcKey::backslash:
      return {chr(43, '\\'), chr(43, '|'), chr(43, 0x1C), ext(43)};
    case PcKey::comma:
      return {chr(51, ','), chr(51, '<'), 0, ext(51)};
    case PcKey::period:
      return {chr(52, '.'), chr(52, '>'), 0, ext(52)};
    case PcKey::slash:
      return {chr(53, '/'), chr(53, '?'), 0, ext(53)};
    case PcKey::escape:
      return {chr(1, 27), chr(1, 27), chr(1, 27), ext(1)};
    case PcKey::backspace:
      return {chr(14, 8), chr(14, 8), chr(14, 0x7F), ext(14)};
    case PcKey::tab:
      return {chr(15, 9), ext(15), ext(148), ext(165)};
    case PcKey::enter:
      return {chr(28, 13), chr(28, 13), chr(28, 10), ext(28)};
    case PcKey::space:
      return {chr(57, ' '), chr(57, ' '), chr(57, ' '), chr(57, ' ')};
    case PcKey::up:
      return {ext(72), ext(72), ext(141), ext(152)};
    case PcKey::down:
      return {ext(80), ext(80), ext(145), ext(160)};
    case PcKey::left:
      return {ext(75), ext(75), ext(115), ext(155)};
    case PcKey::right:
      return {ext(77), ext(77), ext(116), ext(157)};
    case PcKey::home:
      return {ext(71), ext(71), ext(119), ext(151)};
    case PcKey::end:
      return {ext(79), ext(79), ext(117), ext(159)};
    case PcKey::page_up:
      return {ext(73), ext(73), ext(132), ext(153)};
    case PcKey::page_down:
      return {ext(81), ext(81), ext(118), ext(161)};
    case PcKey::insert:
      return {ext(82), ext(82), ext(146), ext(162)};
    case PcKey::del:
      return {ext(83), ext(83), ext(147), ext(163)};
    default:
      return {0, 0, 0, 0};
  }
}

}  // namespace

std::optional<KeyStroke> pc_key_stroke(PcKey key, PcModifiers modifiers) {
  if (key == PcKey::none || (modifiers.ctrl && modifiers.alt)) return std::nullopt;
  const Row row = row_of(key);
  bool shifted = modifiers.shift;
  if (modifiers.caps_lock && key >= PcKey::a && key <= PcKey::z) shifted = !shifted;
  const Code code = modifiers.alt    ? row.alt
                    : modifiers.ctrl ? row.ctrl
                    : shifted        ? row.shift
                                     : row.plain;
  if (code == 0) return std::nullopt;
  return KeyStroke{static_cast<uint8_t>(code & 0xFF), static_cast<uint8_t>(code >> 8)};
}

PcKey pc_key_for_ascii(char c, bool& shift) {
  shift = false;
  if (c < ' ' || c > '~') return PcKey::none;
  // The key whose plain or shifted stroke gives the character, found in the table above.
  for (int k = static_cast<int>(PcKey::a); k <= static_cast<int>(PcKey::del); ++k) {
    const PcKey key = static_cast<PcKey>(k);
    const Row row = row_of(key);
    if ((row.plain & 0xFF) == static_cast<uint8_t>(c)) return key;
    if ((row.shift & 0xFF) == static_cast<uint8_t>(c)) {
      shift = true;
      return key;
    }
  }
  return PcKey::none;
}

}  // namespace zib::pixel
