// The pixel hosts' keyboard table: a physical key and the shift state to a BIOS key stroke.
#include <gtest/gtest.h>

#include "pixel/pc_keyboard.h"

namespace zib::pixel {
namespace {

struct Case {
  PcKey key;
  PcModifiers modifiers;
  int character, scan;  // -1, -1: no key stroke at all
};

constexpr PcModifiers kPlain{}, kShift{true}, kCtrl{false, true}, kAlt{false, false, true},
    kCaps{false, false, false, true}, kCapsShift{true, false, false, true};

TEST(PcKeyboard, KeyStrokeTable) {
  const Case cases[] = {
      // Letters in every shift state; caps lock, and shift undoing it.
      {PcKey::a, kPlain, 'a', 30},
      {PcKey::a, kShift, 'A', 30},
      {PcKey::z, kCtrl, 26, 44},
      {PcKey::q, kAlt, 0, 16},
      {PcKey::m, kAlt, 0, 50},
      {PcKey::x, kCaps, 'X', 45},
      {PcKey::x, kCapsShift, 'x', 45},
      // Digits: the row's scan codes, shifted symbols, Alt+digit 120-129, Ctrl only on 2 and 6.
      {PcKey::digit1, kPlain, '1', 2},
      {PcKey::digit0, kPlain, '0', 11},
      {PcKey::digit2, kShift, '@', 3},
      {PcKey::digit1, kAlt, 0, 120},
      {PcKey::digit0, kAlt, 0, 129},
      {PcKey::digit2, kCtrl, 0, 3},
      {PcKey::digit6, kCtrl, 0x1E, 7},
      {PcKey::digit5, kCtrl, -1, -1},
      // Caps lock leaves what is not a letter alone.
      {PcKey::digit1, kCaps, '1', 2},
      {PcKey::slash, kShift, '?', 53},
      // The keys the programs read.
      {PcKey::enter, kPlain, 13, 28},
      {PcKey::escape, kPlain, 27, 1},
      {PcKey::space, kPlain, 32, 57},
      {PcKey::backspace, kPlain, 8, 14},
      {PcKey::tab, kPlain, 9, 15},
      {PcKey::tab, kShift, 0, 15},
      {PcKey::up, kPlain, 0, 72},
      {PcKey::down, kPlain, 0, 80},
      {PcKey::left, kPlain, 0, 75},
      {PcKey::right, kPlain, 0, 77},
      {PcKey::home, kPlain, 0, 71},
      {PcKey::end, kPlain, 0, 79},
      {PcKey::page_up, kPlain, 0, 73},
      {PcKey::page_down, kPlain, 0, 81},
      {PcKey::insert, kPlain, 0, 82},
      {PcKey::del, kPlain, 0, 83},
      {PcKey::up, kShift, 0, 72},
      {PcKey::left, kCtrl, 0, 115},
      {PcKey::page_down, kCtrl, 0, 118},
      {PcKey::home, kAlt, 0, 151},
      // Function keys in the four states, F11 and F12 with codes of their own.
      {PcKey::f1, kPlain, 0, 59},
      {PcKey::f10, kPlain, 0, 68},
      {PcKey::f1, kShift, 0, 84},
      {PcKey::f10, kCtrl, 0, 103},
      {PcKey::f5, kAlt, 0, 108},
      {PcKey::f11, kPlain, 0, 133},
      {PcKey::f12, kAlt, 0, 140},
      // Nothing: no key, Ctrl and Alt together.
      {PcKey::none, kPlain, -1, -1},
      {PcKey::a, PcModifiers{false, true, true}, -1, -1},
  };
  for (const Case& c : cases) {
    const auto stroke = pc_key_stroke(c.key, c.modifiers);
    SCOPED_TRACE(testing::Message() << "key " << static_cast<int>(c.key) << " shift "
                                    << c.modifiers.shift << " ctrl " << c.modifiers.ctrl << " alt "
                                    << c.modifiers.alt << " caps " << c.modifiers.caps_lock);
    if (c.scan < 0) {
      EXPECT_FALSE(stroke.has_value());
      continue;
    }
    ASSERT_TRUE(stroke.has_value());
    EXPECT_EQ(stroke->character, c.character);
    EXPECT_EQ(stroke->scan, c.scan);
  }
}

// Every printable ASCII character comes back through its key with the same character.
TEST(PcKeyboard, AsciiRoundTrip) {
  for (int c = 0x20; c < 0x7F; ++c) {
    bool shift = false;
    const PcKey key = pc_key_for_ascii(static_cast<char>(c), shift);
    ASSERT_NE(key, PcKey::none) << c;
    const auto stroke = pc_key_stroke(key, {shift});
    ASSERT_TRUE(stroke.has_value()) << c;
    EXPECT_EQ(stroke->character, c);
  }
  bool shift = false;
  EXPECT_EQ(pc_key_for_ascii('\x01', shift), PcKey::none);
}

}  // namespace
}  // namespace zib::pixel
