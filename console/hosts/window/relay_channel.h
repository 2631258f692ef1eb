// relay_channel.h - the socket between a window and a program it started.
//
// Used by the window host (which makes the pair and hands one end to the child) and by the
// relay host (the child's side). The child's end is inherited as a descriptor named in the
// environment; the child trusts it only when it is a stream socket whose peer is the process
// that started it (the kernel records who made a socket pair), so a variable set from outside
// never makes a program draw into some other process's window.
#pragma once

#include <string>

namespace zib::window {

constexpr const char* kRelayVariable = "ZIB_RELAY_FD";

// The descriptor named by ZIB_RELAY_FD when it provably comes from our parent, else -1.
int trusted_parent_channel();

// Writes all of bytes (blocking); false when the peer is gone.
bool send_all(int fd, const std::string& bytes);

}  // namespace zib::window
