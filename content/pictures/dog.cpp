// dog.cpp - picture B2, "? ? ? ? ?": Biscuit, a brown terrier cross, lying on the red and blue
// rug of the hall, his body running off to the right with the hips rolled over, the upper hind
// leg tucked forward and the tail round on the rug, his head turned back to watch the painter.
// Bushy brows and a beard, a muzzle that narrows to the nose with a curved lip line and the jaw
// in its own shadow. The lamp stands low on the left, so his shadow falls to the right across
// the rug; striped wallpaper and floorboards round it. Painted straight in palette indices, as a
// pixel artist works: one ramp per material, shades in steps with a checker between two steps
// where they meet, short strands of fur laid the way the fur lies, a dark outline with loose
// hairs over it, and one white pixel of shine in each eye. The shapes are a distance field of
// soft ellipsoids and capsules, ray marched once per pixel to find what each pixel shows, how
// much light it gets and which way the fur runs there.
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

// The dog is modelled in its own frame (x to his left flank, which faces the painter, y up, z
// from the chest back to the tail) and laid on the rug turned by kBodyYaw, so that the body
// runs off to the right with the hindquarters in view. The head has a frame of its own, turned
// back towards the painter.
constexpr float kBodyYaw = 1.2f;
constexpr Vec3 kBodyOrigin{-1.5f, 0, 0.2f};
constexpr float kHeadYaw = -0.55f;  // relative to the body
constexpr float kHeadPitch = 0.1f;  // nose a little down
constexpr Vec3 kHeadPivot{0, 2.1f, 0.15f};

Vec3 turn_y(Vec3 q, float a) {
  float c = std::cos(a), s = std::sin(a);
  return {c * q.x + s * q.z, q.y, -s * q.x + c * q.z};
}
Vec3 turn_x(Vec3 q, float a) {
  float c = std::cos(a), s = std::sin(a);
  return {q.x, c * q.y - s * q.z, s * q.y + c * q.z};
}

// World to body, body to head, and back.
Vec3 to_body(Vec3 p) {
  return turn_y(p - kBodyOrigin, -kBodyYaw);
}
Vec3 from_body(Vec3 b) {
  return turn_y(b, kBodyYaw) + kBodyOrigin;
}
Vec3 to_head(Vec3 b) {
  return turn_x(turn_y(b - kHeadPivot, -kHeadYaw), -kHeadPitch) + kHeadPivot;
}
Vec3 from_head(Vec3 h) {
  return turn_y(turn_x(h - kHeadPivot, kHeadPitch), kHeadYaw) + kHeadPivot;
}

// Shaggy hair: the surface pushed out and in by strands that hang along `down`.
float shag(Vec3 p, float amount, int seed) {
  return amount * (value_noise(p.x * 14 + p.z * 9, p.y * 3.5f, seed) - 0.5f);
}

