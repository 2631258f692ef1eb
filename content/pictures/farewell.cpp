// farewell.cpp - picture A2, the closing picture: "SEE YOU IN ISSUE 2" in gold over a calm sea
// at nightfall, the moon's path glittering on the waves and a sailing boat heading out.
#include "picture.h"

namespace zibpic {

namespace {

constexpr float kHorizon = 160;  // display units
constexpr float kMoonX = 250, kMoonY = 128, kMoonR = 17;

Rgb sky(float x, float v) {
  float t = v / kHorizon;
  Rgb c = gradient({{0.0f, hex(0x02040f)},
                    {0.45f, hex(0x0a1d42)},
                    {0.75f, hex(0x2c3f74)},
                    {0.92f, hex(0xa0607a)},
                    {1.0f, hex(0xf09a6a)}},
                   t);
  float star = hash01(static_cast<int>(x), static_cast<int>(v / kPixelAspect), 3);
  if (star > 0.993f) c = mix(c, hex(0xe8f0ff), (star - 0.993f) / 0.007f * (1 - t));
  // Thin clouds lit from below by the afterglow.
  float cloud = smoothstep(0.55f, 0.8f, fbm(x / 60, v / 9, 5, 21)) * smoothstep(90, 140, v) *
                (1 - smoothstep(150, 160, v));
  c = mix(c, hex(0x6a4a70), cloud * 0.6f);
  // The moon's halo.
  float r = std::hypot(x - kMoonX, v - kMoonY);
  c = c + hex(0xffe8b0) * (0.35f * std::exp(-(r - kMoonR) / 14));
  return c;
}

Rgb moon(float x, float v) {
  float dx = (x - kMoonX) / kMoonR, dy = (v - kMoonY) / kMoonR;
  float z = std::sqrt(std::max(0.0f, 1 - dx * dx - dy * dy));
  float maria = smoothstep(0.5f, 0.7f, fbm(dx * 2.2f + 5, dy * 2.2f, 4, 5));
  Rgb c = mix(hex(0xfff6d8), hex(0xc8bfa0), maria);
  return c * (0.75f + 0.25f * z);
}

// The sea: the sky mirrored and darkened, broken by waves, with the moon's glitter path.
Rgb sea(float x, float v) {
  float below = v - kHorizon;
  float depth = 40.0f / (below + 0.8f);
  float wave = fbm(x * depth / 22, depth * 3.0f, 4, 31);
  Rgb mirrored = sky(x, std::max(0.0f, kHorizon - below * 0.6f - (wave - 0.5f) * 12));
  Rgb c = mix(mirrored * 0.55f, hex(0x020a1c), clamp01(below / 70) * 0.75f);
  c = c * (0.7f + 0.6f * wave) + hex(0x2a3c6a) * (0.25f * smoothstep(0.6f, 0.8f, wave));
  float spread = 5 + below * 0.5f;
  float path = std::exp(-std::pow((x - kMoonX) / spread, 2.0f));
  float glint = smoothstep(0.55f, 0.75f, wave);
  c = c + hex(0xfff0c0) * (path * glint * 1.2f) + hex(0x806040) * (path * 0.25f);
  return c;
}

// A small sailing boat on the horizon: hull and two sails, in silhouette.
bool boat(float x, float v) {
  const float bx = 92, by = kHorizon - 1;
  if (v > by + 2.5f || v < by - 26) return false;
  if (v > by - 1 && v <= by + 2.5f) {
    float half = 14 - (v - (by - 1)) * 2.2f;
    return std::abs(x - bx) < half;
  }
  float up = by - 1 - v;                                                // height above the deck
  if (x >= bx && x <= bx + 11 * (1 - up / 25) && up < 25) return true;  // main sail
  if (x < bx - 0.6f && x >= bx - 8 * (1 - up / 20) && up < 20) return true;  // jib
  return std::abs(x - bx) < 0.6f && up < 26;                                 // mast
}

Rgb gold(float height_in_letter, Vec3 n) {
  float light = std::max(0.0f, dot(n, normalize(Vec3{-0.4f, -0.7f, 0.6f})));
  Rgb base = gradient({{0.0f, hex(0xfff2b0)},
                       {0.45f, hex(0xf6c040)},
                       {0.55f, hex(0xc07a18)},
                       {1.0f, hex(0xfad070)}},
                      height_in_letter);
  return base * (0.55f + 0.6f * light) + hex(0xffffff) * std::pow(light, 12.0f) * 0.6f;
}

Rgb lettering(const TextShape& s, float top, float x, float v, Rgb under, float bevel) {
  float d = s.distance(x, v);
  if (d > 0) {
    float shadow = s.distance(x - 1.8f, v - 2.2f);
    if (shadow < 0) under = under * 0.35f;
    return under + hex(0xffb060) * (0.35f * std::exp(-d / 6));
  }
  Rgb c = gold((v - top) / s.height(), bevel_normal(s, x, v, d, bevel));
  return mix(c, hex(0x2a1400), smoothstep(-1.0f, 0.0f, d) * 0.8f);
}

}  // namespace

Canvas draw_farewell() {
  const float see_cell = 4.6f, see_top = 20;
  TextShape see("SEE YOU IN", 160 - shape_width("SEE YOU IN", see_cell) / 2, see_top, see_cell,
                1.0f);
  const float issue_cell = 7.0f, issue_top = 60;
  TextShape issue("ISSUE 2", 160 - shape_width("ISSUE 2", issue_cell) / 2, issue_top, issue_cell,
                  1.6f);
  const float thanks_cell = 2.2f, thanks_top = 214;
  TextShape thanks("THANKS FOR READING!", 160 - shape_width("THANKS FOR READING!", thanks_cell) / 2,
                   thanks_top, thanks_cell, 0.3f);

  Canvas canvas;
  canvas.shade(3, [&](float px, float py) {
    float x = px, v = py * kPixelAspect;
    Rgb c;
    if (v < kHorizon) {
      c = sky(x, v);
      if (std::hypot(x - kMoonX, v - kMoonY) < kMoonR) c = moon(x, v);
    } else {
      c = sea(x, v);
    }
    if (boat(x, v)) c = hex(0x060814);
    c = lettering(see, see_top, x, v, c, 1.8f);
    c = lettering(issue, issue_top, x, v, c, 2.6f);
    float td = thanks.distance(x, v);
    if (td < 0)
      c = hex(0xe0ecff);
    else
      c = mix(c, hex(0x020610), 0.8f * std::exp(-td / 1.2f));
    return c;
  });
  return canvas;
}

}  // namespace zibpic
