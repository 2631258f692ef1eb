// animapaint.cpp - picture B3, "AnimaPaint Demo": the paint program's screen as its reviewer
// left it: menu bar, tool box with the airbrush chosen, a sunset seascape painted with the
// program's gradient fills, airbrush, shapes and gradient text, a magnifier window showing the
// airbrushed pixels fat and square, the mouse arrow, and the palette strip of all 256 colours.
//
// Drawn straight in palette indices with a palette of 15 ramps of 16 shades, the way such a
// paint program set up its colours; gradients are ordered-dithered between neighbouring shades.
#include <array>

#include "picture.h"

namespace zibpic {

namespace {

// UI colours 0..15, then ramp r shade k at 16 + 16 * r + k (k 0 dark .. 15 light).
enum Ui : uint8_t { kBlack, kDark, kMid, kLight, kWhite, kTitle, kHighlight, kShadow };
enum Ramp {
  kGrey,
  kRed,
  kOrange,
  kYellow,
  kGreen,
  kTeal,
  kSky,
  kBlue,
  kViolet,
  kMagenta,
  kRose,
  kBrown,
  kSand,
  kCycle,  // the waterfall's colour cycling range
  kSea
};
constexpr uint32_t kRamps[15][3] = {
    {0x000000, 0x808080, 0xffffff}, {0x200000, 0xc01818, 0xffc0b0}, {0x301000, 0xff7a10, 0xfff0b0},
    {0x302000, 0xf0d020, 0xffffe0}, {0x001800, 0x30a030, 0xd0ffb0}, {0x002020, 0x10a090, 0xc0fff0},
    {0x001030, 0x3090f0, 0xe0f4ff}, {0x000018, 0x2030c0, 0xb0c0ff}, {0x100020, 0x7030c0, 0xe8d0ff},
    {0x200018, 0xc02090, 0xffc8f0}, {0x301018, 0xf07090, 0xfff0f4}, {0x100800, 0x805020, 0xf0d0a0},
    {0x302010, 0xd0a070, 0xfff4e0}, {0x10408c, 0x6090d0, 0xf4fcff}, {0x000818, 0x1050a0, 0x90e0ff},
};
constexpr uint32_t kUi[8] = {0x000000, 0x383838, 0x808890, 0xb8c0c8,
                             0xffffff, 0x183c8c, 0x58a0ff, 0x202428};

constexpr uint8_t shade(Ramp r, int k) {
  return static_cast<uint8_t>(16 + 16 * r + std::clamp(k, 0, 15));
}

constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

class Screen {
 public:
  void set(int x, int y, uint8_t i) {
    if (x >= x0_ && y >= y0_ && x <= x1_ && y <= y1_) px_[y][x] = i;
  }
  uint8_t get(int x, int y) const { return px_[std::clamp(y, 0, 199)][std::clamp(x, 0, 319)]; }
  // Only pixels inside the clip rectangle are drawn (the painting stays inside its window).
  void clip(int x0, int y0, int x1, int y1) {
    x0_ = x0;
    y0_ = y0;
    x1_ = x1;
    y1_ = y1;
  }
  void no_clip() { clip(0, 0, 319, 199); }
  // Shade t (0..1) of a ramp, ordered-dithered between its two nearest shades.
  void gradient(int x, int y, Ramp r, float t) {
    float level = clamp01(t) * 15;
    int k = static_cast<int>(level);
    if ((level - k) * 16 > kBayer[y & 3][x & 3] + 0.5f) k++;
    set(x, y, shade(r, k));
  }
  void fill(int x0, int y0, int x1, int y1, uint8_t i) {
    for (int y = y0; y <= y1; y++)
      for (int x = x0; x <= x1; x++) set(x, y, i);
  }
  void frame(int x0, int y0, int x1, int y1, uint8_t i) {
    for (int x = x0; x <= x1; x++) set(x, y0, i), set(x, y1, i);
    for (int y = y0; y <= y1; y++) set(x0, y, i), set(x1, y, i);
  }
  // A raised button: light top-left edge, dark bottom-right edge.
  void bevel(int x0, int y0, int x1, int y1, uint8_t face, bool pressed) {
    fill(x0, y0, x1, y1, face);
    uint8_t hi = pressed ? kDark : kWhite, lo = pressed ? kWhite : kDark;
    for (int x = x0; x <= x1; x++) set(x, y0, hi), set(x, y1, lo);
    for (int y = y0; y <= y1; y++) set(x0, y, hi), set(x1, y, lo);
  }
  void line(int x0, int y0, int x1, int y1, uint8_t i) {
    int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0), sx = x0 < x1 ? 1 : -1,
        sy = y0 < y1 ? 1 : -1;
    for (int err = dx + dy;;) {
      set(x0, y0, i);
      if (x0 == x1 && y0 == y1) break;
      int e2 = 2 * err;
      if (e2 >= dy) err += dy, x0 += sx;
      if (e2 <= dx) err += dx, y0 += sy;
    }
  }
  void circle(int cx, int cy, int r, uint8_t i) {
    for (int a = 0; a < 360; a += 2) {
      float t = a * kPi / 180;
      set(cx + static_cast<int>(std::lround(r * std::cos(t))),
          cy + static_cast<int>(std::lround(r * std::sin(t) / kPixelAspect)), i);
    }
  }
  void text(std::string_view s, int x, int y, uint8_t i) {
    for (size_t n = 0; n < s.size(); n++)
      for (int row = 0; row < kGlyphHeight; row++)
        for (int col = 0; col < kGlyphWidth; col++)
          if (glyph_pixel(s[n], col, row)) set(x + static_cast<int>(n) * 6 + col, y + row, i);
  }
  // The airbrush: dots scattered round (cx, cy), thicker towards the middle, in the light
  // shades of a ramp.
  void spray(int cx, int cy, int radius, Ramp r, int dots, int seed) {
    for (int n = 0; n < dots; n++) {
      float a = hash01(n, 1, seed) * 2 * kPi, d = hash01(n, 2, seed);
      d = d * d * radius;
      int x = cx + static_cast<int>(d * std::cos(a)),
          y = cy + static_cast<int>(d * std::sin(a) / kPixelAspect);
      set(x, y, shade(r, 10 + static_cast<int>(hash01(n, 3, seed) * 6)));
    }
  }

