// title.cpp - picture A1, the issue's opening picture, in the style of a demo group's intro: the
// magazine's name in bevelled chrome over a barrel of copper bars turning in a star field, the
// tag line on a black band between two raster lines, and "ISSUE 1" in letters filled with a
// copper list of their own, one colour per scan line.
#include <array>

#include "picture.h"

namespace zibpic {

namespace {

// Night sky: black at the top to a deep blue low down, with stars, a few of them with a glint.
Rgb space(float x, float v) {
  Rgb c = gradient({{0.0f, hex(0x000006)}, {0.6f, hex(0x02031a)}, {1.0f, hex(0x08082e)}},
                   v / (kHeight * kPixelAspect));
  int cx = static_cast<int>(x / 3), cy = static_cast<int>(v / 3);
  float star = hash01(cx, cy, 7);
  if (star > 0.975f) {
    float sx = cx * 3 + 1.5f, sy = cy * 3 + 1.5f;
    float r = std::hypot(x - sx, v - sy);
    float bright = (star - 0.975f) / 0.025f;
    c = c + hex(0xd8e4ff) * (bright * std::exp(-r * r * 1.2f));
    if (bright > 0.85f) {  // the brightest have a cross of light
      float arm = std::exp(-std::abs(x - sx) * 3) * std::exp(-std::abs(v - sy) / 3) +
                  std::exp(-std::abs(v - sy) * 3) * std::exp(-std::abs(x - sx) / 3);
      c = c + hex(0xa0c0ff) * (0.5f * arm);
    }
  }
  return c;
}

// The copper bars: eight bars round a barrel turning about a horizontal axis, seen side on, so
// that each bar sits at the height of its angle's sine and the ones behind are dimmer and
// thinner. Each is shaded across its width like a tube: dark edges, full colour, a white core.
constexpr int kBars = 8;
constexpr float kBarrelY = 112, kBarrelRadius = 92, kBarWidth = 13;
constexpr std::array<uint32_t, kBars> kBarColours = {0xff2010, 0xff8a00, 0xffe020, 0x30e040,
                                                     0x10d0ff, 0x2050ff, 0xa030ff, 0xff30a0};

Rgb bars(float v, Rgb under) {
  struct Hit {
    float depth;
    Rgb colour;
    float cover;
  };
  std::array<Hit, kBars> hits{};
  int n = 0;
  for (int i = 0; i < kBars; i++) {
    float a = 0.55f + i * 2 * kPi / kBars;
    float y = kBarrelY + kBarrelRadius * std::sin(a), depth = std::cos(a);
    float half = kBarWidth * (0.75f + 0.25f * depth);
    float t = (v - y) / half;
    if (std::abs(t) >= 1) continue;
    float tube = std::pow(std::cos(t * kPi / 2), 0.7f);
    float dim = 0.45f + 0.55f * (depth + 1) / 2;
    Rgb c = hex(kBarColours[i]) * (tube * dim) + hex(0xffffff) * (0.75f * std::pow(tube, 14) * dim);
    hits[n++] = {depth, c, smoothstep(1.0f, 0.85f, std::abs(t))};
  }
  // Back to front (an insertion sort: there are never more than eight).
  for (int i = 1; i < n; i++)
    for (int j = i; j > 0 && hits[j].depth < hits[j - 1].depth; j--)
      std::swap(hits[j], hits[j - 1]);
  Rgb c = under;
  for (int i = 0; i < n; i++) c = mix(c, hits[i].colour, hits[i].cover);
  return c;
}

// Chrome: a reflection of a blue sky over a dark horizon line and a warm ground, as the
// lettering of the time was shaded. The bevel's normal leans the reflection.
Rgb chrome(float height_in_letter, Vec3 normal) {
  Vec3 r = reflect(Vec3{0, 0, -1}, normal);
  float t = height_in_letter * 0.9f + r.y * 0.45f + 0.05f;
  return gradient({{0.00f, hex(0x0b1f6a)},
                   {0.22f, hex(0x3c78d8)},
                   {0.44f, hex(0xc8e4ff)},
                   {0.50f, hex(0xffffff)},
                   {0.52f, hex(0x2a1408)},
                   {0.62f, hex(0x8a4a1c)},
                   {0.82f, hex(0xf0b060)},
                   {1.00f, hex(0xfff0c8)}},
                  t);
}

// The normal of a bevelled letter at distance d (negative) inside it.
Vec3 letter_normal(const TextShape& shape, float x, float v, float d, float bevel) {
  const float e = 0.35f;
  float gx = (shape.distance(x + e, v) - shape.distance(x - e, v)) / (2 * e);
  float gy = (shape.distance(x, v + e) - shape.distance(x, v - e)) / (2 * e);
  return -d < bevel ? normalize(Vec3{gx, gy, 0.9f}) : Vec3{0, 0, 1};
}

// The logo: chrome with a chisel edge, a black rim, and its shadow thrown down and to the right
// onto whatever lies behind.
Rgb logo(const TextShape& shape, float top, float x, float v, Rgb under) {
  float d = shape.distance(x, v);
  if (d > 0) {
    float shadow = smoothstep(2.0f, -1.0f, shape.distance(x - 5, v - 6));
    return under * (1 - 0.75f * shadow);
  }
  Vec3 n = letter_normal(shape, x, v, d, 3.2f);
  float light = 0.75f + 0.35f * dot(n, normalize(Vec3{-0.5f, -0.6f, 0.6f}));
  Rgb metal = chrome((v - top) / shape.height(), n) * light;
  return mix(metal, hex(0x000000), smoothstep(-1.4f, 0.0f, d) * 0.9f);
}

// A four-pointed glint where the light catches the chrome.
Rgb glint(float x, float v, float gx, float gv, float size, Rgb c) {
  float dx = std::abs(x - gx), dv = std::abs(v - gv);
  float star = std::exp(-dx / size * 6) * std::exp(-dv / (size * 0.12f)) +
               std::exp(-dv / size * 6) * std::exp(-dx / (size * 0.12f)) +
               std::exp(-(dx * dx + dv * dv) / (size * 0.6f));
  return c + hex(0xffffff) * std::min(star, 1.0f);
}

// Letters filled with a copper list: the colour runs from white through blue to violet row by
// row, every other scan line a little darker, with a black outline round the letters.
Rgb copper_letters(const TextShape& shape, float top, float x, float v, Rgb under) {
  float d = shape.distance(x, v);
  if (d > 1.6f) return under;
  if (d > 0) return mix(under, hex(0x000000), smoothstep(1.6f, 0.6f, d));
  float t = (v - top) / shape.height();
  Rgb c = gradient({{0.0f, hex(0xffffff)},
                    {0.15f, hex(0xa0f8ff)},
                    {0.4f, hex(0x20b0ff)},
                    {0.65f, hex(0x2040e0)},
                    {0.85f, hex(0x6020c0)},
                    {1.0f, hex(0xe040ff)}},
                   t);
  // A one-pixel darker line every other scan line, as a copper list was seen on a monitor.
  if (static_cast<int>(v / kPixelAspect) % 2) c = c * 0.85f;
  return mix(c, hex(0x000000), smoothstep(-1.0f, 0.0f, d) * 0.8f);
}

}  // namespace

Canvas draw_title() {
  const float zib_cell = 13.5f, zib_top = 14;
  const float zib_left = 160 - shape_width("ZIB", zib_cell) / 2;
  TextShape zib("ZIB", zib_left, zib_top, zib_cell, 2.5f);
  const float band_top = 126, band_bottom = 146;
  const float tag_cell = 2.4f, tag_top = 128;
  TextShape tag("THE PC DISK MAGAZINE", 160 - shape_width("THE PC DISK MAGAZINE", tag_cell) / 2,
                tag_top, tag_cell, 0.3f);
  const float issue_cell = 5.4f, issue_top = 168;
  TextShape issue("ISSUE 1", 160 - shape_width("ISSUE 1", issue_cell) / 2, issue_top, issue_cell,
                  1.2f);

  Canvas canvas;
  canvas.shade(3, [&](float px, float py) {
    float x = px, v = py * kPixelAspect;
    Rgb c = bars(v, space(x, v));
    // The tag line's band: black between two thin raster lines of blue.
    if (v > band_top && v < band_bottom) {
      c = hex(0x000000);
      float td = tag.distance(x, v);
      if (td < 0)
        c = gradient({{0.0f, hex(0xffffff)}, {1.0f, hex(0x90b0ff)}}, (v - tag_top) / tag.height());
    }
    float edge = std::min(std::abs(v - band_top), std::abs(v - band_bottom));
    if (edge < 1.2f) c = mix(c, hex(0x60a0ff), smoothstep(1.2f, 0.3f, edge));
    c = logo(zib, zib_top, x, v, c);
    c = copper_letters(issue, issue_top, x, v, c);
    // Glints on the chrome: the top left corner of the Z and the bowl of the B.
    c = glint(x, v, zib_left + 6, zib_top + 5, 9, c);
    c = glint(x, v, zib_left + shape_width("ZIB", zib_cell) - 20, zib_top + 48, 6, c);
    return c;
  });
  const std::string_view handle = "COBALT '93";
  sign(canvas, handle, kWidth - sign_width(handle) - 4, kHeight - kSignHeight - 4, hex(0xa8e8ff),
       hex(0x000010));
  return canvas;
}

}  // namespace zibpic
