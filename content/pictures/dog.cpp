// dog.cpp - picture B2, "? ? ? ? ?": Biscuit, a brown terrier cross, lying on a dark rug with
// his head up, watching the painter: long ramps of brown fur, grey-white round the muzzle, a
// black nose and dark eyes with a small white shine. Modelled as a distance field of soft
// ellipsoids and capsules, ray marched, with fur as stretched noise in the colour and normals.
#include "picture.h"

namespace zibpic {

namespace {

float noise3(Vec3 p, int seed) {
  // Value noise in 3D: two 2D layers blended along z.
  float fz = std::floor(p.z), tz = p.z - fz;
  tz = tz * tz * (3 - 2 * tz);
  int iz = static_cast<int>(fz);
  return mix(value_noise(p.x, p.y, seed + iz * 131), value_noise(p.x, p.y, seed + (iz + 1) * 131),
             tz);
}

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

// Fur colour: brown ramp from the dark saddle to tan sides, grey-white round the muzzle and
// on the chest, dark ear tips.
Rgb fur_colour(Vec3 p, float grain) {
  Vec3 h = to_head(p);
  float saddle = smoothstep(1.2f, 1.9f, p.y) * smoothstep(1.2f, 2.2f, p.z);
  Rgb c = mix(hex(0x94643c), hex(0x46281a), saddle * 0.85f);
  c = mix(c, hex(0x5e3418), smoothstep(2.6f, 3.2f, h.y) * 0.7f);  // crown and ears darker
  float muzzle =
      smoothstep(-0.45f, -0.85f, h.z) * smoothstep(2.55f, 2.2f, h.y) * (p.y > 1.6f ? 1.0f : 0.0f);
  float chest = smoothstep(0.6f, 0.2f, std::abs(p.x)) * smoothstep(1.3f, 0.6f, p.z) *
                smoothstep(0.5f, 1.0f, p.y) * smoothstep(2.0f, 1.5f, p.y);
  float paws = smoothstep(-0.6f, -1.0f, p.z) * smoothstep(0.5f, 0.3f, p.y);
  c = mix(c, hex(0xd9d2c6), clamp01(muzzle + chest * 0.85f + paws * 0.7f));
  c = mix(c, hex(0x9a948c), clamp01(muzzle * (grain - 0.4f)));
  // The mouth: a dark line down from the nose and along the lips.
  float centre = std::abs(h.x);
  float philtrum = smoothstep(0.05f, 0.02f, centre) * smoothstep(2.25f, 2.15f, h.y) *
                   smoothstep(1.98f, 2.06f, h.y) * smoothstep(-1.0f, -1.2f, h.z);
  float lips = smoothstep(0.05f, 0.0f, std::abs(h.y - (2.0f + 0.25f * centre * centre))) *
               smoothstep(-0.75f, -1.0f, h.z) * smoothstep(0.42f, 0.3f, centre);
  c = mix(c, hex(0x2a1a14), clamp01(philtrum + lips) * 0.85f);
  return c * (0.75f + 0.5f * grain);
}

Rgb shade_dog(Vec3 p, Vec3 d) {
  Part part;
  dog(p, &part);
  Vec3 n = dog_normal(p);
  Vec3 r = reflect(d, n);
  float ao = occlusion(p, n);
  float shadow = soft_shadow(p + n * 0.01f, kKey);
  if (part == kNose || part == kEye) {
    Rgb base = part == kNose ? hex(0x141010) : hex(0x2a1608);
    float lit = 0.25f + 0.6f * std::max(0.0f, dot(n, kKey)) * shadow;
    float specular = std::pow(std::max(0.0f, dot(r, kKey)), part == kEye ? 150.0f : 40.0f);
    return base * lit + hex(0xffffff) * (specular * (part == kEye ? 5.0f : 0.5f));
  }
  // Fur: stretched noise along the body for strands, shifting the normal a little.
  Vec3 h = to_head(p);
  float grain = noise3(Vec3{h.x * 18, h.y * 18, h.z * 5}, 41) * 0.6f +
                noise3(Vec3{p.x * 40, p.y * 40, p.z * 10}, 43) * 0.4f;
  n = normalize(n + Vec3{grain - 0.5f, (grain - 0.5f) * 0.5f, 0} * 0.35f);
  Rgb albedo = fur_colour(p, grain);
  float key = std::max(0.0f, (dot(n, kKey) + 0.3f) / 1.3f) * shadow;
  float fill = std::max(0.0f, dot(n, kFill));
  float rim = std::pow(1 - std::max(0.0f, -dot(d, n)), 3.0f) * std::max(0.0f, dot(n, kRim) + 0.3f);
  Rgb light = hex(0xffe2bc) * (1.2f * key) + hex(0x7080a8) * (0.3f * fill) + hex(0x302820) * 0.6f;
  return albedo * light * (0.4f + 0.6f * ao) + hex(0xffc080) * (0.45f * rim);
}

// The rug: deep red field with a dark border and rows of diamonds, fringed at the ends;
// beyond it the dark floorboards.
Rgb floor_colour(Vec3 p) {
  float u = p.x, v = p.z - 1.5f;
  float ax = std::abs(u), az = std::abs(v);
  if (ax > 4.2f || az > 5.5f) {
    float plank = std::floor(p.x * 1.4f);
    float grain = fbm(p.x * 1.4f * 3, p.z * 0.6f + plank * 7, 3, 61);
    return mix(hex(0x1a0e08), hex(0x3a2212), grain) * (0.8f + 0.2f * hash01(plank, 0, 9));
  }
  Rgb field = hex(0x3a0e0c);
  float border = std::min(4.2f - ax, 5.5f - az);
  Rgb c = field;
  if (border < 0.9f) {
    c = hex(0x121830);
    float along = ax > 4.2f - 0.9f && 4.2f - ax < 5.5f - az ? v : u;
    float dia =
        std::abs(std::fmod(std::abs(along) * 2.2f, 2.0f) - 1) + std::abs(border - 0.45f) * 2.2f;
    if (dia < 0.6f) c = hex(0xc08a3a);
    if (dia < 0.3f) c = hex(0x6a1810);
  } else {
    float dia = std::abs(std::fmod(ax * 0.9f, 2.0f) - 1) + std::abs(std::fmod(az * 0.9f, 2.0f) - 1);
    if (dia < 0.55f) c = hex(0x6a2a16);
    if (dia < 0.3f) c = hex(0x1c2440);
    if (std::abs(dia - 1.0f) < 0.06f) c = hex(0x7a2a14);
  }
  float wool = fbm(p.x * 9, p.z * 9, 3, 71);
  return c * (0.75f + 0.5f * wool);
}

Rgb trace_floor(Vec3 o, Vec3 d);

Rgb trace(Vec3 o, Vec3 d) {
  float t = 0, closest = 1e9f, near = 0;
  if (march(o, d, t, &closest, &near)) return shade_dog(o + d * t, d);
  Rgb behind = trace_floor(o, d);
  const float fuzz = 0.07f;
  if (closest < fuzz) {
    Vec3 p = o + d * near;
    float strands = noise3(Vec3{p.x * 30, p.y * 30, p.z * 30}, 47);
    float cover = (1 - closest / fuzz) * smoothstep(0.3f, 0.7f, strands);
    return mix(behind, shade_dog(p, d) * 0.8f, cover);
  }
  return behind;
}

Rgb trace_floor(Vec3 o, Vec3 d) {
  if (d.y < 0) {
    float tf = -o.y / d.y;
    Vec3 p = o + d * tf;
    Rgb c = floor_colour(p);
    float lit = soft_shadow(p, kKey);
    float ao = clamp01(dog(p) * 1.2f + 0.15f);
    // The lamp's pool of light on the rug, falling off into the dark room.
    float pool = std::exp(-std::pow(std::hypot(p.x + 0.8f, p.z - 0.5f) / 4.5f, 2.0f));
    c = c * ((0.15f + 0.95f * lit * pool) * (0.45f + 0.55f * std::min(ao, 1.0f)));
    return mix(c, hex(0x060304), smoothstep(10, 22, tf));
  }
  return hex(0x060304);
}

}  // namespace

Canvas draw_dog() {
  Vec3 eye{-3.0f, 3.5f, -5.6f}, target{0.3f, 1.75f, 1.1f};
  Vec3 forward = normalize(target - eye);
  Vec3 right = normalize(cross(Vec3{0, 1, 0}, forward));
  Vec3 up = cross(forward, right);
  Canvas canvas;
  canvas.shade(2, [&](float px, float py) {
    float sx = (px - 160) / 250, sy = -(py * kPixelAspect - 120) / 250;
    return trace(eye, normalize(forward + right * sx + up * sy));
  });
  return canvas;
}

}  // namespace zibpic
