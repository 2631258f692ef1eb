// textoff.h - where each record of ZIB1.DAT begins.
//
// Record n (from 1) starts with the byte after entry n-1's offset; its closing 0xFA sits at the
// next entry's offset. Entries after the last record hold 0. The table is the issue's, made
// from the spans of its manifest at build time (zibpack tables).
#pragma once

#include <cstdint>

extern const int32_t TextOff[30];
