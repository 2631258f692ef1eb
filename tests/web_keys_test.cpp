// The web host's keys: a browser's KeyboardEvent.code and shift states in, BIOS key strokes out.
#include "web/web_keys.h"

#include <gtest/gtest.h>

#include <string>

namespace zib {
namespace {

// "c,s" for a stroke (character and scan code), "-" for nothing.
std::string stroke(const char* code, unsigned modifiers = 0) {
  const auto key = web_key_stroke(code, modifiers);
  if (!key) return "-";
  return std::to_string(key->character) + "," + std::to_string(key->scan);
}

TEST(WebKeys, CodesAndModifiers) {
  struct Case {
    const char* code;
    unsigned modifiers;
    const char* expected;
  };
  const Case cases[] = {
      {"KeyA", 0, "97,30"},
      {"KeyA", kWebShift, "65,30"},
      {"KeyA", kWebCapsLock, "65,30"},
      {"KeyA", kWebCapsLock | kWebShift, "97,30"},
      {"KeyC", kWebCtrl, "3,46"},      // Ctrl+C is a key, as under DOS
      {"KeyQ", kWebAlt, "0,16"},       // Alt+letter: the letter's scan code
      {"KeyZ", 0, "122,44"},           // the key's place: Z stays Z whatever the layout
      {"Digit1", 0, "49,2"},
      {"Digit0", kWebShift, "41,11"},
      {"Enter", 0, "13,28"},
      {"NumpadEnter", 0, "13,28"},
      {"Escape", 0, "27,1"},
      {"Space", 0, "32,57"},
      {"ArrowUp", 0, "0,72"},
      {"ArrowDown", 0, "0,80"},
      {"ArrowLeft", 0, "0,75"},
      {"ArrowRight", 0, "0,77"},
      {"Home", 0, "0,71"},
      {"End", 0, "0,79"},
      {"PageUp", 0, "0,73"},
      {"PageDown", 0, "0,81"},
      {"Numpad8", 0, "0,72"},          // the keypad without num lock: the grey keys
      {"Numpad3", 0, "0,81"},
      {"NumpadDecimal", 0, "0,83"},
      {"F1", 0, "0,59"},
      {"F10", 0, "0,68"},
      {"F12", 0, "0,134"},
  };
  for (const auto& c : cases) EXPECT_EQ(stroke(c.code, c.modifiers), c.expected) << c.code;
}

TEST(WebKeys, CodesAPcDoesNotHaveGiveNothing) {
  for (const char* code : {"", "ShiftLeft", "MetaLeft", "NumLock", "AudioVolumeUp", "KeyAA",
                           "Keya", "Key", "Digit", "Digit10", "F0", "F01", "F13", "F1x",
                           "IntlRo", "Numpad5", "NumpadAdd"})
    EXPECT_EQ(stroke(code), "-") << code;
}

}  // namespace
}  // namespace zib
