// raster_bench.cpp - what the VGA raster costs: a full text frame (every cell a different
// character and attribute, blinking cells, the cursor and the mouse cell) and a full mode 13h
// frame, each drawn many times on one thread into the same image, as a pixel host draws them;
// and the whole text raster scaled into a window's surface at the sizes that matter (the
// area-weighted scale of screen_fit.h: a small window, the default one, a laptop's full screen
// and a 1080p one).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "pixel/screen_fit.h"
#include "vga_raster.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Figure {
  double median_ms, slowest_ms;
};

template <typename Draw>
Figure measure(Draw draw) {
  constexpr int kWarmUp = 50, kRuns = 2000;
  for (int i = 0; i < kWarmUp; i++) draw(i);
  std::vector<double> ms(kRuns);
  for (int i = 0; i < kRuns; i++) {
    const auto start = Clock::now();
    draw(i);
    ms[i] = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  }
  std::sort(ms.begin(), ms.end());
  return {ms[kRuns / 2], ms[kRuns * 99 / 100]};
}

}  // namespace

int main() {
  zib::Video text;
  for (size_t i = 0; i < text.text.size(); i++)
    text.text[i] = static_cast<uint16_t>((i * 37 + 11) % 256 << 8 | (i * 7 + 3) % 256);
  text.cursor_x = 40;
  text.cursor_y = 12;
  zib::RasterExtras extras;
  extras.mouse_shown = true;
  extras.mouse_column = 20;
  extras.mouse_row = 5;

  zib::Video graphics;
  graphics.mode = 0x13;
  for (size_t i = 0; i < graphics.frame.size(); i++)
    graphics.frame[i] = static_cast<uint8_t>(i * 2654435761u >> 24);
  for (size_t i = 0; i < graphics.dac.size(); i++) graphics.dac[i] = static_cast<uint8_t>(i % 64);

  zib::RgbImage image;
  const Figure t = measure([&](int i) {
    extras.blink_visible = i % 2 == 0;  // both phases, as a blinking screen alternates
    zib::rasterize(text, extras, image);
  });
  const Figure g = measure([&](int i) {
    graphics.frame[static_cast<size_t>(i) % graphics.frame.size()] ^= 1;
    zib::rasterize(graphics, extras, image);
  });

  zib::rasterize(text, extras, image);
  struct Area {
    const char* figure;
    int width, height;
    zib::pixel::Scaling scaling;
  } const areas[] = {{"scaled into a 533x400 window", 533, 400, zib::pixel::Scaling::crisp},
                     {"scaled into a 1067x800 window", 1067, 800, zib::pixel::Scaling::crisp},
                     {"scaled to a 1366x768 full screen", 1366, 768, zib::pixel::Scaling::fit},
                     {"scaled to a 1920x1080 full screen", 1920, 1080, zib::pixel::Scaling::fit}};
  std::vector<Figure> scaled;
  for (const Area& a : areas) {
    const zib::pixel::Placement place =
        zib::pixel::place_raster(a.width, a.height, image.height, a.scaling);
    std::vector<uint32_t> surface(static_cast<size_t>(a.width) * a.height);
    scaled.push_back(measure([&](int) {
      zib::pixel::scale_rows(image, place, 0, place.height, surface.data(), a.width);
    }));
  }

  struct Row {
    const char* figure;
    Figure f;
    double goal_ms;
  } const rows[] = {{"raster of a text frame (720x400)", t, 1.0},
                    {"raster of a mode 13h frame (640x400)", g, 1.0},
                    {areas[0].figure, scaled[0], 8.0},
                    {areas[1].figure, scaled[1], 8.0},
                    {areas[2].figure, scaled[2], 8.0},
                    {areas[3].figure, scaled[3], 8.0}};
  std::printf("| %-38s | %-38s | %-20s | %-4s |\n", "figure", "measured", "goal", "met");
  std::printf("|%s|%s|%s|%s|\n", std::string(40, '-').c_str(), std::string(40, '-').c_str(),
              std::string(22, '-').c_str(), std::string(6, '-').c_str());
  bool all = true;
  for (const Row& r : rows) {
    char measured[64];
    std::snprintf(measured, sizeof measured, "%.3f ms median, %.3f ms p99", r.f.median_ms,
                  r.f.slowest_ms);
    const bool met = r.f.median_ms < r.goal_ms;
    char goal[32];
    std::snprintf(goal, sizeof goal, "< %.0f ms on one core", r.goal_ms);
    std::printf("| %-38s | %-38s | %-20s | %-4s |\n", r.figure, measured, goal,
                met ? "yes" : "NO");
    all &= met;
  }
  return all ? 0 : 1;
}
