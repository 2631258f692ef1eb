// zibicon - the desktop icon from its opening picture.
//
//   zibicon PICTURE.png SIZE OUT.png
//
// PICTURE is a mode 13h picture as stored (320x200, as picpng writes it). A 4:3 screen shows it
// 320 wide and 240 tall in square pixels; the icon is the whole of that, averaged down to SIZE
// wide and 3/4 of SIZE tall, in the middle of a SIZE x SIZE square whose bands above and below
// are transparent (RGBA): nothing of the picture is cut.
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: zibicon PICTURE.png SIZE OUT.png\n");
    return 2;
  }
  const int size = std::atoi(argv[2]);
  if (size < 16 || size > 1024) {
    std::fprintf(stderr, "zibicon: SIZE must be 16 to 1024\n");
    return 2;
  }
  png_image in{};
  in.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&in, argv[1])) {
    std::fprintf(stderr, "zibicon: %s: %s\n", argv[1], in.message);
    return 1;
  }
  in.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> picture(PNG_IMAGE_SIZE(in));
  if (!png_image_finish_read(&in, nullptr, picture.data(), 0, nullptr)) {
    std::fprintf(stderr, "zibicon: %s: %s\n", argv[1], in.message);
    return 1;
  }
  const int width = static_cast<int>(in.width), height = static_cast<int>(in.height);
  // The picture's band: all of its width and height, 4:3 in the square.
  const int band = (size * 3 + 2) / 4, top = (size - band) / 2;
  std::vector<uint8_t> icon(static_cast<size_t>(size) * size * 4, 0);
  constexpr int kSamples = 4;  // per icon pixel and axis: a box filter
  for (int y = 0; y < band; ++y) {
    for (int x = 0; x < size; ++x) {
      int sum[3] = {0, 0, 0};
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          const double ux = (x + (sx + 0.5) / kSamples) * width / size;
          const double uy = (y + (sy + 0.5) / kSamples) * height / band;
          const int px = static_cast<int>(ux), py = static_cast<int>(uy);
          const uint8_t* p = &picture[(static_cast<size_t>(py) * width + px) * 3];
          for (int c = 0; c < 3; ++c) sum[c] += p[c];
        }
      }
      uint8_t* out = &icon[(static_cast<size_t>(top + y) * size + x) * 4];
      for (int c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>(sum[c] / (kSamples * kSamples));
      out[3] = 255;
    }
  }
  png_image out{};
  out.version = PNG_IMAGE_VERSION;
  out.width = static_cast<png_uint_32>(size);
  out.height = static_cast<png_uint_32>(size);
  out.format = PNG_FORMAT_RGBA;
  if (!png_image_write_to_file(&out, argv[3], 0, icon.data(), 0, nullptr)) {
    std::fprintf(stderr, "zibicon: %s: %s\n", argv[3], out.message);
    return 1;
  }
  return 0;
}
