// How many colours the terminal has: environment, terminfo entry and query answer in, mode out.
#include "terminal/color_mode.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace zib::terminal {
namespace {

// Each row sets all the evidence, and the rows together fix which evidence wins. ZIB_COLORS beats
// the rest: "forced 8 in xterm" gives ansi8 despite a 256-colour entry and an answered palette
// query. An answer lifts an 8-colour xterm entry to indexed256, yet inside screen (STY set) the
// same 8 colours with an answer stay ansi8. VTE_VERSION 7006 gives truecolor where 3405 gives
// indexed256, but inside tmux 7006 no longer counts.
TEST(ColorMode, FromEnvironmentTerminfoAndAnswer) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> env;
    int terminfo;  // colors of TERM's entry, -1 none
    bool answered;
    ColorMode expected;
  } cases[] = {
      {"xterm as Debian starts it", {{"TERM", "xterm"}, {"XTERM_VERSION", "XTerm(379)"}}, 8, false, ColorMode::indexed256},
      {"xterm-256color", {{"TERM", "xterm-256color"}, {"XTERM_VERSION", "XTerm(379)"}}, 256, true, ColorMode::indexed256},
      {"mlterm", {{"TERM", "mlterm"}, {"MLTERM", "3.9.0"}}, 8, true, ColorMode::indexed256},
      {"VTE with TERM=xterm", {{"TERM", "xterm"}, {"VTE_VERSION", "7006"}}, 8, false, ColorMode::truecolor},
      {"old VTE", {{"TERM", "xterm"}, {"VTE_VERSION", "3405"}}, 8, false, ColorMode::indexed256},
      {"rxvt-unicode's 88-colour entry, palette answered", {{"TERM", "rxvt-unicode"}}, 88, true, ColorMode::indexed256},
      {"16 colours, no answer", {{"TERM", "rxvt"}}, 16, false, ColorMode::ansi16},
      {"an unknown terminal over ssh that answers", {{"TERM", "xterm"}}, 8, true, ColorMode::indexed256},
      {"the Linux console", {{"TERM", "linux"}}, 8, false, ColorMode::ansi8},
      {"COLORTERM truecolor", {{"TERM", "xterm"}, {"COLORTERM", "truecolor"}}, 8, false, ColorMode::truecolor},
      {"COLORTERM 24bit", {{"TERM", "st-256color"}, {"COLORTERM", "24bit"}}, 256, false, ColorMode::truecolor},
      {"COLORTERM that says nothing", {{"TERM", "rxvt-unicode-256color"}, {"COLORTERM", "rxvt-xpm"}}, 256, false, ColorMode::indexed256},
      {"a direct-colour entry", {{"TERM", "xterm-direct"}}, 1 << 24, false, ColorMode::truecolor},
      {"no terminfo entry", {{"TERM", "foot-extra"}}, -1, false, ColorMode::indexed256},
      {"tmux with TERM=screen", {{"TERM", "screen"}, {"TMUX", "/tmp/tmux-0/default,1,0"}}, 8, false, ColorMode::indexed256},
      {"xterm's variables inside screen", {{"TERM", "screen"}, {"STY", "1.pts"}, {"XTERM_VERSION", "XTerm(379)"}}, 8, true, ColorMode::ansi8},
      {"VTE's variables inside tmux", {{"TERM", "tmux-256color"}, {"TMUX", "/t,1,0"}, {"VTE_VERSION", "7006"}}, 256, false, ColorMode::indexed256},
      {"forced 8 in xterm", {{"TERM", "xterm"}, {"XTERM_VERSION", "XTerm(379)"}, {"ZIB_COLORS", "8"}}, 256, true, ColorMode::ansi8},
      {"forced 16", {{"ZIB_COLORS", "16"}}, 256, false, ColorMode::ansi16},
      {"forced 256 over COLORTERM", {{"ZIB_COLORS", "256"}, {"COLORTERM", "truecolor"}}, 256, false, ColorMode::indexed256},
      {"forced truecolor", {{"ZIB_COLORS", "truecolor"}}, 8, false, ColorMode::truecolor},
      {"unknown ZIB_COLORS ignored", {{"ZIB_COLORS", "lots"}, {"TERM", "linux"}}, 8, false, ColorMode::ansi8},
  };
  for (const Case& c : cases) {
    ColorEvidence e;
    // Stands in for getenv: a variable the row leaves out is nullptr, not an empty string, and the
    // real environment is not read. The pointers returned lead into the row's own map, which
    // outlives the evidence.
    e.env = [&c](const char* name) -> const char* {
      const auto it = c.env.find(name);
      return it == c.env.end() ? nullptr : it->second.c_str();
    };
    e.terminfo_colors = c.terminfo;
    e.palette_answered = c.answered;
    EXPECT_EQ(choose_color_mode(e), c.expected) << c.name;
  }
}

// Every mode handed to a child by name comes back as itself.
TEST(ColorMode, NamesHandTheModeOn) {
  // A new ColorMode value has to be added to this list by hand, or its name goes untested.
  for (ColorMode mode : {ColorMode::ansi8, ColorMode::ansi16, ColorMode::indexed256, ColorMode::truecolor}) {
    ColorEvidence e;
    const char* name = color_mode_name(mode);
    // Only kColorsVariable is set and the other evidence keeps its defaults, so the name alone has
    // to bring the mode back. The comparison goes through std::string to compare the characters,
    // not the pointers.
    e.env = [name](const char* variable) -> const char* { return std::string(variable) == kColorsVariable ? name : nullptr; };
    EXPECT_EQ(choose_color_mode(e), mode) << name;
  }
}

// The answer may end in ST or BEL, and what surrounds it, such as typed keys and the cursor
// report, must stay in order. An answer cut off at the end of the bytes is removed as well and
// counts as found: "rgb:ee/e" leaves an empty string and true.
TEST(ColorMode, PaletteAnswerTakenOutOfTheBytesRead) {
  struct Case {
    std::string in, out;
    bool found;
  } cases[] = {
      {"\x1b]4;255;rgb:eeee/eeee/eeee\x1b\\\x1b[4;1R", "\x1b[4;1R", true},
      {"ab\x1b]4;255;rgb:ee/ee/ee\a\x1b[4;1R", "ab\x1b[4;1R", true},
      {"\x1b]4;255;rgb:ee/e", "", true},
      {"\x1b[4;1Rq", "\x1b[4;1Rq", false},
  };
  // The call edits its argument in place, so the loop works on a copy of the row, and the second
  // check must come after the first.
  for (auto c : cases) {
    EXPECT_EQ(take_palette_answer(c.in), c.found);
    EXPECT_EQ(c.in, c.out);
  }
}

}  // namespace
}  // namespace zib::terminal
