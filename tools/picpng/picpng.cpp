// picpng - writes one of the pictures as a PNG file.
//
//   picpng SET NUMBER OUT.png [--screen]
//
// SET is A (ZIB2.DAT) or B (ZIB3.DAT), NUMBER 1 to 3. The PNG is palette-indexed with the
// picture's own 256 colours (6-bit DAC values widened as v * 255 / 63). With --screen it is
// 640x480, each pixel two columns wide and 2.4 rows tall, as a 4:3 screen shows mode 13h;
// without it, the 320x200 pixels as stored.
#include <png.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "picture.h"

namespace {

struct File {
  std::FILE* f;
  ~File() {
    if (f) std::fclose(f);
  }
};

// Writes width x height palette indices (rows top to bottom) with the 6-bit palette.
bool write_png(const char* path, const std::vector<uint8_t>& indices, int width, int height,
               const std::array<uint8_t, 768>& dac) {
  File out{std::fopen(path, "wb")};
  if (!out.f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  // libpng reports errors by longjmp; nothing with a destructor is created past this point.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, out.f);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color palette[256];
  for (int i = 0; i < 256; i++) {
    palette[i].red = static_cast<png_byte>(dac[i * 3] * 255 / 63);
    palette[i].green = static_cast<png_byte>(dac[i * 3 + 1] * 255 / 63);
    palette[i].blue = static_cast<png_byte>(dac[i * 3 + 2] * 255 / 63);
  }
  png_set_PLTE(png, info, palette, 256);
  png_write_info(png, info);
  for (int y = 0; y < height; y++)
    png_write_row(png, const_cast<png_bytep>(&indices[static_cast<size_t>(y) * width]));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fflush(out.f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  bool screen = argc == 5 && std::strcmp(argv[4], "--screen") == 0;
  if ((argc != 4 && !screen) || std::strlen(argv[1]) != 1 || std::strlen(argv[2]) != 1) {
    std::fprintf(stderr, "usage: picpng A|B 1|2|3 OUT.png [--screen]\n");
    return 2;
  }
  try {
    zibpic::Picture picture = zibpic::make_picture(argv[1][0], argv[2][0] - '0');
    int width = screen ? 640 : zibpic::kWidth, height = screen ? 480 : zibpic::kHeight;
    std::vector<uint8_t> indices(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; y++)
      for (int x = 0; x < width; x++)
        indices[static_cast<size_t>(y) * width + x] =
            picture.index(x * zibpic::kWidth / width, y * zibpic::kHeight / height);
    if (!write_png(argv[3], indices, width, height, picture.palette)) {
      std::fprintf(stderr, "picpng: cannot write %s\n", argv[3]);
      return 1;
    }
    std::printf("%s: %s, %d colours\n", argv[3],
                std::string(zibpic::picture_title(argv[1][0], argv[2][0] - '0')).c_str(),
                picture.colours_used());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "picpng: %s\n", e.what());
    return 1;
  }
  return 0;
}
