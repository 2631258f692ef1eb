// dog.cpp - picture B2, "? ? ? ? ?": Biscuit, a brown terrier cross, lying on the red and blue
// rug of the hall with his head up, watching the painter, the lamp on him from the upper left,
// the striped wallpaper and the floorboards round the rug. Painted straight in palette indices,
// as a pixel artist works: one ramp per material, shades in steps with a checker between two
// steps where they meet, the fur in tufts of hand-placed pixels, a dark outline on the dog and
// one white pixel of shine in each eye. The shapes are a distance field of soft ellipsoids and
// capsules, ray marched once per pixel to find what each pixel shows and how much light it gets.
#include <array>
#include <utility>
#include <vector>

#include "picture.h"

namespace zibpic {

namespace {

float ellipsoid(Vec3 p, Vec3 c, Vec3 r) {
  Vec3 q{(p.x - c.x) / r.x, (p.y - c.y) / r.y, (p.z - c.z) / r.z};
  return (length(q) - 1) * std::min({r.x, r.y, r.z});
}

float capsule(Vec3 p, Vec3 a, Vec3 b, float ra, float rb) {
  Vec3 pa = p - a, ba = b - a;
  float h = clamp01(dot(pa, ba) / dot(ba, ba));
  return length(pa - ba * h) - mix(ra, rb, h);
}

float smin(float a, float b, float k) {
  float h = clamp01(0.5f + 0.5f * (b - a) / k);
  return mix(b, a, h) - k * h * (1 - h);
}

enum Part { kFur, kNose, kEye };

// The head looks a little to the viewer's right of straight ahead: head space is turned.
constexpr float kHeadYaw = 0.32f;
constexpr Vec3 kHeadPivot{0, 2.3f, 0.3f};

Vec3 to_head(Vec3 p) {
  Vec3 q = p - kHeadPivot;
  float c = std::cos(kHeadYaw), s = std::sin(kHeadYaw);
  return Vec3{c * q.x - s * q.z, q.y, s * q.x + c * q.z} + kHeadPivot;
}

float head(Vec3 p, Part* part) {
  Vec3 m{std::abs(p.x), p.y, p.z};
  float skull = ellipsoid(p, {0, 2.5f, 0.05f}, {0.8f, 0.74f, 0.82f});
  float muzzle = ellipsoid(p, {0, 2.18f, -0.78f}, {0.46f, 0.4f, 0.62f});
  float jaw = ellipsoid(p, {0, 1.9f, -0.6f}, {0.38f, 0.25f, 0.5f});
  float brows = ellipsoid(m, {0.3f, 2.8f, -0.55f}, {0.22f, 0.13f, 0.18f});
  float d = smin(skull, muzzle, 0.35f);
  // The terrier's beard under the muzzle.
  float beard = ellipsoid(p, {0, 1.86f, -0.92f}, {0.34f, 0.26f, 0.3f});
  d = smin(d, jaw, 0.2f);
  d = smin(d, beard, 0.15f);
  d = smin(d, brows, 0.12f);
  // Folded terrier ears: flat lobes tipped forward and down over the skull's sides.
  Vec3 e = m - Vec3{0.62f, 3.0f, -0.05f};
  float ca = std::cos(0.75f), sa = std::sin(0.75f);
  Vec3 er{ca * e.x - sa * e.y, sa * e.x + ca * e.y, e.z};
  float ear = ellipsoid(er, {0, 0, 0}, {0.36f, 0.1f, 0.3f});
  d = smin(d, ear, 0.08f);
  float nose = ellipsoid(p, {0, 2.33f, -1.36f}, {0.19f, 0.14f, 0.13f});
  float eye = ellipsoid(m, {0.31f, 2.63f, -0.74f}, {0.125f, 0.115f, 0.1f});
  if (part) *part = nose < d && nose < eye ? kNose : eye < d ? kEye : kFur;
  return std::min({d, nose, eye});
}

float dog(Vec3 p, Part* part = nullptr) {
  Vec3 m{std::abs(p.x), p.y, p.z};
  float torso = ellipsoid(p, {0.1f, 0.95f, 2.7f}, {1.2f, 0.9f, 2.2f});
  float chest = ellipsoid(p, {0, 1.2f, 0.95f}, {0.95f, 0.98f, 0.9f});
  float haunch = ellipsoid(p, {0.75f, 0.9f, 4.1f}, {0.8f, 0.8f, 1.0f});
  float neck = capsule(p, {0, 1.4f, 1.2f}, {0, 2.2f, 0.3f}, 0.72f, 0.6f);
  float legs = capsule(m, {0.5f, 0.45f, 0.7f}, {0.55f, 0.28f, -0.9f}, 0.3f, 0.26f);
  float paws = ellipsoid(m, {0.56f, 0.22f, -1.15f}, {0.33f, 0.22f, 0.42f});
  float hind = ellipsoid(p, {1.25f, 0.3f, 3.4f}, {0.3f, 0.26f, 0.7f});
  float tail = capsule(p, {-0.4f, 0.5f, 4.7f}, {-1.4f, 0.25f, 4.0f}, 0.22f, 0.12f);
  float d = smin(torso, chest, 0.4f);
  d = smin(d, haunch, 0.3f);
  d = smin(d, neck, 0.3f);
  d = smin(d, legs, 0.2f);
  d = smin(d, paws, 0.1f);
  d = smin(d, hind, 0.15f);
  d = smin(d, tail, 0.15f);
  Part head_part = kFur;
  float h = head(to_head(p), &head_part);
  if (h < d + 0.3f) {
    float joined = smin(d, h, 0.25f);
    if (part) *part = h < 0.05f && head_part != kFur ? head_part : kFur;
    if (part && head_part != kFur && h > d) *part = kFur;
    return joined;
  }
  if (part) *part = kFur;
  return d;
}

Vec3 dog_normal(Vec3 p) {
  const float e = 0.003f;
  return normalize(Vec3{dog({p.x + e, p.y, p.z}) - dog({p.x - e, p.y, p.z}),
                        dog({p.x, p.y + e, p.z}) - dog({p.x, p.y - e, p.z}),
                        dog({p.x, p.y, p.z + e}) - dog({p.x, p.y, p.z - e})});
}

// Marches to the dog; on a miss, `near` and `closest` give the point of closest approach
// (relative to the distance travelled), where the fur's fuzz may still cover the ray.
bool march(Vec3 o, Vec3 d, float& t, float* closest = nullptr, float* near = nullptr) {
  Vec3 oc = o - Vec3{0, 1.5f, 2};
  float b = dot(oc, d), c = dot(oc, oc) - 4.6f * 4.6f, disc = b * b - c;
  if (disc < 0) return false;
  t = std::max(0.0f, -b - std::sqrt(disc));
  float end = -b + std::sqrt(disc);
  if (closest) *closest = 1e9f;
  for (int i = 0; i < 200 && t < end; i++) {
    float h = dog(o + d * t);
    if (h < 0.002f) return true;
    if (closest && h < *closest) {
      *closest = h;
      *near = t;
    }
    t += h * 0.85f;
  }
  return false;
}

const Vec3 kKey = normalize(Vec3{-0.6f, 0.75f, -0.55f});  // warm desk lamp, upper left
const Vec3 kFill = normalize(Vec3{0.8f, 0.35f, -0.3f});   // cool light from the window
const Vec3 kRim = normalize(Vec3{0.3f, 0.6f, 1.0f});      // from behind, on the fur's edge

float soft_shadow(Vec3 p, Vec3 l) {
  float shade = 1, t = 0.06f;
  for (int i = 0; i < 70 && t < 8; i++) {
    float h = dog(p + l * t);
    shade = std::min(shade, 6 * h / t);
    if (shade < 0.01f) break;
    t += std::clamp(h, 0.04f, 0.4f);
  }
  return clamp01(shade);
}

float occlusion(Vec3 p, Vec3 n) {
  float occ = 0, scale = 1;
  for (int i = 1; i <= 5; i++) {
    float h = 0.08f * i;
    occ += (h - dog(p + n * h)) * scale;
    scale *= 0.6f;
  }
  return clamp01(1 - 1.8f * occ);
}

// What a pixel shows: the material's ramp and how far up the ramp its light reaches.
enum Material {
  kNone,
  kBrown,     // the fur
  kCream,     // muzzle, chest and paws
  kNoseBlack,
  kEyeDark,
  kRugRed,
  kRugBlue,
  kRugGold,
  kBoards,
  kPaperLight,  // the wallpaper's two stripes
  kPaperDark,
  kSkirting,
  kMaterials
};

struct Ramp {
  int first = 0, count = 0;
};

struct Look {
  Material material = kNone;
  float light = 0;      // 0..1 up the material's ramp
  bool dog = false;     // the dog's own pixels, for the outline
};

Vec3 from_head(Vec3 h) {
  Vec3 q = h - kHeadPivot;
  float c = std::cos(kHeadYaw), s = std::sin(kHeadYaw);
  return Vec3{c * q.x + s * q.z, q.y, -s * q.x + c * q.z} + kHeadPivot;
}

// The fur's markings: cream round the muzzle, on the chest and the front paws; a darker
// saddle, crown and ears; the mouth's dark line.
Material fur_material(Vec3 p, float& offset) {
  Vec3 h = to_head(p);
  float saddle = smoothstep(1.2f, 1.9f, p.y) * smoothstep(1.2f, 2.2f, p.z);
  offset = -0.22f * saddle - 0.14f * smoothstep(2.6f, 3.2f, h.y);
  float centre = std::abs(h.x);
  float philtrum = smoothstep(0.05f, 0.02f, centre) * smoothstep(2.25f, 2.15f, h.y) *
                   smoothstep(1.98f, 2.06f, h.y) * smoothstep(-1.0f, -1.2f, h.z);
  float lips = smoothstep(0.05f, 0.0f, std::abs(h.y - (2.0f + 0.25f * centre * centre))) *
               smoothstep(-0.75f, -1.0f, h.z) * smoothstep(0.42f, 0.3f, centre);
  if (philtrum + lips > 0.5f) {
    offset = -1;  // the darkest brown
    return kBrown;
  }
  float muzzle =
      smoothstep(-0.45f, -0.85f, h.z) * smoothstep(2.55f, 2.2f, h.y) * (p.y > 1.6f ? 1.0f : 0.0f);
  float chest = smoothstep(0.6f, 0.2f, std::abs(p.x)) * smoothstep(1.3f, 0.6f, p.z) *
                smoothstep(0.5f, 1.0f, p.y) * smoothstep(2.0f, 1.5f, p.y);
  float paws = smoothstep(-0.6f, -1.0f, p.z) * smoothstep(0.5f, 0.3f, p.y);
  if (muzzle > 0.55f || chest > 0.8f || paws > 0.6f) {
    offset = 0;
    return kCream;
  }
  return kBrown;
}

Look look_dog(Vec3 p, Vec3 d) {
  Part part;
  dog(p, &part);
  Vec3 n = dog_normal(p);
  float ao = occlusion(p, n);
  float shadow = soft_shadow(p + n * 0.01f, kKey);
  float key = std::max(0.0f, (dot(n, kKey) + 0.35f) / 1.35f) * shadow;
  float fill = std::max(0.0f, dot(n, kFill));
  float rim = std::pow(1 - std::max(0.0f, -dot(d, n)), 3.0f) * std::max(0.0f, dot(n, kRim));
  float light = (0.12f + 0.72f * key + 0.12f * fill + 0.25f * rim) * (0.55f + 0.45f * ao);
  Look look;
  look.dog = true;
  if (part == kNose || part == kEye) {
    look.material = part == kNose ? kNoseBlack : kEyeDark;
    look.light = light;
    return look;
  }
  float offset = 0;
  look.material = fur_material(p, offset);
  look.light = offset <= -1 ? 0 : light + offset;
  return look;
}

// The rug: a red field with rows of gold and blue diamonds, a navy border with a gold chain.
Material rug_material(Vec3 p) {
  float u = p.x, v = p.z - 1.5f;
  float ax = std::abs(u), az = std::abs(v);
  float border = std::min(4.2f - ax, 5.5f - az);
  if (border < 0.9f) {
    float along = ax > 4.2f - 0.9f && 4.2f - ax < 5.5f - az ? v : u;
    float dia =
        std::abs(std::fmod(std::abs(along) * 2.2f, 2.0f) - 1) + std::abs(border - 0.45f) * 2.2f;
    if (dia < 0.3f) return kRugRed;
    if (dia < 0.6f) return kRugGold;
    return kRugBlue;
  }
  float dia = std::abs(std::fmod(ax * 0.9f, 2.0f) - 1) + std::abs(std::fmod(az * 0.9f, 2.0f) - 1);
  if (dia < 0.3f) return kRugBlue;
  if (dia < 0.55f || std::abs(dia - 1.0f) < 0.06f) return kRugGold;
  return kRugRed;
}

bool on_rug(Vec3 p) {
  return std::abs(p.x) <= 4.2f && std::abs(p.z - 1.5f) <= 5.5f;
}

constexpr float kWallZ = 9.5f;
constexpr float kSkirtingTop = 0.5f;

// The lamp: bright on the rug round the dog, falling off towards the walls.
float lamp_pool(Vec3 p) {
  return std::exp(-std::pow(std::hypot(p.x + 0.8f, p.z - 0.5f) / 5.5f, 2.0f));
}

Look look_room(Vec3 o, Vec3 d) {
  Look look;
  float t_wall = d.z > 0 ? (kWallZ - o.z) / d.z : 1e9f;
  float t_floor = d.y < 0 ? -o.y / d.y : 1e9f;
  if (t_floor < t_wall) {
    Vec3 p = o + d * t_floor;
    float lit = soft_shadow(p, kKey);
    float ao = clamp01(dog(p) * 1.2f + 0.2f);
    float light = (0.14f + 0.78f * lit * lamp_pool(p)) * (0.5f + 0.5f * std::min(ao, 1.0f));
    if (on_rug(p)) {
      look.material = rug_material(p);
      look.light = light;
      return look;
    }
    // Floorboards along the room, with the seams between them and staggered ends.
    float across = p.x * 1.4f;
    float plank = std::floor(across);
    float end = std::fmod(p.z * 0.35f + hash01(static_cast<int>(plank), 3, 17) * 4 + 40, 1.0f);
    look.material = kBoards;
    bool seam = across - plank < 0.06f || end < 0.025f;
    look.light = seam ? light * 0.35f : light * (0.85f + 0.25f * hash01(static_cast<int>(plank), 5, 9));
    return look;
  }
  Vec3 q = o + d * t_wall;
  // The lamp lights the wall from the left, more strongly lower down.
  float light = 0.16f + 0.5f * std::exp(-std::pow((q.x + 4) / 10, 2.0f)) *
                            (0.6f + 0.4f * smoothstep(6, 0, q.y));
  if (q.y < kSkirtingTop) {
    look.material = kSkirting;
    look.light = q.y > kSkirtingTop - 0.08f ? light + 0.3f : light;  // its lit top edge
    return look;
  }
  float stripe = std::fmod(q.x * 0.9f + 100, 1.0f);
  look.material = stripe < 0.5f ? kPaperLight : kPaperDark;
  // A thin pinstripe down the middle of the light stripes.
  if (std::abs(stripe - 0.25f) < 0.025f) look.material = kPaperDark;
  look.light = light;
  return look;
}

Look look_at(Vec3 o, Vec3 d) {
  float t = 0;
  if (march(o, d, t)) return look_dog(o + d * t, d);
  return look_room(o, d);
}

// Light to a shade of an n-step ramp: a checker of the two neighbouring shades where the light
// falls between them, as pixel artists dither a band by hand.
int step_of(float light, int n, int x, int y) {
  float f = clamp01(light) * (n - 1);
  int k = static_cast<int>(f);
  float frac = f - k;
  if (frac > 0.6f || (frac > 0.4f && ((x + y) & 1))) k++;
  return std::min(k, n - 1);
}

// Fur tufts: small strokes of three pixels hanging down and to the left, in a brick pattern of
// cells 5 pixels wide and 4 high, a shade lighter on their lit pixels and a shade darker just
// under them; some cells are left plain, so that the strokes do not form a grid.
int tuft(int x, int y) {
  int row = y >> 2;
  int shifted = x + (row & 1 ? 2 : 0) + static_cast<int>(hash01(row, 0, 5) * 5);
  int cell = shifted / 5;
  if (hash01(cell, row, 23) < 0.3f) return 0;
  int lx = shifted % 5, ly = y & 3;
  if ((lx == 3 && ly == 0) || (lx == 2 && ly == 1) || (lx == 1 && ly == 2)) return 1;
  if (lx == 2 && ly == 2) return -1;
  return 0;
}

struct Painter {
  Picture picture;
  std::array<Ramp, kMaterials> ramps{};
  int next = 0;