 private:
  std::array<std::array<uint8_t, 320>, 200> px_{};
  int x0_ = 0, y0_ = 0, x1_ = 319, y1_ = 199;
};

constexpr int kLeft = 28, kTop = 10, kBottom = 183;
constexpr int kLipY = 58, kPoolY = 138;  // the waterfall's lip and the pool's surface

void paint_sky(Screen& s) {
  for (int y = kTop; y < 110; y++)
    for (int x = kLeft; x < 320; x++) s.gradient(x, y, kSky, 0.35f + 0.55f * (y - kTop) / 100.0f);
  // Clouds: soft heaps of round puffs, white on top and grey underneath, dithered at their
  // edges as the gradient fill leaves them.
  struct Puff {
    int x, y, r;
  };
  constexpr Puff kPuffs[] = {{160, 30, 10}, {174, 24, 13}, {190, 29, 10}, {202, 33, 7},
                             {150, 36, 7},  {52, 46, 8},   {64, 42, 10},  {77, 47, 7},
                             {262, 100, 6}, {274, 97, 8},  {286, 101, 6}};
  for (int y = kTop; y < 110; y++)
    for (int x = kLeft; x < 320; x++) {
      float cover = 0, under = 0;
      for (const Puff& p : kPuffs) {
        float dx = float(x - p.x), dy = (y - p.y) * kPixelAspect;
        float d = std::sqrt(dx * dx + dy * dy) / p.r;
        cover = std::max(cover, 1 - d);
        under = std::max(under, clamp01((y - p.y) / float(p.r)));
      }
      if (cover <= 0) continue;
      if (cover < 0.12f && kBayer[y & 3][x & 3] > cover * 100) continue;
      s.gradient(x, y, kGrey, 0.98f - 0.4f * under);
    }
}

float ridge(int x, float base, float height, int seed) {
  return base -
         height * (0.5f + 0.5f * std::sin(x * 0.045f + seed) * std::sin(x * 0.017f + seed * 2)) -
         height * 0.25f * fbm(x / 9.0f, seed, 3, seed);
}

void paint_mountains(Screen& s) {
  for (int x = kLeft; x < 320; x++) {
    float far = ridge(x, 92, 30, 3);
    for (int y = static_cast<int>(far); y < 110; y++)
      s.gradient(x, y, kViolet, 0.75f - 0.3f * (y - far) / 40.0f);
  }
}

// The cliffs: rock walls left and right of the gorge, rising away from it, in layered ledges,
// the walls facing the gorge in shade, with grass along the tops and moss down the ledges.
float cliff_edge(int y, bool left) {
  float wobble = 3 * std::sin(y * 0.21f + (left ? 0 : 2)) + 3 * fbm(y / 7.0f, left, 3, 19);
  return left ? 148 - (y - kLipY) * 0.15f + wobble : 190 + (y - kLipY) * 0.15f + wobble;
}

float cliff_top(int x) {
  float noise = 4 * fbm(x / 10.0f, 5, 3, 17);
  if (x < 160) return 40 + 18 * smoothstep(kLeft, 150, x) + noise;
  return 58 - 22 * smoothstep(185, 319, x) + noise;
}

void paint_cliffs(Screen& s) {
  for (int y = 30; y < kPoolY + 4; y++)
    for (int x = kLeft; x < 320; x++) {
      bool left = x<cliff_edge(y, true), right = x> cliff_edge(y, false);
      if ((!left && !right) || y < cliff_top(x)) continue;
      float warp = y + 4 * std::sin(x * 0.06f) + 9 * fbm(x / 18.0f, y / 30.0f, 3, 23);
      float layer = std::fmod(warp, 11.0f + 4 * hash01(static_cast<int>(warp / 11), 0, 27));
      float shade = left ? 0.6f - (x - kLeft) * 0.0008f : 0.42f + (x - 190) * 0.0018f;
      if (layer < 1.2f)
        shade -= 0.2f;  // the shadow under each ledge
      else if (layer < 2.2f)
        shade += 0.08f;                                           // its lit top
      shade += 0.16f * (fbm(x / 3.0f, y / 16.0f, 3, 29) - 0.5f);  // cracks running down
      float from_gorge = left ? cliff_edge(y, true) - x : x - cliff_edge(y, false);
      if (from_gorge < 10) shade -= 0.2f * (1 - from_gorge / 10);
      s.gradient(x, y, kBrown, shade);
      float moss = fbm(x / 6.0f, y / 5.0f, 3, 31);
      if (y < cliff_top(x) + 4 + 5 * moss || (layer > 1.5f && layer < 3.2f && moss > 0.64f))
        s.gradient(x, y, kGreen, 0.3f + 0.5f * moss - (from_gorge < 10 ? 0.15f : 0));
    }
}

// Bushes along the cliff tops: round crowns, lit from the upper left, dithered between shades.
void paint_bushes(Screen& s) {
  for (int n = 0; n < 16; n++) {
    int cx = kLeft + 6 + static_cast<int>(hash01(n, 0, 71) * 280);
    if (cx > 138 && cx < 200) continue;  // none over the gorge
    int r = 5 + static_cast<int>(hash01(n, 1, 71) * 5);
    int cy = static_cast<int>(cliff_top(cx)) - r / 2 + 2;
    for (int y = cy - r; y <= cy + r; y++)
      for (int x = cx - r; x <= cx + r; x++) {
        float dx = float(x - cx) / r, dy = (y - cy) * kPixelAspect / r;
        float d = dx * dx + dy * dy + 0.3f * (hash01(x, y, 73) - 0.5f);
        if (d > 1 || y > cliff_top(x) + 3) continue;
        s.gradient(x, y, kGreen, 0.55f - 0.35f * (dx + dy) / 2 - 0.25f * d);
      }
  }
}

// The waterfall, painted for colour cycling: streaks in the cycling range, each pixel's shade
// stepping down the range with its height, so that turning the range makes the water fall.
void paint_waterfall(Screen& s) {
  // The river coming to the lip between the cliff tops, narrowing into the distance.
  for (int y = kLipY - 5; y < kLipY; y++) {
    int in = (kLipY - y) * 3;
    for (int x = static_cast<int>(cliff_edge(kLipY, true)) + in;
         x <= static_cast<int>(cliff_edge(kLipY, false)) - in; x++)
      s.set(x, y, (x + y) % 5 ? shade(kSea, 9 + (kLipY - y)) : shade(kCycle, (x / 3) & 15));
  }
  for (int y = kLipY; y < kPoolY + 2; y++) {
    float l = cliff_edge(y, true) - 2, r = cliff_edge(y, false) + 2;
    for (int x = static_cast<int>(l); x <= static_cast<int>(r); x++) {
      float across = (x - l) / (r - l);
      int streak = static_cast<int>(hash01(x / 2, 0, 37) * 16);
      int k = (y / 2 + streak) & 15;
      // Darker water at the edges where the falls thin out over the rock.
      if ((across < 0.08f || across > 0.92f) && ((x + y) & 1)) {
        s.set(x, y, shade(kSea, 6));
        continue;
      }
      s.set(x, y, shade(kCycle, k));
    }
    // The lip: a bright curl of water over the edge, the river behind it.
    if (y < kLipY + 3)
      for (int x = static_cast<int>(l); x <= static_cast<int>(r); x++) {
        float across = (x - l) / (r - l);
        if (std::abs(across - 0.5f) < 0.44f - 0.06f * (y - kLipY))
          s.set(x, y, shade(kCycle, 15 - (y - kLipY)));
      }
  }
}

// The pool: deep water darkening to the front, rings of ripples spreading from the falls, and
// the foam at its foot airbrushed with the mist above it.
void paint_pool(Screen& s) {
  const int cx = 168;
  for (int y = kPoolY; y <= kBottom; y++)
    for (int x = kLeft; x < 320; x++) {
      float depth = (y - kPoolY) / float(kBottom - kPoolY);
      float dx = (x - cx) / 3.0f, dy = (y - kPoolY) * 1.0f;
      float ring = std::sin(std::sqrt(dx * dx + dy * dy) * 0.9f);
      s.gradient(x, y, kSea, 0.6f - 0.4f * depth + 0.08f * ring);
      if (ring > 0.95f && hash01(x / 3, y, 41) > 0.5f && std::abs(x - cx) < 110)
        s.set(x, y, shade(kCycle, 3));
    }
  // The rocky banks of the pool, under the cliffs.
  for (int x = kLeft; x < 320; x++) {
    int lb = static_cast<int>(kPoolY + 6 - (x - kLeft) * 0.05f + 2 * fbm(x / 5.0f, 2, 3, 43));
    for (int y = kPoolY - 2; y < kPoolY + 4; y++)
      if (x < 130 || x > 210) s.gradient(x, y, kBrown, 0.25f + 0.2f * hash01(x, y, 47));
    (void)lb;
  }
  s.spray(cx, kPoolY + 2, 30, kGrey, 900, 21);
  s.spray(cx, kPoolY - 6, 22, kGrey, 500, 22);
}

// A rainbow in the spray, every other pixel, so the falls and the rock show through.
void paint_rainbow(Screen& s) {
  constexpr Ramp kBands[] = {kRed, kOrange, kYellow, kGreen, kSky, kViolet};
  const float cx = 176, cy = 176;
  for (int y = 80; y < kPoolY; y++)
    for (int x = 120; x < 240; x++) {
      if ((x + y) & 1) continue;
      float r = std::hypot(x - cx, (y - cy) * kPixelAspect);
      int band = static_cast<int>((86 - r) / 2.2f);
      if (band < 0 || band >= 6) continue;
      float fade = smoothstep(80, 118, y);
      if (hash01(x, y, 53) > fade) continue;
      s.set(x, y, shade(kBands[band], 11));
    }
}

void paint_bank_and_palm(Screen& s) {
  for (int y = 140; y <= kBottom; y++)
    for (int x = kLeft; x < 150; x++) {
      float edge = 146 + (x - kLeft) * (x - kLeft) / 260.0f;
      if (y < edge) continue;
      s.gradient(x, y, kGreen,
                 0.55f - 0.35f * (y - 140) / 44.0f + 0.15f * (hash01(x, y, 3) - 0.5f));
    }
  // The trunk: a leaning curve of rings from the sand up to the crown, a row at a time.
  const int foot_x = 62, foot_y = 178, crown_y = 96;
  auto trunk_x = [&](int y) {
    float t = (foot_y - y) / float(foot_y - crown_y);
    return foot_x + 22 * t - 9 * std::sin(t * kPi);
  };
  for (int y = crown_y; y <= foot_y; y++) {
    float t = (foot_y - y) / float(foot_y - crown_y);
    int x = static_cast<int>(trunk_x(y)), half = static_cast<int>(4.5f - 2.5f * t);
    bool ring = (y % 5) == 0;
    for (int dx = -half; dx <= half; dx++)
      s.set(x + dx, y, shade(kBrown, (ring ? 3 : 8) + (dx < 0 ? 2 : 0) - (dx * 2 > half ? 3 : 0)));
  }
  const int top_x = static_cast<int>(trunk_x(crown_y)), top_y = crown_y;
  // Fronds: arcs drooping from the crown, leaflets along each.
  for (int f = 0; f < 7; f++) {
    float a = -kPi + f * kPi / 6.0f + 0.1f;
    float len = 34 - std::abs(f - 3) * 2;
    int px = top_x, py = top_y;
    for (int i = 1; i <= 24; i++) {
      float t = i / 24.0f;
      float x = top_x + std::cos(a) * len * t;
      float y = top_y + std::sin(a) * len * t * 0.6f + 18 * t * t;
      int xi = static_cast<int>(x), yi = static_cast<int>(y);
      s.line(px, py, xi, yi, shade(kGreen, 5));
      if (i % 2 == 0 && i < 23) {
        int leaf = static_cast<int>(7 * (1 - t) + 2);
        s.line(xi, yi, xi + static_cast<int>(std::cos(a + 1.2f) * leaf), yi + leaf / 2 + 2,
               shade(kGreen, 9 + i % 3));
        s.line(xi, yi, xi + static_cast<int>(std::cos(a - 1.2f) * leaf), yi + leaf / 2 + 3,
               shade(kGreen, 7));
      }
      px = xi;
      py = yi;
    }
  }
}

// Letters filled with a gradient running down each letter, with a drop shadow.
void paint_title(Screen& s, std::string_view text, int x, int y, int scale) {
  for (int pass = 0; pass < 2; pass++)
    for (size_t n = 0; n < text.size(); n++)
      for (int row = 0; row < kGlyphHeight * scale; row++)
        for (int col = 0; col < kGlyphWidth * scale; col++)
          if (glyph_pixel(text[n], col / scale, row / scale)) {
            int px = x + static_cast<int>(n) * 6 * scale + col, py = y + row;
            if (pass == 0)
              s.set(px + 2, py + 2, shade(kBlue, 1));
            else
              s.gradient(px, py, kOrange, 1.0f - 0.75f * row / float(kGlyphHeight * scale));
          }
}

// The marching ants round the magnified area, and the magnifier window itself.
void magnifier(Screen& s, int sx, int sy, int w, int h, int zoom, int wx, int wy) {
  Screen copy = s;
  int ww = w * zoom + 3, wh = h * zoom + 12;
  s.fill(wx - 1, wy - 1, wx + ww + 1, wy + wh + 1, kBlack);
  s.fill(wx, wy, wx + ww, wy + 9, kTitle);
  s.text("MAGNIFY 4X", wx + 3, wy + 2, kWhite);
  s.bevel(wx + ww - 8, wy + 2, wx + ww - 3, wy + 7, kLight, false);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      uint8_t i = copy.get(sx + x, sy + y);
      for (int j = 0; j < zoom; j++)
        for (int k = 0; k < zoom; k++)
          s.set(wx + 2 + x * zoom + k, wy + 11 + y * zoom + j,
                (j == zoom - 1 || k == zoom - 1) ? static_cast<uint8_t>(kDark) : i);
    }
  s.frame(wx, wy + 10, wx + ww, wy + wh, kLight);
  for (int x = sx - 1; x <= sx + w; x++) {
    s.set(x, sy - 1, (x / 2) & 1 ? kWhite : kBlack);
    s.set(x, sy + h, (x / 2) & 1 ? kBlack : kWhite);
  }
  for (int y = sy - 1; y <= sy + h; y++) {
    s.set(sx - 1, y, (y / 2) & 1 ? kWhite : kBlack);
    s.set(sx + w, y, (y / 2) & 1 ? kBlack : kWhite);
  }
}

