// warped.cpp - picture A3, "Warped Reality": a chequered floor that rolls in waves and twists
// into a whirl, under a sky spiralling round a pale sun, with three mirror spheres floating
// above it, each reflecting the bent world. Ray traced (the floor ray marched as a height field).
#include "picture.h"

namespace zibpic {

namespace {

constexpr Vec3 kEye{0, 2.3f, -7.5f};
const Vec3 kSunDir = normalize(Vec3{-0.32f, 0.17f, 1});

struct Sphere {
  Vec3 centre;
  float radius;
};
constexpr Sphere kSpheres[] = {
    {{1.9f, 2.6f, 2.5f}, 1.55f},
    {{-2.6f, 1.9f, 5.5f}, 1.0f},
    {{-0.4f, 1.3f, -1.6f}, 0.55f},
};

// Floor height: rolling waves that grow with distance.
float height(float x, float z) {
  float grow = 0.35f + 0.65f * smoothstep(-4, 18, z);
  return grow * (0.55f * std::sin(0.55f * x + 0.9f * std::sin(0.22f * z)) * std::cos(0.38f * z) +
                 0.25f * std::sin(0.21f * x - 0.33f * z));
}

// The chequer pattern, twisted into a whirl round a point ahead and bent by a slow wave.
Rgb floor_colour(float x, float z) {
  float cx = x + 0.8f, cz = z - 7.5f;
  float r = std::hypot(cx, cz);
  float a = std::atan2(cz, cx) + 4.2f * std::exp(-r / 3.2f);
  float u = std::cos(a) * r + 0.6f * std::sin(z * 0.3f), w = std::sin(a) * r;
  bool odd = (static_cast<int>(std::floor(u * 0.8f)) + static_cast<int>(std::floor(w * 0.8f))) & 1;
  return odd ? hex(0xf2e6c8) : hex(0x3a1060);
}

Rgb sky(Vec3 d) {
  float up = clamp01(d.y);
  Rgb c = gradient(
      {{0.0f, hex(0xff9a6a)}, {0.12f, hex(0xd0508a)}, {0.4f, hex(0x4a2a8a)}, {1.0f, hex(0x0a0a30)}},
      up);
  // Spiral bands round the sun.
  float s = dot(d, kSunDir);
  Vec3 side = normalize(cross(kSunDir, Vec3{0, 1, 0}));
  Vec3 upv = cross(side, kSunDir);
  float angle = std::atan2(dot(d, upv), dot(d, side));
  float dist = std::acos(std::clamp(s, -1.0f, 1.0f));
  float band = 0.5f + 0.5f * std::sin(angle * 3 + dist * 16);
  c = mix(c, c * 0.55f + hex(0x30a0c0) * 0.35f, band * 0.7f * smoothstep(1.3f, 0.08f, dist));
  c = c +
      hex(0xfff0d0) * (smoothstep(0.9965f, 0.9985f, s) + 0.5f * std::pow(std::max(s, 0.0f), 300) +
                       0.15f * std::pow(std::max(s, 0.0f), 12));
  return c;
}

bool hit_sphere(Vec3 o, Vec3 d, const Sphere& s, float& t) {
  Vec3 oc = o - s.centre;
  float b = dot(oc, d), c = dot(oc, oc) - s.radius * s.radius;
  float disc = b * b - c;
  if (disc < 0) return false;
  t = -b - std::sqrt(disc);
  return t > 1e-3f;
}

bool hit_floor(Vec3 o, Vec3 d, float& t) {
  float prev = 0;
  t = 0.05f;
  for (int i = 0; i < 400 && t < 90; i++) {
    Vec3 p = o + d * t;
    if (p.y < height(p.x, p.z)) {
      float lo = prev, hi = t;
      for (int k = 0; k < 8; k++) {
        float mid = (lo + hi) / 2;
        Vec3 q = o + d * mid;
        (q.y < height(q.x, q.z) ? hi : lo) = mid;
      }
      t = hi;
      return true;
    }
    prev = t;
    t += std::max(0.02f, 0.012f * t) + std::max(0.0f, (p.y - 1.3f) * 0.5f);
  }
  return false;
}

Rgb trace(Vec3 o, Vec3 d, int depth) {
  float best = 1e9f, t;
  const Sphere* sphere = nullptr;
  for (const Sphere& s : kSpheres)
    if (hit_sphere(o, d, s, t) && t < best) {
      best = t;
      sphere = &s;
    }
  float tf;
  bool floor = hit_floor(o, d, tf) && tf < best;
  if (floor) {
    Vec3 p = o + d * tf;
    const float e = 0.02f;
    Vec3 n = normalize(Vec3{height(p.x - e, p.z) - height(p.x + e, p.z), 2 * e,
                            height(p.x, p.z - e) - height(p.x, p.z + e)});
    float diffuse = 0.35f + 0.75f * std::max(0.0f, dot(n, kSunDir));
    // Soft shadows of the spheres.
    for (const Sphere& s : kSpheres) {
      float ts;
      if (hit_sphere(p, kSunDir, s, ts)) diffuse *= 0.45f;
    }
    Rgb c = floor_colour(p.x, p.z) * diffuse;
    Rgb haze = sky(Vec3{d.x, 0.02f, d.z});
    return mix(c, haze, smoothstep(8, 60, tf));
  }
  if (sphere) {
    Vec3 p = o + d * best;
    Vec3 n = normalize(p - sphere->centre);
    Vec3 r = reflect(d, n);
    Rgb c = depth > 0 ? trace(p + n * 1e-3f, r, depth - 1) : sky(r);
    float fresnel = 0.65f + 0.35f * std::pow(1 - std::max(0.0f, -dot(d, n)), 3.0f);
    c = c * fresnel + hex(0xffffff) * std::pow(std::max(0.0f, dot(r, kSunDir)), 60.0f);
    return c;
  }
  return sky(d);
}

}  // namespace

Canvas draw_warped_reality() {
  Vec3 forward = normalize(Vec3{0, -0.16f, 1});
  Vec3 right = normalize(cross(Vec3{0, 1, 0}, forward));
  Vec3 up = cross(forward, right);
  Canvas canvas;
  canvas.shade(2, [&](float px, float py) {
    // Screen in display units (320 x 240), field of view about 60 degrees across.
    float sx = (px - 160) / 280, sy = -(py * kPixelAspect - 120) / 280;
    Vec3 d = normalize(forward + right * sx + up * sy);
    return trace(kEye, d, 2);
  });
  // The artist's handle, bottom right on the checkerboard.
  const std::string_view handle = "VERTEX '93";
  sign(canvas, handle, kWidth - sign_width(handle) - 4, kHeight - kSignHeight - 4, hex(0xffe0a0),
       hex(0x140820));
  return canvas;
}

}  // namespace zibpic