  // Appends an n-step ramp through the given stops to the palette.
  Ramp ramp(std::initializer_list<Stop> stops, int n) {
    Ramp r{next, n};
    for (int k = 0; k < n; k++) entry(gradient(stops, n == 1 ? 0 : k / float(n - 1)));
    return r;
  }
  int entry(Rgb c) {
    picture.palette[next * 3] = static_cast<uint8_t>(std::lround(clamp01(c.r) * 63));
    picture.palette[next * 3 + 1] = static_cast<uint8_t>(std::lround(clamp01(c.g) * 63));
    picture.palette[next * 3 + 2] = static_cast<uint8_t>(std::lround(clamp01(c.b) * 63));
    return next++;
  }
  void set(int x, int y, int index) {
    if (x >= 0 && y >= 0 && x < kWidth && y < kHeight)
      picture.pixels[x * kHeight + y] = static_cast<uint8_t>(index);
  }
};

}  // namespace

Picture paint_dog() {
  Painter paint;
  auto& r = paint.ramps;
  r[kBrown] = paint.ramp({{0.0f, hex(0x120804)}, {0.3f, hex(0x4a2812)}, {0.65f, hex(0x9a5e2c)},
                          {1.0f, hex(0xf0c890)}},
                         14);
  r[kCream] = paint.ramp({{0.0f, hex(0x463c34)}, {0.5f, hex(0xa89c88)}, {1.0f, hex(0xfcf6e8)}}, 9);
  r[kNoseBlack] = paint.ramp({{0.0f, hex(0x040303)}, {1.0f, hex(0x4a4444)}}, 4);
  r[kEyeDark] = paint.ramp({{0.0f, hex(0x080402)}, {1.0f, hex(0x50300e)}}, 3);
  r[kRugRed] = paint.ramp({{0.0f, hex(0x1a0606)}, {0.5f, hex(0x6e1810)}, {1.0f, hex(0xc8502f)}}, 10);
  r[kRugBlue] = paint.ramp({{0.0f, hex(0x05081a)}, {0.6f, hex(0x1e2e64)}, {1.0f, hex(0x4a6ab0)}}, 8);
  r[kRugGold] = paint.ramp({{0.0f, hex(0x2a1806)}, {0.6f, hex(0x9a6a22)}, {1.0f, hex(0xf0c860)}}, 8);
  r[kBoards] = paint.ramp({{0.0f, hex(0x140a06)}, {0.5f, hex(0x5a3418)}, {1.0f, hex(0xb07840)}}, 9);
  r[kPaperLight] =
      paint.ramp({{0.0f, hex(0x161a10)}, {0.55f, hex(0x5e6a3e)}, {1.0f, hex(0xc4cc94)}}, 9);
  r[kPaperDark] =
      paint.ramp({{0.0f, hex(0x10120a)}, {0.55f, hex(0x444e2c)}, {1.0f, hex(0x98a068)}}, 9);
  r[kSkirting] = paint.ramp({{0.0f, hex(0x1a0e08)}, {0.6f, hex(0x6a4424)}, {1.0f, hex(0xc8945a)}}, 8);
  const int white = paint.entry(hex(0xffffff));

  const Vec3 eye{-3.0f, 3.5f, -5.6f}, target{0.3f, 1.75f, 1.1f};
  const Vec3 forward = normalize(target - eye);
  const Vec3 right = normalize(cross(Vec3{0, 1, 0}, forward));
  const Vec3 up = cross(forward, right);
  auto ray = [&](float px, float py) {
    float sx = (px - 160) / 250, sy = -(py * kPixelAspect - 120) / 250;
    return normalize(forward + right * sx + up * sy);
  };

  // One look per pixel, at its centre: pixel art has hard edges.
  std::vector<Look> looks(kWidth * kHeight);
  for (int y = 0; y < kHeight; y++)
    for (int x = 0; x < kWidth; x++) looks[y * kWidth + x] = look_at(eye, ray(x + 0.5f, y + 0.5f));
  auto look = [&](int x, int y) -> const Look& {
    static const Look none;
    if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return none;
    return looks[y * kWidth + x];
  };

  for (int y = 0; y < kHeight; y++)
    for (int x = 0; x < kWidth; x++) {
      const Look& l = look(x, y);
      const Ramp& ramp = r[l.material];
      int k = step_of(l.light, ramp.count, x, y);
      if (l.material == kBrown || l.material == kCream) {
        // Tufts only where there is light to catch, and none on the darkest shade.
        if (k > 0 && l.light > 0.08f) k += tuft(x, y);
      }
      if (l.dog) {
        // The outline: the dog's edge pixels a few shades down, most on the shadow side.
        bool below = !look(x, y + 1).dog || !look(x + 1, y).dog;
        bool above = !look(x, y - 1).dog || !look(x - 1, y).dog;
        if (below) k = l.material == kCream ? 1 : 0;
        else if (above) k -= 2;
      }
      paint.set(x, y, ramp.first + std::clamp(k, 0, ramp.count - 1));
    }

  // One white pixel of shine in each eye, on the side that faces the lamp.
  for (float side : {-1.0f, 1.0f}) {
    Vec3 centre = from_head(Vec3{0.31f * side, 2.63f, -0.74f});
    Vec3 front = centre + normalize(eye - centre) * 0.1f;
    Vec3 q = front - eye;
    float depth = dot(q, forward);
    int px = static_cast<int>(std::floor(160 + dot(q, right) / depth * 250));
    int py = static_cast<int>(std::floor((120 - dot(q, up) / depth * 250) / kPixelAspect));
    // Up and left of the middle, as long as that is still the eye.
    for (auto [dx, dy] : {std::pair{-1, -1}, {0, -1}, {-1, 0}, {0, 0}})
      if (look(px + dx, py + dy).material == kEyeDark) {
        paint.set(px + dx, py + dy, white);
        break;
      }
  }

  // The artist's handle, bottom right on the floorboards.
  const std::string_view handle = "MARA '93";
  const int hx = kWidth - sign_width(handle) - 4, hy = kHeight - kSignHeight - 4;
  for (int pass = 0; pass < 2; pass++)
    for (size_t i = 0; i < handle.size(); i++)
      for (int row = 0; row < kSignHeight; row++)
        for (int column = 0; column < kSignWidth; column++)
          if (sign_pixel(handle[i], column, row)) {
            int x = hx + static_cast<int>(i) * (kSignWidth + 1) + column, y = hy + row;
            if (pass == 0)
              paint.set(x + 1, y + 1, r[kBoards].first);
            else
              paint.set(x, y, r[kCream].first + r[kCream].count - 1);
          }
  // The rest of the palette: black, unused.
  return paint.picture;
}

}  // namespace zibpic
