// screen_fit.cpp - placing and scaling the raster on a pixel host's screen.
#include "screen_fit.h"

#include <algorithm>
#include <vector>

namespace zib::pixel {
namespace {

// One axis of the area-weighted scale: screen pixel i of `to` covers the raster's stretch
// [i * from / to, (i + 1) * from / to). Counted in units of 1/to of a raster dot, it covers
// `from` units, split over the dots it overlaps; the weights are those overlaps as fractions of
// kOne (the largest takes the rounding, so that they sum to kOne exactly: a pixel inside one
// dot has weight kOne and shows the dot exactly).
constexpr uint32_t kOne = 1u << 16;

struct Axis {
  std::vector<int> first;         // the first raster dot of each screen pixel
  std::vector<int> start;         // where its weights begin in weights
  std::vector<uint32_t> weights;  // summing to kOne for each pixel
};

Axis make_axis(int from, int to) {
  Axis axis;
  axis.first.resize(static_cast<size_t>(to));
  axis.start.resize(static_cast<size_t>(to) + 1);
  for (int i = 0; i < to; ++i) {
    const int64_t lo = static_cast<int64_t>(i) * from, hi = lo + from;  // in units of 1/to
    const int first = static_cast<int>(lo / to);
    axis.first[i] = first;
    const size_t begin = axis.weights.size();
    axis.start[i] = static_cast<int>(begin);
    uint32_t sum = 0;
    for (int64_t dot = first; dot * to < hi; ++dot) {
      const int64_t overlap = std::min(hi, (dot + 1) * to) - std::max(lo, dot * to);
      axis.weights.push_back(static_cast<uint32_t>(overlap * kOne / from));
      sum += axis.weights.back();
    }
    *std::max_element(axis.weights.begin() + static_cast<ptrdiff_t>(begin), axis.weights.end()) +=
        kOne - sum;
  }
  axis.start[to] = static_cast<int>(axis.weights.size());
  return axis;
}

// A raster row scaled across: three sums a screen pixel, each in units of 1/kOne.
void scale_across(const uint8_t* in, const Axis& axis, int width, uint32_t* out) {
  for (int x = 0; x < width; ++x) {
    const uint8_t* px = in + static_cast<size_t>(axis.first[x]) * 3;
    uint32_t r = 0, g = 0, b = 0;
    for (int k = axis.start[x]; k < axis.start[x + 1]; ++k, px += 3) {
      const uint32_t w = axis.weights[k];
      r += px[0] * w;
      g += px[1] * w;
      b += px[2] * w;
    }
    out[x * 3] = r;
    out[x * 3 + 1] = g;
    out[x * 3 + 2] = b;
  }
}

}  // namespace

Placement place_raster(int area_width, int area_height, int raster_height, Scaling scaling) {
  Placement p;
  if (area_width <= 0 || area_height <= 0 || raster_height <= 0) return p;
  // The largest 4:3 height the area has room for (to the nearest: 533 wide is 400 lines).
  int height = std::min(area_height, (area_width * 3 + 2) / 4);
  // Crisp: whole scan lines from two of each up; below that the whole area (a single line each
  // would leave up to half of it black).
  if (scaling == Scaling::crisp && height >= 2 * raster_height) height -= height % raster_height;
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
  if (row_from >= row_to) return;
  // Locals, worked out once per call: this also runs from exit handlers, after thread-local
  // storage is gone.
  const Axis across = make_axis(image.width, place.width);
  const Axis down = make_axis(image.height, place.height);
  // The raster rows scaled across, kept in a ring as long as the screen rows below need them
  // (screen row y needs at most ceil(H/h) + 1 raster rows, in increasing order).
  const int ring = image.height / place.height + 2;
  std::vector<const uint32_t*> sources(static_cast<size_t>(ring));
  const size_t row_words = static_cast<size_t>(place.width) * 3;
  std::vector<uint32_t> rows(row_words * ring);
  std::vector<int> held(static_cast<size_t>(ring), -1);
  auto scaled_row = [&](int source) {
    const int slot = source % ring;
    uint32_t* row = rows.data() + row_words * slot;
    if (held[slot] != source) {
      scale_across(image.pixels.data() + static_cast<size_t>(source) * image.width * 3, across,
                   place.width, row);
      held[slot] = source;
    }
    return row;
  };
  int last_source = -1;
  uint32_t* last_row = nullptr;
  for (int y = row_from; y < row_to; ++y) {
    uint32_t* out = pixels + static_cast<ptrdiff_t>(place.y + y) * pitch + place.x;
    const int taps = down.start[y + 1] - down.start[y];
    if (taps == 1 && down.first[y] == last_source) {  // the same scan line again
      std::copy(last_row, last_row + place.width, out);
      continue;
    }
    const uint32_t* weights = down.weights.data() + down.start[y];
    for (int k = 0; k < taps; ++k) sources[k] = scaled_row(down.first[y] + k);
    if (taps == 1) {  // one scan line: the row across as it is
      const uint32_t* px = sources[0];
      for (int x = 0; x < place.width; ++x, px += 3)
        out[x] = ((px[0] + kOne / 2) >> 16) << 16 | ((px[1] + kOne / 2) >> 16) << 8 |
                 ((px[2] + kOne / 2) >> 16);
    } else {
      constexpr uint64_t kHalf = uint64_t{1} << 31;  // of kOne * kOne
      for (int x = 0; x < place.width; ++x) {
        uint64_t r = kHalf, g = kHalf, b = kHalf;
        for (int k = 0; k < taps; ++k) {
          const uint32_t* px = sources[k] + x * 3;
          const uint64_t w = weights[k];
          r += px[0] * w;
          g += px[1] * w;
          b += px[2] * w;
        }
        out[x] = static_cast<uint32_t>(r >> 32) << 16 | static_cast<uint32_t>(g >> 32) << 8 |
                 static_cast<uint32_t>(b >> 32);
      }
    }
    last_source = taps == 1 ? down.first[y] : -1;
    last_row = out;
  }
}

void placement_rows_of(const RgbImage& image, const Placement& place, int first, int last,
                       int& row_from, int& row_to) {
  // Screen row y covers raster rows [y * H / h, (y + 1) * H / h): the rows touching
  // [first, last) run from floor(first * h / H) to ceil(last * h / H).
  const int64_t h = place.height, H = std::max(image.height, 1);
  row_from = static_cast<int>(first * h / H);
  row_to = static_cast<int>((last * h + H - 1) / H);
}

void raster_point(const RgbImage& image, const Placement& place, int x, int y, int& rx, int& ry) {
  if (place.width <= 0 || place.height <= 0) {
    rx = ry = 0;
    return;
  }
  const int px = std::clamp(x - place.x, 0, place.width - 1);
  const int py = std::clamp(y - place.y, 0, place.height - 1);
  // The raster dot under the pixel's centre.
  rx = static_cast<int>((2 * static_cast<int64_t>(px) + 1) * image.width / (2 * place.width));
  ry = static_cast<int>((2 * static_cast<int64_t>(py) + 1) * image.height / (2 * place.height));
}

}  // namespace zib::pixel
