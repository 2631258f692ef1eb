// Placing the raster on a pixel host's screen: the 4:3 rectangle, and an area-weighted scale
// that is a plain copy at whole multiples and drops no dot column or scan line at any size.
#include <gtest/gtest.h>

#include <vector>

#include "pixel/screen_fit.h"

namespace zib::pixel {
namespace {

TEST(ScreenFit, Placements) {
  const struct {
    int width, height;
    Scaling scaling;
    Placement expected;
  } cases[] = {
      {1067, 800, Scaling::crisp, {0, 0, 1067, 800}},       // two lines each
      {1280, 1024, Scaling::crisp, {106, 112, 1067, 800}},  // whole lines, centred
      {1280, 1024, Scaling::fit, {0, 32, 1280, 960}},       // the largest 4:3 there is
      {1366, 768, Scaling::fit, {171, 0, 1024, 768}},       // full screen on a laptop
      {1366, 768, Scaling::crisp, {171, 0, 1024, 768}},     // under two lines each: all of it
      {800, 800, Scaling::crisp, {0, 100, 800, 600}},       // narrow: width decides
      {533, 400, Scaling::crisp, {0, 0, 533, 400}},
      {300, 200, Scaling::crisp, {16, 0, 267, 200}},  // smaller than the raster
      {0, 600, Scaling::crisp, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    const Placement p = place_raster(c.width, c.height, kTextDotsY, c.scaling);
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    EXPECT_EQ(p.x, c.expected.x);
    EXPECT_EQ(p.y, c.expected.y);
    EXPECT_EQ(p.width, c.expected.width);
    EXPECT_EQ(p.height, c.expected.height);
  }
}

RgbImage black_raster() {
  RgbImage image;
  image.width = kTextDotsX;
  image.height = kTextDotsY;
  image.pixels.assign(static_cast<size_t>(image.width) * image.height * 3, 0);
  return image;
}

// The red channel summed over rows [from, to) of the placement.
uint64_t red_sum(const std::vector<uint32_t>& area, int pitch, const Placement& p, int from,
                 int to) {
  uint64_t sum = 0;
  for (int y = from; y < to; ++y)
    for (int x = 0; x < p.width; ++x)
      sum += area[static_cast<size_t>(p.y + y) * pitch + p.x + x] >> 16 & 0xFF;
  return sum;
}

// One lit dot column (or scan line) at a time, over the whole raster: every one shows, with
// its share of the light (the area it covers, give or take rounding), at every size from the
// 533x400 window that used to drop 187 columns to a laptop's full screen; a changed scan line
// shows in exactly the screen rows placement_rows_of names.
TEST(ScreenFit, NoDotColumnOrScanLineIsLost) {
  const struct {
    int width, height;
  } areas[] = {{533, 400}, {1366, 768}, {1067, 800}, {160, 120}, {2000, 1500}};
  for (const auto& a : areas) {
    SCOPED_TRACE(testing::Message() << a.width << "x" << a.height);
    const Placement p = place_raster(a.width, a.height, kTextDotsY, Scaling::crisp);
    std::vector<uint32_t> area(static_cast<size_t>(a.width) * a.height, 0);
    RgbImage image = black_raster();
    // Columns: the first two screen rows are enough (every scan line is lit).
    const int rows = 2;
    const double column_share = 255.0 * rows * p.width / kTextDotsX;
    for (int column = 0; column < kTextDotsX; ++column) {
      for (int y = 0; y < kTextDotsY; ++y) image.pixels[(y * kTextDotsX + column) * 3] = 255;
      scale_rows(image, p, 0, rows, area.data(), a.width);
      const double got = static_cast<double>(red_sum(area, a.width, p, 0, rows));
      ASSERT_NEAR(got, column_share, rows * 2.0 + column_share * 0.01) << "column " << column;
      for (int y = 0; y < kTextDotsY; ++y) image.pixels[(y * kTextDotsX + column) * 3] = 0;
    }
    // Scan lines: each one lit alone, drawn only where placement_rows_of says it shows.
    const double line_share = 255.0 * p.width * p.height / kTextDotsY;
    for (int line = 0; line < kTextDotsY; ++line) {
      for (int x = 0; x < kTextDotsX; ++x) image.pixels[(line * kTextDotsX + x) * 3] = 255;
      int from = 0, to = 0;
      placement_rows_of(image, p, line, line + 1, from, to);
      // The rows named and two more each side (the only ones a wrong count could reach).
      const int near_from = std::max(from - 2, 0), near_to = std::min(to + 2, p.height);
      scale_rows(image, p, near_from, near_to, area.data(), a.width);
      ASSERT_EQ(red_sum(area, a.width, p, near_from, from) + red_sum(area, a.width, p, to, near_to),
                0u)
          << "line " << line << " outside rows " << from << "-" << to;
      ASSERT_NEAR(static_cast<double>(red_sum(area, a.width, p, from, to)), line_share,
                  p.width * 2.0 + line_share * 0.01)
          << "line " << line;
      for (int x = 0; x < kTextDotsX; ++x) image.pixels[(line * kTextDotsX + x) * 3] = 0;
    }
  }
}

// At whole multiples a screen pixel inside a dot shows exactly that dot, and the area outside
// the placement is never written; the mouse maps a pixel to the dot under it.
TEST(ScreenFit, WholeMultiplesAreCopiesAndTheMouseFindsTheDot) {
  RgbImage image;
  image.width = kGraphicsDotsX;
  image.height = kGraphicsDotsY;
  image.pixels.resize(static_cast<size_t>(image.width) * image.height * 3);
  for (size_t i = 0; i < image.pixels.size(); ++i)
    image.pixels[i] = static_cast<uint8_t>(i * 7 + i / 1000);
  // 1280x960 is two dots across and 2.4 lines down a dot: rows with one scan line are copies.
  const int area_w = 1400, area_h = 1100;
  const Placement p = place_raster(area_w, area_h, image.height, Scaling::fit);
  ASSERT_EQ(p.width, 1400);
  const Placement whole{0, 0, 1280, 800};  // two by two
  std::vector<uint32_t> area(static_cast<size_t>(area_w) * area_h, 0xDEADBEEF);
  scale_rows(image, whole, 0, whole.height, area.data(), area_w);
  for (int y = 0; y < area_h; y += 3) {
    for (int x = 0; x < area_w; x += 5) {
      const uint32_t got = area[static_cast<size_t>(y) * area_w + x];
      if (x >= whole.width || y >= whole.height) {
        ASSERT_EQ(got, 0xDEADBEEFu) << x << "," << y;
        continue;
      }
      int rx = 0, ry = 0;
      raster_point(image, whole, x, y, rx, ry);
      ASSERT_EQ(rx, x / 2);
      ASSERT_EQ(ry, y / 2);
      const uint8_t* px = &image.pixels[(static_cast<size_t>(ry) * image.width + rx) * 3];
      ASSERT_EQ(got, static_cast<uint32_t>(px[0] << 16 | px[1] << 8 | px[2])) << x << "," << y;
    }
  }
  int from = 0, to = 0;
  placement_rows_of(image, whole, 16, 32, from, to);
  EXPECT_EQ(from, 32);
  EXPECT_EQ(to, 64);
}

}  // namespace
}  // namespace zib::pixel
