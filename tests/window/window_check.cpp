// window_check - compares a grab of the window with the raster it should show.
//
//   window_check match [--fit] GRAB.png REF.png...     status 0 when the grab shows one of them
//   window_check same A.png B.png                       status 0 when the pixels are the same
//   window_check point COLUMN ROW WIDTH HEIGHT          the window pixel at a text cell's centre
//
// A reference is a raster (720x400 or 640x400) or a mode 13h picture as stored (320x200, each
// pixel doubled as the raster doubles it). The grab must be exactly that raster placed and
// scaled the window's way (screen_fit.h), black around it: as a window places it, or with --fit
// as full screen does.
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pixel/screen_fit.h"

namespace {

bool read_png(const char* path, zib::RgbImage& out) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path)) {
    std::fprintf(stderr, "window_check: %s: %s\n", path, image.message);
    return false;
  }
  image.format = PNG_FORMAT_RGB;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  out.pixels.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr)) {
    std::fprintf(stderr, "window_check: %s: %s\n", path, image.message);
    return false;
  }
  return true;
}

// A stored 320x200 picture as the raster shows it: 640x400.
zib::RgbImage as_raster(const zib::RgbImage& in) {
  if (in.width != zib::kFrameWidth || in.height != zib::kFrameHeight) return in;
  zib::RgbImage out;
  out.width = 2 * in.width;
  out.height = 2 * in.height;
  out.pixels.resize(static_cast<size_t>(out.width) * out.height * 3);
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x)
      std::memcpy(&out.pixels[(static_cast<size_t>(y) * out.width + x) * 3],
                  &in.pixels[(static_cast<size_t>(y / 2) * in.width + x / 2) * 3], 3);
  return out;
}

// Pixels of the grab that differ from the reference placed in it; the first one in x, y.
long differences(const zib::RgbImage& grab, const zib::RgbImage& ref, zib::pixel::Scaling scaling,
                 int& x0, int& y0) {
  const zib::pixel::Placement place =
      zib::pixel::place_raster(grab.width, grab.height, ref.height, scaling);
  std::vector<uint32_t> expected(static_cast<size_t>(grab.width) * grab.height, 0);
  zib::pixel::scale_rows(ref, place, 0, place.height, expected.data(), grab.width);
  long count = 0;
  for (int y = 0; y < grab.height; ++y) {
    for (int x = 0; x < grab.width; ++x) {
      const uint8_t* g = &grab.pixels[(static_cast<size_t>(y) * grab.width + x) * 3];
      const uint32_t got = static_cast<uint32_t>(g[0] << 16 | g[1] << 8 | g[2]);
      if (got != expected[static_cast<size_t>(y) * grab.width + x]) {
        if (count++ == 0) {
          x0 = x;
          y0 = y;
        }
      }
    }
  }
  return count;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 4 && std::strcmp(argv[1], "match") == 0) {
    const bool fit = std::strcmp(argv[2], "--fit") == 0;
    const int first = fit ? 3 : 2;
    if (argc < first + 2) return 2;
    zib::RgbImage grab;
    if (!read_png(argv[first], grab)) return 2;
    long best = -1;
    int bx = 0, by = 0;
    for (int i = first + 1; i < argc; ++i) {
      zib::RgbImage ref;
      if (!read_png(argv[i], ref)) return 2;
      int x = 0, y = 0;
      const long n = differences(grab, as_raster(ref),
                                 fit ? zib::pixel::Scaling::fit : zib::pixel::Scaling::crisp, x, y);
      if (n == 0) return 0;
      if (best < 0 || n < best) {
        best = n;
        bx = x;
        by = y;
      }
    }
    std::printf("%ld pixels differ, the first at %d,%d\n", best, bx, by);
    return 1;
  }
  if (argc == 4 && std::strcmp(argv[1], "same") == 0) {
    zib::RgbImage a, b;
    if (!read_png(argv[2], a) || !read_png(argv[3], b)) return 2;
    if (a.width == b.width && a.height == b.height && a.pixels == b.pixels) return 0;
    std::printf("%s is %dx%d, %s %dx%d, or their pixels differ\n", argv[2], a.width, a.height,
                argv[3], b.width, b.height);
    return 1;
  }
  if (argc == 6 && std::strcmp(argv[1], "point") == 0) {
    const int column = std::atoi(argv[2]), row = std::atoi(argv[3]);
    const zib::pixel::Placement place = zib::pixel::place_raster(
        std::atoi(argv[4]), std::atoi(argv[5]), zib::kTextDotsY, zib::pixel::Scaling::crisp);
    const int rx = (column - 1) * zib::kCellDotsX + zib::kCellDotsX / 2;
    const int ry = (row - 1) * zib::kCellDotsY + zib::kCellDotsY / 2;
    std::printf("%d %d\n", place.x + rx * place.width / zib::kTextDotsX,
                place.y + ry * place.height / zib::kTextDotsY);
    return 0;
  }
  std::fprintf(
      stderr,
      "usage: window_check match [--fit] GRAB REF... | same A B | point COLUMN ROW WIDTH HEIGHT\n");
  return 2;
}
