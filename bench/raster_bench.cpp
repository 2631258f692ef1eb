// raster_bench.cpp - what the VGA raster costs: a full text frame (every cell a different
// character and attribute, blinking cells, the cursor and the mouse cell) and a full mode 13h
// frame, each drawn many times on one thread into the same image, as a pixel host draws them.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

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

  struct Row {
    const char* figure;
    Figure f;
  } const rows[] = {{"raster of a text frame (720x400)", t},
                    {"raster of a mode 13h frame (640x400)", g}};
  std::printf("| %-38s | %-38s | %-20s | %-4s |\n", "figure", "measured", "goal", "met");
  std::printf("|%s|%s|%s|%s|\n", std::string(40, '-').c_str(), std::string(40, '-').c_str(),
              std::string(22, '-').c_str(), std::string(6, '-').c_str());
  bool all = true;
  for (const Row& r : rows) {
    char measured[64];
    std::snprintf(measured, sizeof measured, "%.3f ms median, %.3f ms p99", r.f.median_ms,
                  r.f.slowest_ms);
    const bool met = r.f.median_ms < 1.0;
    std::printf("| %-38s | %-38s | %-20s | %-4s |\n", r.figure, measured, "< 1 ms on one core",
                met ? "yes" : "NO");
    all &= met;
  }
  return all ? 0 : 1;
}
