// What the reader's tests reach through reader_probe.cpp: the open menu's box (its globals are
// named like functions of <math.h>, which every test unit sees) and the reset of the reader's
// state. No standard headers here, so reader_probe.cpp can see the box itself.
#pragma once

namespace reader_test {

struct Box {
  int x1, y1, x2, y2;
};
Box box();             // the open menu's box
void reset_globals();  // reader state as at program start

}  // namespace reader_test
