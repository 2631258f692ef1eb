// farewell.cpp - picture A2, the closing picture: "SEE YOU IN ISSUE 2" in gold over a calm sea
// at nightfall, the moon's path glittering on the waves and a sloop heading out.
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

// A sloop on the water to the left of the moon's path, heading right: a dark hull with a
// moonlit rail and a small cabin with a lit window, a tall mast with a pennant, a mainsail on
// its boom aft of the mast and a jib forward, the sails pale on the side that faces the moon.
constexpr float kBoatX = 96, kWaterline = 176;

// The boat's shape at (x, v): 0 none, 1 hull, 2 rail, 3 cabin, 4 window, 5 spars, 6 sails.
int boat_part(float x, float v) {
  const float bx = kBoatX, wl = kWaterline;
  // Hull: the deck line rises to bow and stern; the bow (right) is raked, the stern upright.
  float along = (x - bx) / 22;
  float deck = wl - 6 - 1.6f * along * along;
  if (v >= deck && v <= wl + 1) {
    float t = (v - deck) / (wl + 1 - deck);
    float stern = bx - 20 + 2.5f * t, bow = bx + 25 - 9 * t;
    if (x >= stern && x <= bow) return v < deck + 1.1f ? 2 : 1;
  }
  // Cabin on the deck, aft of the mast.
  if (x >= bx - 9 && x <= bx + 1 && v >= wl - 10 && v < deck) {
    if (x >= bx - 4 && x <= bx - 2 && v >= wl - 8.8f && v <= wl - 7.2f) return 4;
    return 3;
  }
  const float mast = bx + 3, top = wl - 54, boom = wl - 13;
  if (std::abs(x - mast) < 0.55f && v >= top && v < deck) return 5;
  // Boom, from the mast aft over the cabin.
  if (x >= bx - 17 && x <= mast && std::abs(v - boom) < 0.6f) return 5;
  // Pennant at the masthead, blowing aft.
  if (x < mast && x > mast - 6 && v >= top && v <= top + 2.2f * (x - (mast - 6)) / 6) return 6;
  // Mainsail: from the masthead down the mast to the boom, its leech curving aft.
  if (v > top + 3 && v < boom - 0.6f && x < mast - 0.6f) {
    float h = (boom - v) / (boom - top - 3);  // 0 at the boom, 1 at the head
    float leech = mast - 0.6f - (mast - 0.6f - (bx - 17)) * (1 - h) * (1 + 0.25f * h);
    if (x > leech) return 6;
  }
  // Jib: from high on the mast down to the bow, clear of the mast by a slot.
  if (v > top + 8 && v < deck - 0.5f && x > mast + 1.4f) {
    float h = (deck - 0.5f - v) / (deck - 0.5f - top - 8);  // 0 at the foot, 1 at the head
    float forestay = mast + 1.4f + (bx + 24 - mast - 1.4f) * (1 - h);
    float foot_aft = mast + 1.4f + 0.5f * (1 - h) * 8;
    if (x < forestay && x > foot_aft) return 6;
  }
  return 0;
}

Rgb boat_colour(int part, float x, float v) {
  switch (part) {
    case 1: return mix(hex(0x10141e), hex(0x06080e), clamp01((v - kWaterline + 6) / 7));
    case 2: return hex(0x8a94b4);
    case 3: return hex(0x1c2030);
    case 4: return hex(0xffd070);
    case 5: return hex(0x2a2c38);
    default: {
      // Sails: the moon is to the right, so their right parts catch more of its light.
      float lit = clamp01((x - (kBoatX - 17)) / 44);
      return mix(hex(0x6a7088), hex(0xd8dce8), 0.35f + 0.65f * lit) * (1 - 0.15f * clamp01((v - 120) / 50));
    }
  }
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
  const float thanks_cell = 2.2f, thanks_top = 203;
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
    if (int part = boat_part(x, v)) {
      c = boat_colour(part, x, v);
    } else if (v > kWaterline + 1 && v < kWaterline + 18) {
      // The boat's reflection, broken by the waves and darker than the boat.
      float ripple = (fbm(x / 3, v / 1.5f, 2, 41) - 0.5f) * 3;
      int mirrored = boat_part(x + ripple, 2 * kWaterline - v + 2);
      if (mirrored) c = mix(c, boat_colour(mirrored, x, v) * 0.6f, 0.55f);
    }
    c = lettering(see, see_top, x, v, c, 1.8f);
    c = lettering(issue, issue_top, x, v, c, 2.6f);
    float td = thanks.distance(x, v);
    if (td < 0)
      c = hex(0xe0ecff);
    else
      c = mix(c, hex(0x020610), 0.8f * std::exp(-td / 1.2f));
    return c;
  });
  // The artist's handle, bottom right on the water.
  const std::string_view handle = "COBALT '93";
  sign(canvas, handle, kWidth - sign_width(handle) - 4, kHeight - kSignHeight - 4, hex(0xf0c860),
       hex(0x020610));
  return canvas;
}

}  // namespace zibpic
