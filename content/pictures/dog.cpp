#include "picture.h"

namespace zibpic {

Canvas draw_dog() {
  Canvas c;
  c.shade(1, [](float x, float y) { return gradient({{0, hex(0x000040)}, {1, hex(0xFF8000)}}, (x + y) / 520); });
  return c;
}

}  // namespace zibpic
