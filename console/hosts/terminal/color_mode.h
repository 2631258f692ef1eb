// color_mode.h - how many colours the terminal really has.
//
// Used by the terminal host at attach. A terminfo entry alone says too little: Debian's xterm
// runs with TERM=xterm (8 colours) and draws 256 and more, and so do most terminals that call
// themselves xterm. So the choice weighs the terminal's own word (COLORTERM, the variables
// terminals set about themselves, an answer to a palette query) above the terminfo entry, and
// falls back to 8 colours, where bright colours go out as bold, only when nothing says more.
#pragma once

#include <functional>
#include <string>

#include "presenter.h"

namespace zib::terminal {

// What is known about the terminal: its environment, its terminfo entry, its answers.
struct ColorEvidence {
  std::function<const char*(const char*)> env;  // the environment, by variable name
  int terminfo_colors = -1;                     // "colors" of TERM's entry; -1: no entry
  bool palette_answered = false;                // it told the colour of palette entry 255
};

ColorMode choose_color_mode(const ColorEvidence& evidence);

// The query for palette entry 255 (OSC 4), sent before the cursor position report so that its
// answer, if any, comes first. Terminals without 256 colours ignore it.
inline constexpr const char* kPaletteQuery = "\x1b]4;255;?\x1b\\";
// Finds the answer to kPaletteQuery in bytes read from the terminal and takes it out; true when
// there was one.
bool take_palette_answer(std::string& bytes);

// ZIB_COLORS: "8", "16", "256" or "truecolor" ("24bit") forces the mode. The host hands its
// choice to the programs it starts the same way, since they share its screen and ask nothing.
inline constexpr const char* kColorsVariable = "ZIB_COLORS";
const char* color_mode_name(ColorMode mode);

// choose_color_mode with the process's environment and TERM's terminfo entry.
ColorMode detect_color_mode(bool palette_answered);

// Whether the terminal erases in the current background colour (BCE): the terminfo entry of
// TERM says so, and tmux does it whatever its TERM's entry says.
bool detect_bce();
// How bytes are written for this process's locale (charset.h): UTF-8 in a UTF-8 locale, else
// 7-bit with the line-drawing set of TERM's terminfo entry.
std::shared_ptr<const Charset> detect_charset();

}  // namespace zib::terminal
