// window_icon.h - the window's own icon: the desktop icon's picture (the middle of the opening
// picture), generated at build time by tools/zibicon.
#pragma once

#include <cstdint>

namespace zib::window {

extern const int kWindowIconSize;  // width and height in pixels
extern const uint8_t kWindowIcon[];  // kWindowIconSize^2 pixels, R G B A, rows from the top

}  // namespace zib::window