// The mouse arrow, 'X' black outline, 'o' white body.
void arrow(Screen& s, int x, int y) {
  constexpr const char* kArrow[] = {"X",         "XX",         "XoX",        "XooX",
                                    "XoooX",     "XooooX",     "XoooooX",    "XooooooX",
                                    "XoooooooX", "XooooooooX", "XoooooXXXX", "XooXooX",
                                    "XoX XooX",  "XX  XooX",   "     XooX",  "     XXX"};
  for (int row = 0; row < 16; row++)
    for (int col = 0; kArrow[row][col]; col++) {
      char c = kArrow[row][col];
      if (c != ' ')
        s.set(x + col, y + row,
              c == 'X' ? static_cast<uint8_t>(kBlack) : static_cast<uint8_t>(kWhite));
    }
}

void icon(Screen& s, int n, int x, int y, bool chosen) {
  s.bevel(x, y, x + 12, y + 12, chosen ? kHighlight : kLight, chosen);
  uint8_t ink = kBlack;
  int cx = x + 6, cy = y + 6;
  switch (n) {
    case 0:  // freehand
      for (int i = 0; i < 8; i++)
        s.set(x + 2 + i, cy + static_cast<int>(2.5f * std::sin(i * 0.9f)), ink);
      break;
    case 1:
      s.line(x + 3, y + 9, x + 9, y + 3, ink);
      break;  // line
    case 2:   // curve
      for (int i = 0; i <= 8; i++)
        s.set(x + 2 + i, y + 9 - static_cast<int>(6 * std::sin(i * kPi / 8)), ink);
      break;
    case 3:
      s.frame(x + 3, y + 3, x + 9, y + 9, ink);
      break;  // box
    case 4:
      s.circle(cx, cy, 4, ink);
      break;  // circle
    case 5:   // fill
      s.fill(x + 4, y + 5, x + 8, y + 9, ink);
      s.line(x + 5, y + 4, x + 8, y + 4, ink);
      s.set(x + 9, y + 7, ink), s.set(x + 9, y + 8, ink);
      break;
    case 6:  // airbrush
      s.fill(x + 3, y + 6, x + 6, y + 9, ink);
      s.line(x + 6, y + 6, x + 8, y + 4, ink);
      for (int i = 0; i < 7; i++)
        s.set(x + 8 + i % 3, y + 2 + i / 2, (i & 1) ? ink : static_cast<uint8_t>(kWhite));
      break;
    case 7:
      s.text("A", x + 4, y + 3, ink);
      break;  // text
    case 8:   // brush cut: a dashed box
      for (int i = 0; i < 7; i += 2) {
        s.set(x + 3 + i, y + 3, ink), s.set(x + 3 + i, y + 9, ink);
        s.set(x + 3, y + 3 + i, ink), s.set(x + 9, y + 3 + i, ink);
      }
      break;
    case 9:  // magnifier
      s.circle(x + 5, y + 5, 3, ink);
      s.line(x + 7, y + 8, x + 10, y + 10, ink);
      break;
    case 10:  // gradient
      for (int i = 0; i < 8; i++)
        s.line(x + 2 + i, y + 3, x + 2 + i, y + 9, shade(kSky, 2 + i * 2));
      break;
    case 11:  // colour cycling
      for (int i = 0; i < 8; i++) s.set(x + 2 + i, y + 4, shade(static_cast<Ramp>(1 + i), 10));
      for (int i = 0; i < 8; i++) s.set(x + 2 + i, y + 8, shade(static_cast<Ramp>(8 - i), 10));
      s.set(x + 10, y + 5, ink), s.set(x + 10, y + 6, ink), s.set(x + 1, y + 6, ink),
          s.set(x + 1, y + 7, ink);
      break;
  }
}

}  // namespace

