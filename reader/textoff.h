// textoff.h - where each record of ZIB1.DAT begins.
//
// Record n (from 1) starts with the byte after entry n-1's offset; its closing 0xFA sits at the
// next entry's offset. Used by the reader to find records and by zibpack to lay the file out.
#pragma once

#include <cstdint>

inline constexpr int32_t TextOff[30] = {
    0,     751,   1681,  2897,  7162,  8298,  8693,  11721, 15213, 17634,  // records 1-10
    20746, 24959, 28876, 38351, 42881, 44066, 0,     0,     0,     0,      // records 11-20
    0,     0,     0,     0,     0,     0,     0,     0,     0,     0,      // records 21-30
};
