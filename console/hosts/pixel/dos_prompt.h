// dos_prompt.h - the DOS screen of a pixel host: a prompt and the command that started us.
//
// Used by the pixel hosts (window, web page), which have no shell screen of their own to
// save: the screen a program starts on is a DOS prompt with the folder as a drive path
// and the command line under it, and when the program is done the prompt comes back below
// whatever the program left. Plain strings in, cells out: no host library, no system call.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "machine.h"

namespace zib::pixel {

struct DosPromptScreen {
  std::array<uint16_t, kColumns * kRows> cells{};  // character low byte, attribute high
  int cursor_x = 1;                                // 1-based, where the program's output would go
  int cursor_y = 1;
};

// A folder as DOS would name it: drive C:, backslashes, capitals, each name cut to 8.3 with a
// "~1" where it was cut or changed, characters DOS does not allow as '_'. A path that would
// make the prompt longer than DOS's 64 characters keeps its last names after "C:\...\".
// "/home/ann/zib" gives "C:\HOME\ANN\ZIB"; "/" gives "C:\".
std::string dos_drive_path(std::string_view folder);

// The screen when the program starts: "<path>>" and command on the first row (the command cut
// at the end of the row, bytes outside printable ASCII as '?'), the cursor at the start of
// the next row, the rest blank in light grey on black.
DosPromptScreen dos_prompt_screen(std::string_view drive_path, std::string_view command);

// The prompt DOS shows when a program ends: on the row below the cursor (a cursor at column 1
// stays on its row), the screen scrolled up one row when the cursor is on the last row. The
// cursor stands after the prompt.
void dos_prompt_after(DosPromptScreen& screen, std::string_view drive_path);

}  // namespace zib::pixel
