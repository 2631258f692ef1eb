// process.h - starting a child program on the emulated PC.
#pragma once

#define P_WAIT 0

// Starts the program file path from the current directory (a name with no directory is never
// looked up along PATH) with the argument list arg0, ... ending in a null pointer, and the
// environment of this program; with P_WAIT waits for it to end. Returns its exit status, or -1
// when it cannot be started (missing, not executable, or mode other than P_WAIT). The terminal
// is handed to the child and taken back afterwards.
int spawnl(int mode, const char* path, const char* arg0, ...);
