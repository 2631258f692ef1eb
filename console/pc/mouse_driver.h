// mouse_driver.h - inside the platform layer: the mouse driver's interrupt (INT 33h) and the
// far-address lookup that driver and BIOS calls use for ES:DX.
#pragma once

#include <string>

#include "dos.h"
#include "machine.h"

namespace zib {

// INT 33h: functions 0-9, 0Bh, 0Fh, 10h on the machine's driver state. With no driver
// installed the registers come back unchanged.
void mouse_interrupt(Machine& machine, REGPACK& regs);

// The memory behind a far address: one given out by far_address, or a video segment;
// nullptr when unknown.
const void* resolve_far(unsigned segment, unsigned offset);

// A host that starts a program hands it the pointer through the environment: the cell
// (1-based column and row) and the buttons held. mouse_handover gives "NAME=value" for the
// child's environment; inherit_mouse, in the child, sets the driver's position and buttons
// from it and returns the buttons held (0 when the variable is absent or malformed).
std::string mouse_handover(const MouseDriverState& mouse);
unsigned inherit_mouse(MouseDriverState& mouse);

}  // namespace zib
