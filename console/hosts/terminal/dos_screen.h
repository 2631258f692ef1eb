// dos_screen.h - what the user's screen shows when a program takes it.
//
// Used by the terminal host at attach: inside tmux the pane's content and cursor are read with
// tmux itself (capture-pane -e keeps the colours) and parsed here into text buffer cells.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "machine.h"

namespace zib::terminal {

struct DosScreen {
  std::array<uint16_t, kColumns * kRows> cells{};
  int cursor_x = 1, cursor_y = 1;  // 1-based, on the 80x25 screen
};

// Parses `tmux capture-pane -p -e` output, the pane's cursor given 0-based as tmux reports it.
// The screen shows the pane's first 80 columns and the 25 rows ending at the cursor's row
// (the top 25 when the cursor is higher); colours go to the nearest VGA attribute, characters
// without a code page 437 glyph show as '?'.
DosScreen parse_pane_capture(std::string_view capture, int cursor_x0, int cursor_y0);

// The tmux server that serves our pane, from the TMUX variable ("socket,pid,session"): its
// socket, and the binary it runs (/proc/<pid>/exe, when that is a tmux), so that the pane is
// read by the same tmux whatever PATH holds. No binary found: "tmux" along PATH.
struct TmuxServer {
  std::string socket;
  std::string binary;  // an absolute path, or "tmux" to look up along PATH
};
std::optional<TmuxServer> find_tmux_server(const char* tmux_variable);

// True for a pane id as tmux writes them: '%' and decimal digits.
bool is_pane_id(const char* pane);

// Runs the server's tmux with -S socket and arguments, as an argument vector (no shell),
// standard input from /dev/null, and gives its standard output; nullopt when it fails, does
// not exit 0 or takes longer than timeout_ms (it is killed then).
std::optional<std::string> run_tmux(const TmuxServer& server, const std::vector<std::string>& arguments,
                                    int timeout_ms = 2000);

// The VGA colour (0-15; 0-7 for a background) nearest to 0xRRGGBB.
int nearest_vga(uint32_t rgb, bool background);

}  // namespace zib::terminal
