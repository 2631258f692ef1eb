// answers.h - the terminal's answers to the queries the host sends when it takes the terminal.
//
// The host asks for the cursor position (DSR 6, answered CSI row ; column R), which every
// terminal answers, and before it for the mode of the side margins (DECRQM on private mode 69,
// answered CSI ? 69 ; Ps $ y by the terminals that know the request). Terminals answer in
// order, so once the cursor report is in, no other answer is still to come. Keys typed
// meanwhile come in between and are kept for the program.
#pragma once

#include <string>
#include <string_view>

namespace zib::terminal {

struct StartAnswers {
  bool complete = false;    // the cursor position report came
  int row = 0, column = 0;  // from it, 1-based
  int margins_mode = 0;     // Ps of the mode 69 report: 0 none or not recognised, 1 set,
                            // 2 reset, 3 permanently set, 4 permanently reset
  std::string typed;        // everything else, in order
};

// Picks the answers out of the bytes read so far; bytes after the cursor report are typed.
StartAnswers parse_start_answers(std::string_view bytes);

// Whether a mode report says the terminal has side margins the host can set.
inline bool margins_settable(int mode) {
  return mode == 1 || mode == 2 || mode == 3;
}

}  // namespace zib::terminal
