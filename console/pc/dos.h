// dos.h - the emulated PC's interrupts, timer and memory segments.
//
// Called by the magazine's programs and the mouse module. The register block and the
// interrupt call stand in for the real-mode ones: intr loads the registers from the block,
// runs the handler and stores them back.
#pragma once

#include <stdio.h>

struct REGPACK {
  unsigned short r_ax, r_bx, r_cx, r_dx;
  unsigned short r_bp, r_si, r_di, r_ds, r_es, r_flags;
};

// Issues software interrupt intno with the registers of regs. Handled: 0x10 (video BIOS: AH=0
// set mode 3 or 0x13; AX=1012h load CX DAC registers from BX on, three 6-bit bytes each, from
// ES:DX) and 0x33 (mouse driver). Any other interrupt returns with the registers unchanged.
void intr(int intno, struct REGPACK* regs);

// Stands in for a real-mode far address: gives the segment and offset under which a BIOS or
// driver call (ES:DX) finds data. The data must stay alive while calls may use the address.
void far_address(const void* data, unsigned short* segment, unsigned short* offset);

// The PC's memory at a segment: 0xB800 is the colour text buffer (2000 cells of character
// then attribute), 0xA000 the mode 13h frame buffer (64,000 bytes, rows of 320); other
// segments give nullptr.
void* MK_FP(unsigned segment, unsigned offset);

// Waits ms milliseconds by the system timer. Successive delays keep to a running deadline, so
// a sequence of them takes its nominal total even with drawing in between. The screen is
// brought up to date before the wait.
void delay(unsigned ms);

// Opens the data file name for reading its bytes (mode "rb" or "r"; nothing else), for fseek,
// fgetc and fclose. Only a regular file opens: a directory, FIFO or device gives nullptr, as a
// missing file does, and opening never waits. Reading ends at the size the file had when it
// was opened, however it grows meanwhile.
FILE* dos_fopen(const char* name, const char* mode);
