// The terminal host's input decoder: terminal bytes in, BIOS key strokes and mouse reports out.
#include "terminal/input_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zib::terminal {
namespace {

// Events written as text: "k<char>,<scan>" for a key, "m<col>,<row>,<buttons>" for the mouse.
std::string describe(const std::vector<InputEvent>& events) {
  // Character and scan code are printed as numbers, so keys without a character stay readable: Up
  // is "k0,72". Buttons are the mask held after the event, with left 1, right 2 and middle 4. No
  // events give an empty string, which is how the tables say that input is swallowed.
  std::string s;
  for (const auto& e : events) {
    if (!s.empty()) s += ' ';
    if (e.kind == InputEvent::Kind::key)
      s += "k" + std::to_string(e.key.character) + "," + std::to_string(e.key.scan);
    else
      s += "m" + std::to_string(e.column) + "," + std::to_string(e.row) + "," + std::to_string(e.buttons);
  }
  return s;
}

// Feeds the bytes at once, then lets the escape timeout pass.
std::string decode(const std::string& bytes) {
  // A new decoder for each case, so held buttons and unfinished sequences can't leak from one row
  // into the next.
  InputDecoder decoder;
  std::vector<InputEvent> out;
  decoder.feed(bytes, 1000, out);
  // Exactly the timeout after the feed, which already counts as due. Without this call a lone
  // Escape would stay pending and its row would come out empty.
  decoder.expire(1000 + InputDecoder::kEscapeTimeoutUs, out);
  return describe(out);
}

struct Case {
  const char* name;
  std::string bytes;
  std::string expected;
};

// The mouse rows are the least obvious. In the X10 form each value is sent as a character 32
// higher: after ESC [ M, a space is button 0, '+' (43) is column 11 and '&' (38) is row 6, giving
// "m11,6,1", while '#' (35) is 3, a release. In SGR the held buttons add up: right gives 2, middle
// joins it for 6, and releasing right leaves 4.
TEST(InputDecoder, KeysAndMouseTable) {
  // Literals such as "\x1b" "d" are split because a hex escape takes every hex digit after it, so
  // "\x1bd" would be one escape and not ESC and a letter.
  const std::vector<Case> cases = {
      {"plain letters", "aZ", "k97,30 k90,44"},
      {"digits and symbols", "1!0/ ", "k49,2 k33,2 k48,11 k47,53 k32,57"},
      {"Enter is CR", "\r", "k13,28"},
      {"Ctrl+Enter is LF", "\n", "k10,28"},
      {"Backspace as DEL and as BS", std::string("\x7f\x08"), "k8,14 k8,14"},
      {"Tab and Shift+Tab", "\t\x1b[Z", "k9,15 k0,15"},
      {"Ctrl+C is key 3", "\x03", "k3,46"},
      {"lone Escape", "\x1b", "k27,1"},
      {"arrows CSI", "\x1b[A\x1b[B\x1b[C\x1b[D", "k0,72 k0,80 k0,77 k0,75"},
      {"arrows SS3", "\x1bOA\x1bOB\x1bOC\x1bOD", "k0,72 k0,80 k0,77 k0,75"},
      {"arrows with modifiers", "\x1b[1;5A", "k0,72"},
      {"Home/End CSI H F", "\x1b[H\x1b[F", "k0,71 k0,79"},
      {"Home/End SS3", "\x1bOH\x1bOF", "k0,71 k0,79"},
      {"Home/End 1~ 4~", "\x1b[1~\x1b[4~", "k0,71 k0,79"},
      {"Home/End 7~ 8~", "\x1b[7~\x1b[8~", "k0,71 k0,79"},
      {"PgUp PgDn Ins Del", "\x1b[5~\x1b[6~\x1b[2~\x1b[3~", "k0,73 k0,81 k0,82 k0,83"},
      {"F1-F4 SS3", "\x1bOP\x1bOQ\x1bOR\x1bOS", "k0,59 k0,60 k0,61 k0,62"},
      {"F1-F5 rxvt", "\x1b[11~\x1b[15~", "k0,59 k0,63"},
      {"F6-F10", "\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~", "k0,64 k0,65 k0,66 k0,67 k0,68"},
      {"F1 Linux console", "\x1b[[A\x1b[[E", "k0,59 k0,63"},
      {"F1 with modifier", "\x1b[1;2P", "k0,59"},
      {"Alt+D", "\x1b" "d", "k0,32"},
      {"Alt+Q and Alt+M upper case", "\x1bQ\x1bm", "k0,16 k0,50"},
      {"Alt+1 and Alt+0", "\x1b" "1\x1b" "0", "k0,120 k0,129"},
      {"UTF-8 with CP437 glyph", "\xc3\xa9\xe2\x96\x91", "k130,0 k176,0"},
      {"UTF-8 without CP437 glyph", "\xe2\x82\xac", ""},
      {"broken UTF-8 then ASCII", "\xc3" "a\xff", "k97,30"},
      {"unknown CSI ignored", "\x1b[99~\x1b[?1;2c\x1b[I", ""},
      {"cursor report ignored", "\x1b[12;40R", ""},
      {"palette answers ignored, BEL and ST", "\x1b]4;255;rgb:eeee/eeee/eeee\ax\x1b]4;255;rgb:ee/ee/ee\x1b\\y",
       "k120,45 k121,21"},
      {"answer cut off by a key sequence", "\x1b]11;rgb:0/0/0\x1b[A", "k0,72"},
      {"Alt+] is not an answer", "\x1b]a", "k0,27 k97,30"},
      {"huge parameters", "\x1b[99999999999999;99999999999999~x", "k120,45"},
      {"overlong sequence dropped", "\x1b[" + std::string(60, '1') + "~q", "k113,16"},
      {"control byte inside CSI", "\x1b[1\ra", "k13,28 k97,30"},
      {"truncated CSI dropped", "\x1b[1;", ""},
      {"truncated SS3 dropped", "\x1bO", ""},
      {"SGR press, motion, release", "\x1b[<0;11;6M\x1b[<32;12;6M\x1b[<0;12;6m", "m11,6,1 m12,6,1 m12,6,0"},
      {"SGR right and middle", "\x1b[<2;1;1M\x1b[<1;1;1M\x1b[<2;1;1m", "m1,1,2 m1,1,6 m1,1,4"},
      {"SGR motion with no button", "\x1b[<35;80;25M", "m80,25,0"},
      {"SGR wheel ignored", "\x1b[<64;5;5M\x1b[<65;5;5M", ""},
      {"SGR press and release in one read", "\x1b[<0;3;4M\x1b[<0;3;4m", "m3,4,1 m3,4,0"},
      {"SGR malformed", "\x1b[<0;3M\x1b[0;3;4M", ""},
      {"X10 press and release", "\x1b[M +&\x1b[M#+&", "m11,6,1 m11,6,0"},
      {"truncated X10", "\x1b[M +", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(decode(c.bytes), c.expected) << c.name;
}

// Alt with a key, in the meta-sends-escape forms terminals send: each acts as the key (Alt+letter
// and Alt+digit as the PC's Alt keys, which the programs ignore), none as Escape.
TEST(InputDecoder, AltKeysOfEveryTerminal) {
  // rxvt-unicode puts an extra ESC before the plain key's sequence, where the others add a
  // modifier parameter such as ";3". Both must give the plain key's scan code, so a decoder that
  // took the first ESC for the Escape key would show up as an added "k27,1".
  const std::vector<Case> cases = {
      {"Alt+Down: xterm, st, mlterm, kitty, alacritty, VTE", "\x1b[1;3B", "k0,80"},
      {"Alt+Down: rxvt-unicode", "\x1b\x1b[B", "k0,80"},
      {"Alt+Right: xterm, st, mlterm, kitty, alacritty, VTE", "\x1b[1;3C", "k0,77"},
      {"Alt+Right: rxvt-unicode", "\x1b\x1b[C", "k0,77"},
      {"Alt+Up, application cursor keys: rxvt-unicode", "\x1b\x1bOA", "k0,72"},
      {"Alt+PgDn: xterm, mlterm, kitty, alacritty, VTE", "\x1b[6;3~", "k0,81"},
      {"Alt+PgDn: st (no modifier)", "\x1b[6~", "k0,81"},
      {"Alt+PgDn: rxvt-unicode", "\x1b\x1b[6~", "k0,81"},
      {"Alt+Home and Alt+End: xterm, kitty, alacritty, VTE", "\x1b[1;3H\x1b[1;3F", "k0,71 k0,79"},
      {"Alt+Home and Alt+End: rxvt-unicode", "\x1b\x1b[7~\x1b\x1b[8~", "k0,71 k0,79"},
      {"Alt+F1: rxvt-unicode", "\x1b\x1b[11~", "k0,59"},
      {"Alt+letter: every terminal", "\x1b" "d", "k0,32"},
      {"Alt+letter, eight-bit meta in UTF-8: xterm's default", "\xc3\xa4", "k132,0"},
      {"Alt+Enter", "\x1b\r", "k0,28"},
      {"Alt+Backspace", "\x1b\x7f\x1b\b", "k0,14 k0,14"},
      {"Alt+Tab", "\x1b\t", "k0,165"},
      {"Alt+Space is a space, as on a PC", "\x1b ", "k32,57"},
      {"Alt+Escape: kitty, rxvt-unicode", "\x1b\x1b", "k27,1"},
      {"Alt+punctuation", "\x1b.\x1b-", "k0,52 k0,12"},
      {"Ctrl+Alt+letter: no key", "\x1b\x04", ""},
      {"Alt+non-ASCII: the character", "\x1b\xc3\xa9", "k130,0"},
      {"rxvt-unicode Alt keys in one read with a letter", "\x1b\x1b[B\x1b\x1b[6~j", "k0,80 k0,81 k106,36"},
  };
  for (const auto& c : cases) EXPECT_EQ(decode(c.bytes), c.expected) << c.name;

  // ESC ESC [ B split where a read may cut it: still Alt+Down, not Escape.
  InputDecoder decoder;
  std::vector<InputEvent> out;
  // The reads come 2000 microseconds apart, inside the escape timeout. After the second read the
  // bytes could be a complete Alt+Escape, so the decoder has to go on waiting instead of settling
  // them at once.
  decoder.feed("\x1b", 0, out);
  decoder.feed("\x1b", 2000, out);
  decoder.feed("[", 4000, out);
  decoder.feed("B", 6000, out);
  decoder.expire(6000 + InputDecoder::kEscapeTimeoutUs, out);
  EXPECT_EQ(describe(out), "k0,80");
}

// Motion reports as each terminal sends them: xterm gives button bits 3 when no button is held,
// rxvt-unicode the last button pressed even after its release. Only press and release reports
// change the held buttons, so a drag works everywhere and a hover never clicks.
TEST(InputDecoder, MotionMovesThePointerOnly) {
  // Motion codes have 32 added to the button bits, and X10 adds its own 32 on top: '@' (64) is
  // motion with left, 'C' (67) motion with no button. The expected mask follows the presses and
  // releases before it, not those bits. In the right drag the motion report says left, but the
  // mask stays 2 until the release makes it 0.
  const std::vector<Case> cases = {
      {"SGR xterm: hover", "\x1b[<35;5;5M\x1b[<35;6;5M", "m5,5,0 m6,5,0"},
      {"SGR xterm: drag", "\x1b[<0;5;5M\x1b[<32;6;5M\x1b[<0;6;5m\x1b[<35;7;5M",
       "m5,5,1 m6,5,1 m6,5,0 m7,5,0"},
      {"SGR rxvt-unicode: hover after a click", "\x1b[<0;5;5M\x1b[<0;5;5m\x1b[<32;6;5M\x1b[<32;7;5M",
       "m5,5,1 m5,5,0 m6,5,0 m7,5,0"},
      {"SGR rxvt-unicode: drag", "\x1b[<0;5;5M\x1b[<32;6;5M\x1b[<0;6;5m", "m5,5,1 m6,5,1 m6,5,0"},
      {"SGR right drag, motion shows left", "\x1b[<2;5;5M\x1b[<32;6;5M\x1b[<2;6;5m", "m5,5,2 m6,5,2 m6,5,0"},
      {"SGR motion without a press", "\x1b[<32;5;5M\x1b[<33;6;5M\x1b[<34;7;5M", "m5,5,0 m6,5,0 m7,5,0"},
      {"X10 xterm: hover", "\x1b[MC%%", "m5,5,0"},
      {"X10 drag", "\x1b[M %%\x1b[M@&%\x1b[M#&%\x1b[MC'%", "m5,5,1 m6,5,1 m6,5,0 m7,5,0"},
      {"X10 rxvt-unicode: hover after a click", "\x1b[M %%\x1b[M#%%\x1b[M@&%", "m5,5,1 m5,5,0 m6,5,0"},
      {"X10 motion with right bits, none held", "\x1b[MB,&", "m12,6,0"},
  };
  for (const auto& c : cases) EXPECT_EQ(decode(c.bytes), c.expected) << c.name;
}

// A button held before reading started (the click that started this program) stays held
// through motion and goes with its release.
TEST(InputDecoder, HeldButtonsCarryOverUntilReleased) {
  InputDecoder decoder;
  std::vector<InputEvent> out;
  // Sets the mask without producing an event, so the first event is the motion, already with
  // button 1. After the release the same motion code 32 reports 0.
  decoder.hold(1);
  decoder.feed("\x1b[<32;6;5M\x1b[<0;6;5m\x1b[<32;7;5M", 0, out);
  EXPECT_EQ(describe(out), "m6,5,1 m6,5,0 m7,5,0");
}

TEST(InputDecoder, SequenceSplitAcrossReadsStaysWhole) {
  InputDecoder decoder;
  std::vector<InputEvent> out;
  // The report is cut after its ESC, after the '[' and in the middle of its parameters. None of
  // the pieces may come out as a key, so the output is still empty after three reads.
  decoder.feed("\x1b", 0, out);
  decoder.feed("[", 5000, out);
  decoder.feed("<0;10;", 9000, out);
  EXPECT_TRUE(out.empty());
  // The deadline runs from the latest read, at 9000, not from the ESC at 0, so a slow sequence is
  // not given up while its bytes keep coming.
  EXPECT_EQ(decoder.deadline_us(), 9000 + InputDecoder::kEscapeTimeoutUs);
  // An early call must leave the pending bytes alone, or the "5M" below would come out as typed
  // letters.
  decoder.expire(20000, out);  // not yet due
  decoder.feed("5M\x1b[A", 21000, out);
  EXPECT_EQ(describe(out), "m10,5,1 k0,72");
  // -1 means nothing is pending, so there is no timeout to wait for.
  EXPECT_EQ(decoder.deadline_us(), -1);
}

TEST(InputDecoder, EscapeTimeoutSeparatesEscapeFromAlt) {
  InputDecoder decoder;
  std::vector<InputEvent> out;
  decoder.feed("\x1b", 0, out);
  // One microsecond before the deadline the ESC must still be held back, as it could yet begin a
  // sequence or an Alt key.
  decoder.expire(InputDecoder::kEscapeTimeoutUs - 1, out);
  EXPECT_TRUE(out.empty());
  // A letter arriving after the timeout is Escape, then the letter (no Alt).
  decoder.feed("d", InputDecoder::kEscapeTimeoutUs + 10, out);
  EXPECT_EQ(describe(out), "k27,1 k100,32");
}

TEST(InputDecoder, ResetForgetsHeldButtons) {
  InputDecoder decoder;
  std::vector<InputEvent> out;
  // Leaves two kinds of state behind: the left button held, and an unfinished ESC [ waiting for
  // more bytes.
  decoder.feed("\x1b[<0;1;1M\x1b[", 0, out);
  decoder.reset();
  // The press was already reported before the reset, so it is cleared to leave only what comes
  // later.
  out.clear();
  decoder.feed("\x1b[<35;2;2M", 100, out);
  // Motion does not change the held buttons, so the 0 can only come from the reset. Had the press
  // survived, this would read "m2,2,1".
  EXPECT_EQ(describe(out), "m2,2,0");
}

}  // namespace
}  // namespace zib::terminal