float head(Vec3 p, Part* part) {
  Vec3 m{std::abs(p.x), p.y, p.z};
  // A flat-topped terrier skull, the muzzle narrowing from the stop to the nose, the lower jaw
  // under it, the beard hanging below.
  float skull = ellipsoid(p, {0, 2.42f, 0.02f}, {0.6f, 0.54f, 0.62f});
  float cheeks = ellipsoid(m, {0.26f, 2.2f, -0.3f}, {0.3f, 0.3f, 0.36f});
  float muzzle = capsule(p, {0, 2.3f, -0.35f}, {0, 2.27f, -1.08f}, 0.36f, 0.2f);
  float jaw = capsule(p, {0, 2.04f, -0.3f}, {0, 2.08f, -0.92f}, 0.27f, 0.13f);
  float d = smin(skull, cheeks, 0.2f);
  d = smin(d, muzzle, 0.22f);
  d = smin(d, jaw, 0.12f);
  float beard = capsule(p, {0, 1.98f, -0.45f}, {0, 1.97f, -0.98f}, 0.24f, 0.17f);
  beard += shag(p, 0.09f, 31) + 0.05f * smoothstep(1.95f, 1.78f, p.y);
  d = smin(d, beard, 0.1f);
  // Bushy brows over the eyes, tipped forward.
  float brows = ellipsoid(m, {0.22f, 2.7f, -0.5f}, {0.16f, 0.07f, 0.13f}) + shag(p, 0.04f, 37);
  d = smin(d, brows, 0.08f);
  // Folded ears: flat lobes tipped forward and down over the skull's sides.
  Vec3 e = m - Vec3{0.46f, 2.84f, -0.05f};
  float ca = std::cos(0.8f), sa = std::sin(0.8f);
  Vec3 er{ca * e.x - sa * e.y, sa * e.x + ca * e.y, e.z};
  float ear = ellipsoid(er, {0, 0, 0}, {0.3f, 0.08f, 0.25f});
  d = smin(d, ear, 0.06f);
  float nose = ellipsoid(p, {0, 2.31f, -1.23f}, {0.13f, 0.1f, 0.09f});
  float eye = ellipsoid(m, {0.235f, 2.55f, -0.56f}, {0.11f, 0.1f, 0.085f});
  if (part) *part = nose < d && nose < eye ? kNose : eye < d ? kEye : kFur;
  return std::min({d, nose, eye});
}

// The body lying on the rug, in the body's frame: the front legs stretched forward, the hips
// rolled over onto the right side so that the left thigh lies on top with its hind leg tucked
// forward under it, and the tail round the rump on the rug.
float body(Vec3 p) {
  Vec3 m{std::abs(p.x), p.y, p.z};
  float chest = ellipsoid(p, {0, 1.05f, 0.55f}, {0.78f, 0.85f, 0.8f});
  float ribs = ellipsoid(p, {0.05f, 0.88f, 1.75f}, {0.82f, 0.74f, 1.35f});
  float loin = ellipsoid(p, {0.15f, 0.8f, 2.75f}, {0.7f, 0.62f, 0.8f});
  float neck = capsule(p, {0, 1.25f, 0.75f}, {0, 2.05f, 0.2f}, 0.56f, 0.46f);
  float d = smin(chest, ribs, 0.4f);
  d = smin(d, loin, 0.35f);
  d = smin(d, neck, 0.3f);
  // Front legs, elbow to paw, straight out in front.
  float fore = capsule(m, {0.42f, 0.42f, 0.65f}, {0.44f, 0.2f, -0.75f}, 0.22f, 0.17f);
  float fpaw = ellipsoid(m, {0.45f, 0.15f, -0.95f}, {0.22f, 0.15f, 0.3f});
  d = smin(d, fore, 0.2f);
  d = smin(d, fpaw, 0.08f);
  // The upper (left) hind leg: the round thigh, the shin folded back under it to the hock, the
  // foot lying forward on the rug beside the belly.
  float thigh = ellipsoid(p, {0.62f, 0.8f, 3.0f}, {0.55f, 0.66f, 0.82f});
  float shin = capsule(p, {0.8f, 0.38f, 2.45f}, {0.78f, 0.2f, 3.55f}, 0.19f, 0.14f);
  float foot = capsule(p, {0.86f, 0.16f, 3.5f}, {0.98f, 0.14f, 2.55f}, 0.12f, 0.14f);
  float hpaw = ellipsoid(p, {1.0f, 0.14f, 2.35f}, {0.18f, 0.13f, 0.26f});
  d = smin(d, thigh, 0.18f);
  d = smin(d, shin, 0.12f);
  d = smin(d, foot, 0.08f);
  d = smin(d, hpaw, 0.06f);
  // The lower hind paw just shows behind the rump.
  float under = ellipsoid(p, {-0.55f, 0.14f, 3.4f}, {0.2f, 0.13f, 0.3f});
  d = smin(d, under, 0.1f);
  // The tail: out of the rump, down to the rug and out behind him, curling forward at the tip.
  float tail = capsule(p, {0.1f, 0.8f, 3.6f}, {0.3f, 0.24f, 4.2f}, 0.24f, 0.2f);
  tail = smin(tail, capsule(p, {0.3f, 0.24f, 4.2f}, {0.75f, 0.19f, 4.75f}, 0.2f, 0.15f), 0.05f);
  tail = smin(tail, capsule(p, {0.75f, 0.19f, 4.75f}, {1.3f, 0.14f, 4.85f}, 0.15f, 0.1f), 0.05f);
  tail = smin(tail, capsule(p, {1.3f, 0.14f, 4.85f}, {1.65f, 0.1f, 4.6f}, 0.1f, 0.04f), 0.04f);
  d = smin(d, tail, 0.1f);
  return d;
}

