// screen_fit.cpp - placing and scaling the raster on a pixel host's screen.
#include "screen_fit.h"

#include <algorithm>
#include <vector>

namespace zib::pixel {

Placement place_raster(int area_width, int area_height, int raster_height, Scaling scaling) {
  Placement p;
  if (area_width <= 0 || area_height <= 0 || raster_height <= 0) return p;
  // The largest 4:3 height the area has room for.
  int height = std::min(area_height, area_width * 3 / 4);
  if (scaling == Scaling::crisp && height >= raster_height) height -= height % raster_height;
  p.height = std::max(height, 1);
  p.width = std::max((p.height * 4 + 1) / 3, 1);
  if (p.width > area_width) p.width = area_width;
  p.x = (area_width - p.width) / 2;
  p.y = (area_height - p.height) / 2;
  return p;
}

void scale_rows(const RgbImage& image, const Placement& place, int row_from, int row_to,
                uint32_t* pixels, int pitch) {
  if (place.width <= 0 || place.height <= 0 || image.width <= 0 || image.height <= 0) return;
  row_from = std::max(row_from, 0);
  row_to = std::min(row_to, place.height);
  // Each screen column's raster column, worked out once per call (a local: this also runs
  // from exit handlers, after thread-local storage is gone).
  std::vector<int> columns(static_cast<size_t>(place.width));
  for (int x = 0; x < place.width; ++x)
    columns[x] = static_cast<int>(static_cast<int64_t>(x) * image.width / place.width) * 3;
  int last_source = -1;
  uint32_t* last_row = nullptr;
  for (int y = row_from; y < row_to; ++y) {
    const int source = static_cast<int>(static_cast<int64_t>(y) * image.height / place.height);
    uint32_t* out = pixels + static_cast<ptrdiff_t>(place.y + y) * pitch + place.x;
    if (source == last_source) {  // the same scan line again: copy the row just drawn
      std::copy(last_row, last_row + place.width, out);
      continue;
    }
    const uint8_t* in = image.pixels.data() + static_cast<size_t>(source) * image.width * 3;
    for (int x = 0; x < place.width; ++x) {
      const uint8_t* px = in + columns[x];
      out[x] = static_cast<uint32_t>(px[0]) << 16 | static_cast<uint32_t>(px[1]) << 8 | px[2];
    }
    last_source = source;
    last_row = out;
  }
}

void placement_rows_of(const RgbImage& image, const Placement& place, int first, int last,
                       int& row_from, int& row_to) {
  // Row y shows raster row y * H / h: the first y with y * H / h >= first is ceil(first*h/H).
  const int64_t h = place.height, H = std::max(image.height, 1);
  row_from = static_cast<int>((first * h + H - 1) / H);
  row_to = static_cast<int>((last * h + H - 1) / H);
}

void raster_point(const RgbImage& image, const Placement& place, int x, int y, int& rx, int& ry) {
  if (place.width <= 0 || place.height <= 0) {
    rx = ry = 0;
    return;
  }
  const int px = std::clamp(x - place.x, 0, place.width - 1);
  const int py = std::clamp(y - place.y, 0, place.height - 1);
  rx = static_cast<int>(static_cast<int64_t>(px) * image.width / place.width);
  ry = static_cast<int>(static_cast<int64_t>(py) * image.height / place.height);
}

}  // namespace zib::pixel
