// Placing the raster on a pixel host's screen: the 4:3 rectangle and nearest-neighbour scaling.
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
      {1067, 800, Scaling::crisp, {0, 0, 1067, 800}},       // the default window: two lines each
      {1280, 1024, Scaling::crisp, {106, 112, 1067, 800}},  // whole lines, centred
      {1280, 1024, Scaling::fit, {0, 32, 1280, 960}},       // the largest 4:3 there is
      {800, 800, Scaling::crisp, {133, 200, 533, 400}},     // narrow: width decides, whole lines
      {300, 200, Scaling::crisp, {16, 0, 267, 200}},        // smaller than the raster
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

// Every screen pixel shows the raster pixel under its corner; the rows of a changed raster row
// are exactly the ones placement_rows_of names; the mouse point maps back the same way.
TEST(ScreenFit, ScalingIsNearestNeighbour) {
  RgbImage image;
  image.width = kTextDotsX;
  image.height = kTextDotsY;
  image.pixels.resize(static_cast<size_t>(image.width) * image.height * 3);
  for (size_t i = 0; i < image.pixels.size(); ++i)
    image.pixels[i] = static_cast<uint8_t>(i * 7 + i / 1000);
  const int area_w = 1200, area_h = 900;
  const Placement p = place_raster(area_w, area_h, image.height, Scaling::crisp);
  ASSERT_EQ(p.height, 800);
  std::vector<uint32_t> area(static_cast<size_t>(area_w) * area_h, 0xDEADBEEF);
  scale_rows(image, p, 0, p.height, area.data(), area_w);
  for (int y = 0; y < area_h; y += 7) {
    for (int x = 0; x < area_w; x += 5) {
      const uint32_t got = area[static_cast<size_t>(y) * area_w + x];
      if (x < p.x || x >= p.x + p.width || y < p.y || y >= p.y + p.height) {
        ASSERT_EQ(got, 0xDEADBEEFu) << x << "," << y;  // nothing drawn outside
        continue;
      }
      int rx = 0, ry = 0;
      raster_point(image, p, x, y, rx, ry);
      const uint8_t* px = &image.pixels[(static_cast<size_t>(ry) * image.width + rx) * 3];
      ASSERT_EQ(got, static_cast<uint32_t>(px[0] << 16 | px[1] << 8 | px[2])) << x << "," << y;
    }
  }
  int from = 0, to = 0;
  placement_rows_of(image, p, 16, 32, from, to);  // the second text row
  EXPECT_EQ(from, 32);
  EXPECT_EQ(to, 64);
  const Placement small = place_raster(533, 400, 400, Scaling::crisp);  // 399 lines for 400
  placement_rows_of(image, small, 0, 400, from, to);
  EXPECT_EQ(to, small.height);
}

}  // namespace
}  // namespace zib::pixel