float dog(Vec3 p, Part* part = nullptr) {
  Vec3 b = to_body(p);
  float d = body(b);
  Part head_part = kFur;
  float h = head(to_head(b), &head_part);
  if (part) *part = h < d && head_part != kFur ? head_part : kFur;
  return smin(d, h, 0.15f);
}

Vec3 dog_normal(Vec3 p) {
  const float e = 0.003f;
  return normalize(Vec3{dog({p.x + e, p.y, p.z}) - dog({p.x - e, p.y, p.z}),
                        dog({p.x, p.y + e, p.z}) - dog({p.x, p.y - e, p.z}),
                        dog({p.x, p.y, p.z + e}) - dog({p.x, p.y, p.z - e})});
}

const Vec3 kBound = from_body({0.2f, 1.0f, 1.7f});  // the middle of a sphere round the dog

bool march(Vec3 o, Vec3 d, float& t) {
  Vec3 oc = o - kBound;
  float b = dot(oc, d), c = dot(oc, oc) - 4.2f * 4.2f, disc = b * b - c;
  if (disc < 0) return false;
  t = std::max(0.0f, -b - std::sqrt(disc));
  float end = -b + std::sqrt(disc);
  for (int i = 0; i < 240 && t < end; i++) {
    float h = dog(o + d * t);
    if (h < 0.002f) return true;
    t += h * 0.8f;
  }
  return false;
}

// The desk lamp stands low on the left, so the dog's shadow falls long to the right.
const Vec3 kKey = normalize(Vec3{-0.85f, 0.5f, -0.35f});
const Vec3 kFill = normalize(Vec3{0.8f, 0.35f, -0.3f});  // cool light from the window
const Vec3 kRim = normalize(Vec3{0.3f, 0.6f, 1.0f});     // from behind, on the fur's edge

