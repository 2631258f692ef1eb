// host_select.h - which host shows this process's PC.
//
// Natively, make_program_host (machine.h) is defined here: the process's machine gets the host
// this chooses. The rule: a program started by one of ours in a window draws through its
// parent's channel; otherwise ZIB_HOST=window or terminal decides; without it the terminal when
// standard input and output are one terminal, else a window when a display is there, else the
// terminal host, which explains that it needs a terminal and ends with status 1.
#pragma once

#include <memory>
#include <string_view>

#include "machine.h"

namespace zib {

enum class HostKind { terminal, window, relay };

// What the choice looks at, gathered from the process (or given by a test).
struct HostFacts {
  bool parent_channel = false;  // a relay channel from our own parent (verified)
  std::string_view zib_host;    // ZIB_HOST, empty when not set
  bool one_terminal = false;    // standard input and output are the same terminal
  bool display = false;         // DISPLAY or WAYLAND_DISPLAY is set and not empty
};

HostKind choose_host(const HostFacts& facts);

// The facts of this process; make_program_host (machine.h) makes the host they choose.
HostFacts host_facts();

// The window host (console/hosts/window/): SDL2. Its attach reports a window that cannot be opened
// on standard error and ends the process with status 1.
std::unique_ptr<Host> make_window_host();
// The host of a program started by a window: relays its video state to the parent and takes
// its input from it. nullptr when there is no channel from the parent or it cannot be trusted.
std::unique_ptr<Host> make_relay_host();
// True when the environment names a relay channel that provably comes from our parent.
bool parent_channel_present();

}  // namespace zib
