// mouse_driver.h - inside the platform layer: the mouse driver's interrupt (INT 33h) and the
// far-address lookup that driver and BIOS calls use for ES:DX.
#pragma once

#include "dos.h"
#include "machine.h"

namespace zib {

// INT 33h: functions 0-9, 0Bh, 0Fh, 10h on the machine's driver state. With no driver
// installed the registers come back unchanged.
void mouse_interrupt(Machine& machine, REGPACK& regs);

// The memory behind a far address: one given out by far_address, or a video segment;
// nullptr when unknown.
const void* resolve_far(unsigned segment, unsigned offset);

}  // namespace zib