Picture paint_animapaint() {
  Screen s;
  // The painting, clipped to its window.
  s.clip(kLeft, kTop, 319, kBottom);
  paint_sky(s);
  paint_mountains(s);
  paint_cliffs(s);
  paint_bushes(s);
  paint_waterfall(s);
  paint_pool(s);
  paint_rainbow(s);
  paint_bank_and_palm(s);
  paint_title(s, "ANIMAPAINT", 40, 18, 2);
  magnifier(s, 160, 128, 24, 16, 4, 210, 18);
  arrow(s, 180, 140);
  // The artist's handle in the painting's bottom right corner, on the pool.
  const std::string_view handle = "MARA '93";
  const int hx = 319 - sign_width(handle) - 3, hy = kBottom - kSignHeight - 3;
  for (int pass = 0; pass < 2; pass++)
    for (size_t n = 0; n < handle.size(); n++)
      for (int row = 0; row < kSignHeight; row++)
        for (int col = 0; col < kSignWidth; col++)
          if (sign_pixel(handle[n], col, row)) {
            int x = hx + static_cast<int>(n) * (kSignWidth + 1) + col, y = hy + row;
            if (pass == 0)
              s.set(x + 1, y + 1, kBlack);
            else
              s.set(x, y, shade(kSand, 15));
          }
  s.no_clip();

  // Menu bar.
  s.fill(0, 0, 319, 8, kLight);
  s.fill(0, 9, 319, 9, kDark);
  s.text("FILE  EDIT  BRUSH  ANIM  PALETTE", 4, 1, kBlack);
  s.fill(250, 0, 319, 8, kTitle);
  s.text("FRAME 1/24", 257, 1, kWhite);
  // Tool box: twelve tools, the airbrush chosen; the colours in use below.
  s.bevel(0, 10, 27, 183, kMid, false);
  for (int n = 0; n < 12; n++) icon(s, n, 1 + (n % 2) * 13, 12 + (n / 2) * 14, n == 6);
  s.fill(4, 104, 23, 104, kDark);
  for (int k = 0; k < 16; k++) s.fill(4, 108 + k * 2, 23, 109 + k * 2, shade(kGrey, k));
  s.frame(3, 107, 24, 140, kBlack);
  s.frame(3, 107 + 12 * 2, 24, 110 + 12 * 2, kWhite);
  s.bevel(3, 148, 24, 178, kMid, true);
  s.fill(7, 152, 17, 166, kBlack);
  s.fill(11, 158, 21, 174, shade(kGrey, 13));
  s.frame(11, 158, 21, 174, kWhite);
  // The palette strip: all 256 colours, four rows of 64.
  s.fill(0, 184, 319, 199, kMid);
  s.fill(0, 184, 319, 184, kWhite);
  for (int i = 0; i < 256; i++) {
    int x = (i % 64) * 5, y = 186 + (i / 64) * 3;
    s.fill(x, y, x + 4, y + 2, static_cast<uint8_t>(i));
  }
  // The cycling range marked under its colours.
  const int cycle = shade(kCycle, 0);
  s.fill((cycle % 64) * 5, 198, (cycle % 64) * 5 + 79, 199, kHighlight);
  int current = shade(kGrey, 13);
  s.frame((current % 64) * 5 - 1, 185 + (current / 64) * 3, (current % 64) * 5 + 5,
          189 + (current / 64) * 3, kWhite);

  Picture picture;
  for (int i = 0; i < 8; i++) {
    Rgb c = hex(kUi[i]);
    picture.palette[i * 3] = static_cast<uint8_t>(std::lround(c.r * 63));
    picture.palette[i * 3 + 1] = static_cast<uint8_t>(std::lround(c.g * 63));
    picture.palette[i * 3 + 2] = static_cast<uint8_t>(std::lround(c.b * 63));
  }
  for (int r = 0; r < 15; r++)
    for (int k = 0; k < 16; k++) {
      float t = k / 15.0f;
      Rgb c = t < 0.5f ? mix(hex(kRamps[r][0]), hex(kRamps[r][1]), t * 2)
                       : mix(hex(kRamps[r][1]), hex(kRamps[r][2]), t * 2 - 1);
      // The cycling range is a wave, dark to white and back, so that it turns without a seam.
      if (r == kCycle)
        c = mix(hex(kRamps[r][0]), hex(kRamps[r][2]),
                std::pow(0.5f + 0.5f * std::cos(2 * kPi * k / 16), 1.5f));
      int i = shade(static_cast<Ramp>(r), k);
      picture.palette[i * 3] = static_cast<uint8_t>(std::lround(c.r * 63));
      picture.palette[i * 3 + 1] = static_cast<uint8_t>(std::lround(c.g * 63));
      picture.palette[i * 3 + 2] = static_cast<uint8_t>(std::lround(c.b * 63));
    }
  // Entries 8..15 repeat the greys, as spare UI colours.
  for (int i = 8; i < 16; i++)
    for (int h = 0; h < 3; h++) picture.palette[i * 3 + h] = static_cast<uint8_t>((i - 8) * 9);
  for (int x = 0; x < kWidth; x++)
    for (int y = 0; y < kHeight; y++) picture.pixels[x * kHeight + y] = s.get(x, y);
  return picture;
}

}  // namespace zibpic
