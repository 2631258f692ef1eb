// title.cpp - picture A1, the issue's opening picture: the magazine's name in chrome letters
// over a striped sunset, a neon grid floor running to the horizon, and "ISSUE 1" glowing on it.
#include "picture.h"

namespace zibpic {

namespace {

constexpr float kHorizon = 150;  // display units from the top

// The sky: night blue at the top through violet and rose to orange at the horizon, with stars.
Rgb sky(float x, float v) {
  float t = v / kHorizon;
  Rgb c = gradient({{0.0f, hex(0x05021a)},
                    {0.35f, hex(0x1d0b4a)},
                    {0.65f, hex(0x5a1a6e)},
                    {0.88f, hex(0xc2406e)},
                    {1.0f, hex(0xff8a4a)}},
                   t);
  float star = hash01(static_cast<int>(x), static_cast<int>(v), 7);
  if (star > 0.992f) c = mix(c, hex(0xfff4e0), (star - 0.992f) / 0.008f * (1 - t) * 1.2f);
  return c;
}

// The sun, centred on the horizon: yellow to rose from top to bottom, cut by widening bands.
bool sun(float x, float v, Rgb& colour) {
  float dx = x - 160, dy = v - (kHorizon - 8);
  float r = std::hypot(dx, dy);
  if (r > 62) return false;
  float t = (dy + 62) / 124;  // 0 top .. 1 bottom
  if (dy > -14) {
    float band = std::fmod(dy + 14, 11.0f);
    float gap = 1.0f + (dy + 14) / 9.0f;
    if (band < gap) return false;
  }
  colour = gradient({{0.0f, hex(0xfff7a0)}, {0.45f, hex(0xffb640)}, {1.0f, hex(0xff3e7a)}}, t);
  return true;
}

// Distant hills left and right of the sun, dark against the sky.
float hill_top(float x) {
  float side = smoothstep(30, 150, std::abs(x - 160));
  return kHorizon - (4 + 34 * side * (0.55f + 0.45f * fbm(x / 40, 3.1f, 4, 11)));
}

// The floor: a perspective grid glowing magenta near and cyan far, fading into the haze.
Rgb floor_at(float x, float v) {
  float depth = 60.0f / (v - kHorizon + 0.6f);  // world units to the row
  float wx = (x - 160) * depth / 30.0f;
  float wz = depth * 2.0f;
  float fx = std::abs(wx - std::round(wx)), fz = std::abs(wz - std::round(wz));
  float width = 0.04f + 0.015f * depth;
  float line = std::max(smoothstep(width, 0, fx), smoothstep(width * 1.6f, 0, fz));
  float haze = clamp01(1.0f - depth / 14.0f);
  Rgb base = gradient({{0.0f, hex(0x2a0b3c)}, {0.4f, hex(0x12052a)}, {1.0f, hex(0x06020f)}},
                      clamp01((v - kHorizon) / 90));
  Rgb glow = mix(hex(0x30e0ff), hex(0xff3ed0), clamp01((v - kHorizon) / 80));
  Rgb c = mix(base, glow, line * haze);
  // The sun's glow reflected on the floor near the horizon.
  float reflect = std::exp(-(v - kHorizon) / 10) * std::exp(-std::pow((x - 160) / 70, 2.0f));
  return c + hex(0xff6a50) * (0.55f * reflect);
}

// Chrome: a reflection of a blue sky over a dark horizon line and a warm ground, as lettering
// of the time was shaded. `slope` leans the reflection with the bevel's normal.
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

// Bevelled lettering: flat face, a chisel edge `bevel` wide, a dark rim and a soft glow.
Rgb lettering(const TextShape& shape, float top, float x, float v, Rgb under, Rgb glow,
              float bevel) {
  float d = shape.distance(x, v);
  float e = 0.35f;
  Rgb c = under;
  if (d > 0) {
    // A dark halo first, so that the glow reads against a busy ground.
    c = mix(c, hex(0x0a0420), 0.7f * std::exp(-d / 2.5f));
    return c + glow * (0.8f * std::exp(-d / 5));
  }
  float gx = (shape.distance(x + e, v) - shape.distance(x - e, v)) / (2 * e);
  float gy = (shape.distance(x, v + e) - shape.distance(x, v - e)) / (2 * e);
  Vec3 n{0, 0, 1};
  if (-d < bevel) n = normalize(Vec3{gx, gy, 0.9f});
  // Light from the upper left gives the chisel a bright and a dark side.
  float light = 0.75f + 0.35f * dot(n, normalize(Vec3{-0.5f, -0.6f, 0.6f}));
  Rgb metal = chrome((v - top) / shape.height(), n) * light;
  float rim = smoothstep(-1.2f, 0.0f, d);
  return mix(metal, hex(0x0a0420), rim * 0.85f);
}

}  // namespace

Canvas draw_title() {
  const float zib_cell = 13.5f, zib_top = 16;
  TextShape zib("ZIB", 160 - shape_width("ZIB", zib_cell) / 2, zib_top, zib_cell, 2.5f);
  const float tag_cell = 2.4f, tag_top = 122;
  TextShape tag("THE PC DISK MAGAZINE", 160 - shape_width("THE PC DISK MAGAZINE", tag_cell) / 2,
                tag_top, tag_cell, 0.3f);
  const float issue_cell = 5.0f, issue_top = 182;
  TextShape issue("ISSUE 1", 160 - shape_width("ISSUE 1", issue_cell) / 2, issue_top, issue_cell,
                  1.2f);

  Canvas canvas;
  canvas.shade(3, [&](float px, float py) {
    float x = px, v = py * kPixelAspect;
    Rgb c;
    if (v < kHorizon) {
      c = sky(px, v);
      Rgb s;
      if (sun(x, v, s)) c = s;
      if (v > hill_top(x)) {
        float rim = std::exp(-(v - hill_top(x)) / 1.5f);
        c = mix(hex(0x1a0830), hex(0xff7a8a), rim * 0.5f);
      }
    } else {
      c = floor_at(x, v);
    }
    c = lettering(zib, zib_top, x, v, c, hex(0xff40c0), 3.2f);
    float td = tag.distance(x, v);
    if (td < 0)
      c = hex(0xfff0ff);
    else if (td < 1.2f)
      c = mix(c, hex(0x1a0630), 0.8f);
    c = lettering(issue, issue_top, x, v, c, hex(0x40e8ff), 1.6f);
    return c;
  });
  // The artist's handle, bottom right on the grid.
  const std::string_view handle = "COBALT '93";
  sign(canvas, handle, kWidth - sign_width(handle) - 4, kHeight - kSignHeight - 4, hex(0xa8e8ff),
       hex(0x100420));
  return canvas;
}

}  // namespace zibpic
