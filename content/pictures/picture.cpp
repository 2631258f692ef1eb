// picture.cpp - the picture table and the reduction to the VGA's 256 6-bit colours.
#include "picture.h"

#include <libimagequant.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace zibpic {

int Picture::colours_used() const {
  std::array<bool, 256> used{};
  for (uint8_t p : pixels) used[p] = true;
  int n = 0;
  for (bool u : used) n += u;
  return n;
}

namespace {

struct Entry {
  char set;
  int number;
  std::string_view name;  // as a manifest names the generator
  std::string_view title;
  Canvas (*draw)();    // true colour, quantised afterwards
  Picture (*paint)();  // or drawn in palette indices with a palette of its own
};

constexpr Entry kPictures[] = {
    {'A', 1, "title", "ZIB Issue 1", draw_title, nullptr},
    {'A', 2, "farewell", "See you in Issue 2", draw_farewell, nullptr},
    {'A', 3, "warped-reality", "Warped Reality", draw_warped_reality, nullptr},
    {'B', 1, "chrome-ant", "Chrome Ant", draw_chrome_ant, nullptr},
    {'B', 2, "dog", "? ? ? ? ?", draw_dog, nullptr},
    {'B', 3, "animapaint", "AnimaPaint Demo", nullptr, paint_animapaint},
};

const Entry& find(char set, int number) {
  for (const Entry& e : kPictures)
    if (e.set == set && e.number == number) return e;
  throw std::invalid_argument("no picture " + std::string(1, set) + std::to_string(number) +
                              " (sets A and B, pictures 1 to 3)");
}

template <class T, void (*Free)(T*)>
struct Deleter {
  void operator()(T* p) const { Free(p); }
};
using Attr = std::unique_ptr<liq_attr, Deleter<liq_attr, liq_attr_destroy>>;
using Image = std::unique_ptr<liq_image, Deleter<liq_image, liq_image_destroy>>;
using Result = std::unique_ptr<liq_result, Deleter<liq_result, liq_result_destroy>>;

uint8_t to_byte(float v) {
  return static_cast<uint8_t>(std::lround(clamp01(v) * 255.0f));
}

Picture draw(const Entry& e) {
  return e.paint ? e.paint() : quantise(e.draw());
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

Picture quantise_rgba(const std::vector<uint8_t>& rgba, float dithering) {
  if (rgba.size() != static_cast<size_t>(kWidth) * kHeight * 4)
    throw std::invalid_argument("quantise_rgba takes 320x200 RGBA pixels");
  Attr attr(liq_attr_create());
  liq_set_max_colors(attr.get(), 256);
  liq_set_speed(attr.get(), 1);
  liq_set_min_posterization(attr.get(), 2);  // palette entries on the 6-bit grid of the DAC
  Image image(liq_image_create_rgba(attr.get(), rgba.data(), kWidth, kHeight, 0));
  liq_result* raw = nullptr;
  if (!image || liq_image_quantize(image.get(), attr.get(), &raw) != LIQ_OK)
    throw std::runtime_error("libimagequant could not reduce the picture to 256 colours");
  Result result(raw);
  liq_set_dithering_level(result.get(), dithering);
  std::vector<uint8_t> rows(kWidth * kHeight);
  if (liq_write_remapped_image(result.get(), image.get(), rows.data(), rows.size()) != LIQ_OK)
    throw std::runtime_error("libimagequant could not remap the picture");
  const liq_palette* pal = liq_get_palette(result.get());

  Picture picture;
  for (unsigned i = 0; i < pal->count; i++) {
    picture.palette[i * 3 + 0] = to_dac(pal->entries[i].r);
    picture.palette[i * 3 + 1] = to_dac(pal->entries[i].g);
    picture.palette[i * 3 + 2] = to_dac(pal->entries[i].b);
  }
  for (int y = 0; y < kHeight; y++)
    for (int x = 0; x < kWidth; x++) picture.pixels[x * kHeight + y] = rows[y * kWidth + x];
  return picture;
}

}  // namespace zibpic
