// png_fuzz.cpp - any bytes as a picture file of the manifest.
//
// The first byte chooses dithering; the rest is the file. Reading either gives a picture (every
// palette component on the DAC's 6 bits, every message naming the file) or refuses with a
// message that names the file; nothing else may happen.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const bool dither = data[0] & 1;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  try {
    const zibpic::PngPicture p = zibpic::decode_png(bytes, "f.png", dither);
    for (uint8_t c : p.picture.palette)
      if (c > 63) std::abort();
    for (const std::string& note : p.notes)
      if (note.rfind("f.png: ", 0) != 0) std::abort();
  } catch (const zibpic::PictureError& e) {
    if (std::string(e.what()).rfind("f.png: ", 0) != 0) std::abort();
  }
  return 0;
}
