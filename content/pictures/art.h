// art.h - drawing helpers for the picture generators: colours, vectors, noise, gradients, the
// bitmap font and text as a distance field.
//
// Everything here is deterministic (no global random state, no threads), so a picture comes out
// byte for byte the same on every build.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace zibpic {

constexpr int kWidth = 320;
constexpr int kHeight = 200;
// A mode 13h pixel on a 4:3 screen is 1.2 times as tall as it is wide; generators draw in
// "display units" (x, y * kPixelAspect) so that circles come out round.
constexpr float kPixelAspect = 1.2f;
constexpr float kPi = 3.14159265358979f;

inline float clamp01(float v) {
  return std::clamp(v, 0.0f, 1.0f);
}
inline float mix(float a, float b, float t) {
  return a + (b - a) * t;
}
inline float smoothstep(float e0, float e1, float v) {
  float t = clamp01((v - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}

struct Rgb {
  float r = 0, g = 0, b = 0;
};
inline Rgb operator+(Rgb a, Rgb b) {
  return {a.r + b.r, a.g + b.g, a.b + b.b};
}
inline Rgb operator-(Rgb a, Rgb b) {
  return {a.r - b.r, a.g - b.g, a.b - b.b};
}
inline Rgb operator*(Rgb a, float s) {
  return {a.r * s, a.g * s, a.b * s};
}
inline Rgb operator*(Rgb a, Rgb b) {
  return {a.r * b.r, a.g * b.g, a.b * b.b};
}
inline Rgb mix(Rgb a, Rgb b, float t) {
  return a + (b - a) * t;
}
// 0xRRGGBB to 0..1 components.
constexpr Rgb hex(uint32_t v) {
  return {((v >> 16) & 255) / 255.0f, ((v >> 8) & 255) / 255.0f, (v & 255) / 255.0f};
}

struct Vec3 {
  float x = 0, y = 0, z = 0;
};
inline Vec3 operator+(Vec3 a, Vec3 b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Vec3 operator-(Vec3 a, Vec3 b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vec3 operator-(Vec3 a) {
  return {-a.x, -a.y, -a.z};
}
inline Vec3 operator*(Vec3 a, float s) {
  return {a.x * s, a.y * s, a.z * s};
}
inline float dot(Vec3 a, Vec3 b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vec3 cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float length(Vec3 a) {
  return std::sqrt(dot(a, a));
}
inline Vec3 normalize(Vec3 a) {
  return a * (1.0f / std::max(length(a), 1e-9f));
}
inline Vec3 reflect(Vec3 d, Vec3 n) {
  return d - n * (2 * dot(d, n));
}

// The picture being drawn, in true colour; quantised to 256 colours at the end.
class Canvas {
 public:
  Canvas() : pixels_(kWidth * kHeight) {}
  Rgb& at(int x, int y) { return pixels_[y * kWidth + x]; }
  const Rgb& at(int x, int y) const { return pixels_[y * kWidth + x]; }
  // Blends colour c over pixel (x, y) with coverage a; outside the picture nothing happens.
  void blend(int x, int y, Rgb c, float a) {
    if (x < 0 || y < 0 || x >= kWidth || y >= kHeight || a <= 0) return;
    Rgb& p = at(x, y);
    p = mix(p, c, std::min(a, 1.0f));
  }
  // Calls f(x, y) -> Rgb for every pixel, averaged over n x n samples inside the pixel (sample
  // positions in pixel coordinates).
  template <class F>
  void shade(int n, F f) {
    for (int y = 0; y < kHeight; y++)
      for (int x = 0; x < kWidth; x++) {
        Rgb sum;
        for (int j = 0; j < n; j++)
          for (int i = 0; i < n; i++) sum = sum + f(x + (i + 0.5f) / n, y + (j + 0.5f) / n);
        at(x, y) = sum * (1.0f / (n * n));
      }
  }

 private:
  std::vector<Rgb> pixels_;
};

// Integer hash (Wang/xorshift style) and value noise.
uint32_t hash32(uint32_t v);
float hash01(int x, int y, int seed);                // 0..1, per lattice point
float value_noise(float x, float y, int seed);       // smooth, 0..1
float fbm(float x, float y, int octaves, int seed);  // fractal sum, about 0..1

struct Stop {
  float t;
  Rgb colour;
};
// Piecewise linear colour ramp through stops sorted by t; clamped at both ends.
Rgb gradient(std::initializer_list<Stop> stops, float t);

// The generators' own 5x7 bitmap font: capitals, digits and some punctuation (anything else
// draws as a blank). The art is in the 1990s style, so a chunky pixel font fits.
constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;
bool glyph_pixel(char c, int column, int row);

// Draws text with the bitmap font at pixel (x, y), each font pixel a scale x scale block.
void draw_text(Canvas& canvas, std::string_view text, int x, int y, int scale, Rgb colour);
int text_width(std::string_view text, int scale);  // pixels, one blank column between glyphs

// The artists' signature font: 3x5 capitals, digits and ' . - /, for a small handle in a
// corner of a picture, as the artists of the time signed their work.
constexpr int kSignWidth = 3;
constexpr int kSignHeight = 5;
bool sign_pixel(char c, int column, int row);
int sign_width(std::string_view handle);  // pixels, one blank column between glyphs
// Signs the canvas at pixel (x, y), top left of the handle: each lit pixel in `ink`, with
// `shade` one pixel below and to the right so that it reads on any ground.
void sign(Canvas& canvas, std::string_view handle, int x, int y, Rgb ink, Rgb shade);

// Text as a signed distance field (negative inside), for bevelled, glowing or outlined
// lettering: each font pixel is a cell of size `cell` display units, neighbouring cells are
// joined, and convex corners are rounded by `round`.
class TextShape {
 public:
  TextShape(std::string_view text, float x, float y, float cell, float round);
  float distance(float px, float py) const;
  float width() const { return width_; }
  float height() const { return cell_ * kGlyphHeight; }

 private:
  struct Box {
    float x0, y0, x1, y1;
  };
  struct Segment {
    float ax, ay, bx, by;
  };
  std::vector<Box> boxes_;
  std::vector<Segment> diagonals_;  // joins of cells that touch only at a corner
  float cell_, round_, width_;
  float bx0_, by0_, bx1_, by1_;
};

// Surface normal of lettering with a flat face and a chisel edge `bevel` wide, at a point
// inside the shape (d its distance, negative).
Vec3 bevel_normal(const TextShape& shape, float x, float y, float d, float bevel);

// Width in display units of text set as a TextShape with cell size `cell`.
float shape_width(std::string_view text, float cell);

}  // namespace zibpic