float soft_shadow(Vec3 p, Vec3 l) {
  float shade = 1, t = 0.06f;
  for (int i = 0; i < 80 && t < 10; i++) {
    float h = dog(p + l * t);
    shade = std::min(shade, 8 * h / t);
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
  kBrown,  // the fur
  kCream,  // muzzle, chest and paws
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
  float light = 0;   // 0..1 up the material's ramp
  bool dog = false;  // the dog's own pixels, for the outline
  Vec3 flow;         // the way the fur lies there, along the surface (world space)
};

Vec3 body_dir(Vec3 v) {
  return turn_y(v, kBodyYaw);
}
Vec3 head_dir(Vec3 v) {
  return body_dir(turn_y(turn_x(v, kHeadPitch), kHeadYaw));
}

// The mouth's line along the side of the muzzle, in head space: down from the nose, sagging
// along the upper lip and back up to the corner of the mouth under the eye.
float lip_height(float z) {
  float u = (z + 0.8f) / 0.34f;
  return 2.07f + 0.1f * u * u;
}

// The fur's markings and the way it lies: cream on the muzzle, beard, brows, chest and paws; a
// darker saddle, crown and ears; the mouth's dark line and the shadow under the jaw.
Material fur_material(Vec3 p, float& offset, Vec3& flow) {
  const Vec3 down{0, -1, 0};
  Vec3 b = to_body(p), h = to_head(b);
  bool in_head = head(h, nullptr) < body(b);
  offset = 0;
  if (in_head) {
    flow = head_dir({0, 0, 1}) * 0.9f + down * 0.35f;  // from the nose back over the head
    float centre = std::abs(h.x);
    // The lip line is widest at the nose and thins out to the corner of the mouth.
    float lip_width = 0.024f - 0.018f * smoothstep(-1.1f, -0.62f, h.z);
    bool mouth = h.z > -1.14f && h.z < -0.6f && std::abs(h.y - lip_height(h.z)) < lip_width;
    bool philtrum = centre < 0.025f && h.z < -1.0f && h.y > 2.1f && h.y < 2.22f;
    if (mouth || philtrum) {
      offset = -1;  // the darkest brown
      return kBrown;
    }
    bool beard = h.y < 2.02f && h.z < -0.3f;
    bool brows = h.y > 2.6f && h.y < 2.8f && h.z < -0.38f && centre > 0.08f && centre < 0.42f;
    if (beard || brows) {
      flow = down * 0.9f + head_dir({0, 0, -1}) * 0.4f;  // hanging
      return kCream;
    }
    if (h.z < -0.58f && h.y < 2.5f) {
      // Under the lip line the jaw lies in its own shadow.
      if (h.y < lip_height(h.z)) offset = -0.22f;
      return kCream;
    }
    if (h.y < lip_height(h.z) && h.z < -0.45f) offset = -0.22f;
    offset -= 0.14f * smoothstep(2.6f, 3.0f, h.y);
    return kBrown;
  }
  if (b.y < 0.45f && b.z < 0.2f) {
    flow = body_dir({0, 0, -1}) + down * 0.3f;  // down the front legs to the paws
    if (b.z > -0.6f) return kBrown;
    // The toes: two dark grooves down the front of each paw.
    float across = (std::abs(b.x) - 0.45f) / 0.07f;
    if (b.z < -1.05f && std::abs(std::abs(across) - 1) < 0.28f) offset = -0.3f;
    return kCream;
  }
  flow = body_dir({0, 0, 1}) * 0.8f + down * 0.6f;  // back towards the tail, down the flanks
  if (b.y < 0.32f && b.x > 0.6f && b.x < 1.3f && b.z > 2.1f && b.z < 2.7f)
    return kCream;  // the hind paw
  if (std::abs(b.x) < 0.45f && b.z < 0.9f && b.y > 0.55f && b.y < 1.5f && b.z < 0.1f + b.y * 0.4f)
    return kCream;  // the chest's blaze
  offset = -0.12f * smoothstep(1.2f, 1.5f, b.y) * smoothstep(0.8f, 1.4f, b.z);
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
  float light = (0.14f + 0.72f * key + 0.2f * fill + 0.25f * rim) * (0.55f + 0.45f * ao);
  Look look;
  look.dog = true;
  if (part == kNose || part == kEye) {
    look.material = part == kNose ? kNoseBlack : kEyeDark;
    look.light = light;
    return look;
  }
  float offset = 0;
  Vec3 flow;
  look.material = fur_material(p, offset, flow);
  look.flow = flow - n * dot(flow, n);
  // The brown fur shines a little where the lamp catches it.
  if (look.material == kBrown) light *= 1.15f;
  look.light = offset <= -1 ? 0 : light + offset;
  return look;
}

// The rug: a red field with rows of gold and blue diamonds, a navy border with a gold chain.
Material rug_material(Vec3 p) {
  float u = p.x, v = p.z - 1.5f;
  float ax = std::abs(u), az = std::abs(v);
  float border = std::min(4.8f - ax, 5.5f - az);
  if (border < 0.9f) {
    float along = ax > 4.8f - 0.9f && 4.8f - ax < 5.5f - az ? v : u;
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
  return std::abs(p.x) <= 4.8f && std::abs(p.z - 1.5f) <= 5.5f;
}

constexpr float kWallZ = 9.5f;
constexpr float kSkirtingTop = 0.5f;

// The lamp: bright on the rug round the dog, falling off towards the walls.
float lamp_pool(Vec3 p) {
  return std::exp(-std::pow(std::hypot(p.x - 0.3f, p.z - 0.8f) / 7.0f, 2.0f));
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
    look.light =
        seam ? light * 0.35f : light * (0.85f + 0.25f * hash01(static_cast<int>(plank), 5, 9));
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
  r[kBrown] = paint.ramp(
      {{0.0f, hex(0x120804)}, {0.3f, hex(0x4a2812)}, {0.65f, hex(0x9a5e2c)}, {1.0f, hex(0xf0c890)}},
      14);
  r[kCream] = paint.ramp({{0.0f, hex(0x463c34)}, {0.5f, hex(0xa89c88)}, {1.0f, hex(0xfcf6e8)}}, 9);
  r[kNoseBlack] = paint.ramp({{0.0f, hex(0x040303)}, {1.0f, hex(0x4a4444)}}, 4);
  r[kEyeDark] = paint.ramp({{0.0f, hex(0x080402)}, {1.0f, hex(0x50300e)}}, 3);
  r[kRugRed] =
      paint.ramp({{0.0f, hex(0x1a0606)}, {0.5f, hex(0x6e1810)}, {1.0f, hex(0xc8502f)}}, 10);
  r[kRugBlue] =
      paint.ramp({{0.0f, hex(0x05081a)}, {0.6f, hex(0x1e2e64)}, {1.0f, hex(0x4a6ab0)}}, 8);
  r[kRugGold] =
      paint.ramp({{0.0f, hex(0x2a1806)}, {0.6f, hex(0x9a6a22)}, {1.0f, hex(0xf0c860)}}, 8);
  r[kBoards] = paint.ramp({{0.0f, hex(0x140a06)}, {0.5f, hex(0x5a3418)}, {1.0f, hex(0xb07840)}}, 8);
  r[kPaperLight] =
      paint.ramp({{0.0f, hex(0x161a10)}, {0.55f, hex(0x5e6a3e)}, {1.0f, hex(0xc4cc94)}}, 9);
  r[kPaperDark] =
      paint.ramp({{0.0f, hex(0x10120a)}, {0.55f, hex(0x444e2c)}, {1.0f, hex(0x98a068)}}, 9);
  r[kSkirting] =
      paint.ramp({{0.0f, hex(0x1a0e08)}, {0.6f, hex(0x6a4424)}, {1.0f, hex(0xc8945a)}}, 3);
  const int white = paint.entry(hex(0xffffff));

  const Vec3 eye{-3.0f, 3.6f, -5.8f}, target{0.1f, 1.45f, 1.3f};
  const Vec3 forward = normalize(target - eye);
  const Vec3 right = normalize(cross(Vec3{0, 1, 0}, forward));
  const Vec3 up = cross(forward, right);
  constexpr float kZoom = 300;
  auto ray = [&](float px, float py) {
    float sx = (px - 160) / kZoom, sy = -(py * kPixelAspect - 120) / kZoom;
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
  auto is_fur = [&](const Look& l) { return l.material == kBrown || l.material == kCream; };

  // Each pixel's shade on its ramp; the outline: the dog's edge pixels a few shades down, most
  // on the shadow side.
  std::vector<int> shade(kWidth * kHeight);
  std::vector<bool> edge(kWidth * kHeight);
  for (int y = 0; y < kHeight; y++)
    for (int x = 0; x < kWidth; x++) {
      const Look& l = look(x, y);
      int k = step_of(l.light, r[l.material].count, x, y);
      if (l.dog) {
        bool below = !look(x, y + 1).dog || !look(x + 1, y).dog;
        bool above = !look(x, y - 1).dog || !look(x - 1, y).dog;
        if (below)
          k = l.material == kCream ? 1 : 0;
        else if (above)
          k -= 2;
        edge[y * kWidth + x] = below || above;
      }
      shade[y * kWidth + x] = k;
    }

  // Strands of fur: short strokes laid the way the fur lies, one from a seed in each cell of
  // three by three pixels (some cells left plain), a shade lighter along the stroke and a
  // shade darker beside it on the side away from the lamp.
  std::vector<int> strand(kWidth * kHeight, 0);
  auto mark = [&](int x, int y, int offset, Material m) {
    if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return;
    const int i = y * kWidth + x;
    if (strand[i] || edge[i] || looks[i].material != m) return;
    strand[i] = offset;
  };
  for (int cy = 0; cy < kHeight / 3; cy++)
    for (int cx = 0; cx < kWidth / 3 + 1; cx++) {
      if (hash01(cx, cy, 41) < 0.25f) continue;
      int x = cx * 3 + static_cast<int>(hash01(cx, cy, 43) * 3);
      int y = cy * 3 + static_cast<int>(hash01(cx, cy, 47) * 3);
      const Look& l = look(x, y);
      if (!is_fur(l) || edge[y * kWidth + x] || shade[y * kWidth + x] <= 0 || l.light < 0.08f)
        continue;
      float fx = dot(l.flow, right), fy = -dot(l.flow, up) / kPixelAspect;
      float len = std::hypot(fx, fy);
      if (len < 0.2f) continue;  // fur lying towards the painter shows no stroke
      fx /= len;
      fy /= len;
      // A little wander, so that neighbouring strokes are not parallel.
      float a = (hash01(cx, cy, 53) - 0.5f) * 0.6f, c = std::cos(a), s = std::sin(a);
      float dx = c * fx - s * fy, dy = s * fx + c * fy;
      int steps = 2 + (hash01(cx, cy, 59) < 0.5f);
      for (int i = 0; i <= steps; i++)
        mark(static_cast<int>(std::lround(x + dx * i)), static_cast<int>(std::lround(y + dy * i)),
             1, l.material);
      // The lamp is on the left: each strand's shadow runs beside it on its right or lower
      // side, a pixel shorter.
      float px = -dy, py = dx;
      if (px + py < 0) px = dy, py = -dx;
      for (int i = 1; i <= steps; i++)
        mark(static_cast<int>(std::lround(x + dx * i + px)),
             static_cast<int>(std::lround(y + dy * i + py)), -1, l.material);
    }

  for (int y = 0; y < kHeight; y++)
    for (int x = 0; x < kWidth; x++) {
      const int i = y * kWidth + x;
      const Ramp& ramp = r[looks[i].material];
      int k = shade[i];
      if (is_fur(looks[i]) && k > 0) k += strand[i];
      paint.set(x, y, ramp.first + std::clamp(k, 0, ramp.count - 1));
    }
  // Loose hairs over the outline: here and there an edge pixel's strand runs on one or two
  // pixels into the room, in the outline's dark brown, so that the silhouette is not smooth.
  for (int y = 0; y < kHeight; y++)
    for (int x = 0; x < kWidth; x++) {
      const Look& l = look(x, y);
      if (!is_fur(l) || !edge[y * kWidth + x] || hash01(x, y, 61) < 0.55f) continue;
      float fx = dot(l.flow, right), fy = -dot(l.flow, up) / kPixelAspect;
      float len = std::hypot(fx, fy);
      if (len < 0.2f) continue;
      int n = 1 + (hash01(x, y, 67) < 0.4f);
      for (int i = 1; i <= n; i++) {
        int hx = static_cast<int>(std::lround(x + fx / len * i));
        int hy = static_cast<int>(std::lround(y + fy / len * i));
        if (look(hx, hy).material == kNone || look(hx, hy).dog) break;
        paint.set(hx, hy, r[kBrown].first + 1);
      }
    }

  // One white pixel of shine in each eye, on the side that faces the lamp.
  for (float side : {-1.0f, 1.0f}) {
    Vec3 centre = from_body(from_head(Vec3{0.235f * side, 2.55f, -0.56f}));
    Vec3 front = centre + normalize(eye - centre) * 0.08f;
    Vec3 q = front - eye;
    float depth = dot(q, forward);
    int px = static_cast<int>(std::floor(160 + dot(q, right) / depth * kZoom));
    int py = static_cast<int>(std::floor((120 - dot(q, up) / depth * kZoom) / kPixelAspect));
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
