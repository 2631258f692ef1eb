// quantise.cpp - the reduction to the VGA's 256 6-bit colours (libimagequant).
#include <libimagequant.h>

#include <memory>

#include "picture.h"

namespace zibpic {

// Counts the distinct palette indices in a picture, and builds a picture from RGBA pixels:
// quantise, remap to row-order indices, then scale the palette and transpose the pixels. The
// unique_ptr handles free the library's objects on every exit, throws included.
int Picture::colours_used() const {
  std::array<bool, 256> used{};
  for (uint8_t p : pixels) used[p] = true;
  int n = 0;
  for (bool u : used) n += u;
  return n;
}

namespace {

template <class T, void (*Free)(T*)>
struct Deleter {
  void operator()(T* p) const { Free(p); }
};
using Attr = std::unique_ptr<liq_attr, Deleter<liq_attr, liq_attr_destroy>>;
using Image = std::unique_ptr<liq_image, Deleter<liq_image, liq_image_destroy>>;
using Result = std::unique_ptr<liq_result, Deleter<liq_result, liq_result_destroy>>;

}  // namespace

Picture quantise_rgba(const std::vector<uint8_t>& rgba, float dithering) {
  if (rgba.size() != static_cast<size_t>(kWidth) * kHeight * 4)
    throw std::invalid_argument("quantise_rgba takes 320x200 RGBA pixels");
  Attr attr(liq_attr_create());
  liq_set_max_colors(attr.get(), 256);
  liq_set_speed(attr.get(), 1);
  liq_set_min_posterization(attr.get(), 2);  // palette entries on the 6-bit grid of the DAC
  // The image refers to rgba's memory without copying it, so rgba must outlive it; gamma 0 selects
  // the library's default.
  Image image(liq_image_create_rgba(attr.get(), rgba.data(), kWidth, kHeight, 0));
  liq_result* raw = nullptr;
  if (!image || liq_image_quantize(image.get(), attr.get(), &raw) != LIQ_OK)
    throw std::runtime_error("libimagequant could not reduce the picture to 256 colours");
  Result result(raw);
  liq_set_dithering_level(result.get(), dithering);
  std::vector<uint8_t> rows(kWidth * kHeight);
  if (liq_write_remapped_image(result.get(), image.get(), rows.data(), rows.size()) != LIQ_OK)
    throw std::runtime_error("libimagequant could not remap the picture");
  // Fetched after the remap, which can still refine the colours. The result owns the palette, so
  // it must stay alive through the loop below.
  const liq_palette* pal = liq_get_palette(result.get());

  Picture picture;
  for (unsigned i = 0; i < pal->count; i++) {
    picture.palette[i * 3 + 0] = to_dac(pal->entries[i].r);
    picture.palette[i * 3 + 1] = to_dac(pal->entries[i].g);
    picture.palette[i * 3 + 2] = to_dac(pal->entries[i].b);
  }
  // Rows become columns: x=2, y=5 moves from rows[1602] to pixels[405].
  for (int y = 0; y < kHeight; y++)
    for (int x = 0; x < kWidth; x++) picture.pixels[x * kHeight + y] = rows[y * kWidth + x];
  return picture;
}

}  // namespace zibpic
