// spare_row.h - the PC row a terminal one row short of 25 leaves out.
//
// Used by the text presenter in a terminal of 24 rows (the size most terminals open at, and
// tmux's 80x25 less its status line): the screen is shown in 24 rows without the row that
// carries least, a blank one where there is one, else a rule of line or block characters alone.
#pragma once

#include <array>
#include <cstdint>

#include "machine.h"

namespace zib::terminal {

// The row (0-based) to leave out of cells (character low byte, attribute high byte): the
// previous choice while it still qualifies as well as any other, else the topmost blank row
// (blanks of one background), else the topmost rule (at least half the width line or block
// characters and nothing else but blanks), else the previous choice, or row 0. previous is -1
// when there was none.
int spare_row(const std::array<uint16_t, kColumns * kRows>& cells, int previous);

}  // namespace zib::terminal
