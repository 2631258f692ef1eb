// picture.cpp - the table of the generators.
#include "picture.h"

#include <memory>
#include <stdexcept>
#include <string>

namespace zibpic {

namespace {

struct Entry {
  char set;
  int number;
  std::string_view name;  // as a manifest names the generator
  std::string_view title;
  Canvas (*draw)();    // true colour, quantised afterwards
  Picture (*paint)();  // or drawn in palette indices with a palette of its own
  float dithering = 1.0f;  // for the reduction to 256 colours
};

constexpr Entry kPictures[] = {
    {'A', 1, "title", "ZIB Issue 1", draw_title, nullptr},
    {'A', 2, "farewell", "See you in Issue 2", draw_farewell, nullptr},
    {'A', 3, "warped-reality", "Warped Reality", draw_warped_reality, nullptr},
    // Half dithering: full error diffusion scatters odd palette entries over the dark
    // backdrop's gradient near the horizon.
    {'B', 1, "chrome-ant", "Chrome Ant", draw_chrome_ant, nullptr, 0.5f},
    {'B', 2, "dog", "? ? ? ? ?", nullptr, paint_dog},
    {'B', 3, "animapaint", "AnimaPaint Demo", nullptr, paint_animapaint},
};

const Entry& find(char set, int number) {
  for (const Entry& e : kPictures)
    if (e.set == set && e.number == number) return e;
  throw std::invalid_argument("no picture " + std::string(1, set) + std::to_string(number) +
                              " (sets A and B, pictures 1 to 3)");
}

uint8_t to_byte(float v) {
  return static_cast<uint8_t>(std::lround(clamp01(v) * 255.0f));
}

Picture draw(const Entry& e) {
  return e.paint ? e.paint() : quantise(e.draw(), e.dithering);
}

}  // namespace

std::string_view picture_title(char set, int number) {
  return find(set, number).title;
}

std::string_view generator_name(char set, int number) {
  return find(set, number).name;
}

Picture make_picture(char set, int number) {
  return draw(find(set, number));
}

Picture make_generated(std::string_view name) {
  for (const Entry& e : kPictures)
    if (e.name == name) return draw(e);
  throw std::invalid_argument("no generator \"" + std::string(name) + "\"");
}

std::vector<std::string_view> generator_names() {
  std::vector<std::string_view> names;
  for (const Entry& e : kPictures) names.push_back(e.name);
  return names;
}

Picture quantise(const Canvas& canvas, float dithering) {
  std::vector<uint8_t> rgba(kWidth * kHeight * 4);
  for (int y = 0; y < kHeight; y++)
    for (int x = 0; x < kWidth; x++) {
      const Rgb& c = canvas.at(x, y);
      uint8_t* p = &rgba[(y * kWidth + x) * 4];
      p[0] = to_byte(c.r);
      p[1] = to_byte(c.g);
      p[2] = to_byte(c.b);
      p[3] = 255;
    }
  return quantise_rgba(rgba, dithering);
}

}  // namespace zibpic
