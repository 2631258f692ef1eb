// Reader globals the tests cannot name next to <math.h> (the box x1, y1, x2, y2), and the reset
// of the reader's state to its initial values between tests.
#include "reader_probe.h"

#include "zibmain.h"  // with the box: this unit includes no <math.h>

namespace reader_test {

Box box() {
  return Box{x1, y1, x2, y2};
}

void reset_globals() {
  currentmenu = 1;
  currentselect = 1;
  done = 0;
  pic = 1;
  Mouse = 0;
  x1 = y1 = x2 = y2 = 0;
  article = 1;
  lastline = 0;
  currentline = 1;
  percent = 0;
  dosx = dosy = 1;
  ClearBuffer();
}

}  // namespace reader_test
