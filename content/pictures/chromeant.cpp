// chromeant.cpp - picture B1, "Chrome Ant": an ant of polished chrome standing on a dark
// glossy floor, reflecting a blue studio sky and a warm ground as the chrome of the time did.
// The ant is a distance field of ellipsoids and capsules, ray marched.
#include "picture.h"

namespace zibpic {

namespace {

const Vec3 kLight = normalize(Vec3{-0.5f, 0.9f, -0.4f});
const Vec3 kCameraAt{2.6f, 2.9f, -8.2f}, kTarget{0.15f, 1.15f, 0};
const Vec3 kAntCentre{0.2f, 1.2f, 0};

// The camera's frame.
struct Camera {
  Vec3 forward, right, up;
};
Camera camera() {
  Vec3 forward = normalize(kTarget - kCameraAt);
  Vec3 right = normalize(cross(Vec3{0, 1, 0}, forward));
  return {forward, right, cross(forward, right)};
}

// A studio softbox hanging on two cables at the upper left of the view, its panel turned to
// the ant: seen directly, and again in the chrome.
struct Softbox {
  Vec3 centre, normal, across, up;
  float half_width = 1.5f, half_height = 1.0f;
};
Softbox make_softbox() {
  Camera cam = camera();
  Softbox b;
  b.centre = kCameraAt + normalize(cam.forward + cam.right * -0.4f + cam.up * 0.29f) * 16;
  b.normal = normalize(kAntCentre - b.centre);
  b.across = normalize(cross(Vec3{0, 1, 0}, b.normal));
  b.up = cross(b.normal, b.across);
  return b;
}
const Softbox kSoftbox = make_softbox();

// Where the ray from o along d meets the softbox's plane, in the panel's units (-1..1 across
// its face); false when the ray runs away from it.
bool softbox_plane(Vec3 o, Vec3 d, float& u, float& v) {
  float facing = dot(d, kSoftbox.normal);
  if (facing >= -1e-4f) return false;
  float t = dot(kSoftbox.centre - o, kSoftbox.normal) / facing;
  if (t <= 0) return false;
  Vec3 q = o + d * t - kSoftbox.centre;
  u = dot(q, kSoftbox.across) / kSoftbox.half_width;
  v = dot(q, kSoftbox.up) / kSoftbox.half_height;
  return true;
}

// The panel's face: a white diffuser with a faint seam, in a thin dark frame.
bool softbox_face(float u, float v, Rgb& c) {
  float edge = std::max(std::abs(u), std::abs(v));
  if (edge > 1) return false;
  if (edge > 0.93f) {
    c = hex(0x262838);
    return true;
  }
  float seam = std::abs(u) < 0.02f ? 0.9f : 1.0f;
  c = mix(hex(0xa8b8f0), hex(0xf4f6ff), 1 - (u * u + v * v) * 0.5f) * seam;
  return true;
}

float ellipsoid(Vec3 p, Vec3 c, Vec3 r) {
  Vec3 q{(p.x - c.x) / r.x, (p.y - c.y) / r.y, (p.z - c.z) / r.z};
  float k = length(q);
  return (k - 1) * std::min({r.x, r.y, r.z});
}

float capsule(Vec3 p, Vec3 a, Vec3 b, float ra, float rb) {
  Vec3 pa = p - a, ba = b - a;
  float h = clamp01(dot(pa, ba) / dot(ba, ba));
  return length(pa - ba * h) - mix(ra, rb, h);
}

Vec3 mix_point(Vec3 a, Vec3 b, float t) {
  return a + (b - a) * t;
}

float smin(float a, float b, float k) {
  float h = clamp01(0.5f + 0.5f * (b - a) / k);
  return mix(b, a, h) - k * h * (1 - h);
}

// One side's leg (z > 0 side; mirrored for the other): hip on the thorax, knee up and out,
// foot on the floor.
float leg(Vec3 p, Vec3 hip, Vec3 knee, Vec3 foot) {
  // The tibia ends a little above the floor; a short tarsus bends out to the foot.
  Vec3 ankle = mix_point(knee, foot, 0.82f) + Vec3{0, 0.06f, 0};
  float d = smin(capsule(p, hip, knee, 0.11f, 0.08f), capsule(p, knee, ankle, 0.08f, 0.05f), 0.04f);
  return smin(d, capsule(p, ankle, foot + (foot - knee) * 0.12f, 0.05f, 0.035f), 0.03f);
}

enum Part { kBody, kEye };

float ant(Vec3 p, Part* part = nullptr) {
  Vec3 m{p.x, p.y, std::abs(p.z)};  // the ant is symmetric about z = 0
  float gaster = ellipsoid(p, {-1.75f, 1.05f, 0}, {1.15f, 0.78f, 0.8f});
  gaster += 0.012f * smoothstep(-1.2f, -1.0f, p.x) * std::sin(p.x * 11);  // segment rings
  float petiole = ellipsoid(p, {-0.45f, 0.92f, 0}, {0.2f, 0.22f, 0.16f});
  float thorax = ellipsoid(p, {0.35f, 1.0f, 0}, {0.72f, 0.33f, 0.3f});
  float neck = capsule(p, {0.95f, 1.1f, 0}, {1.2f, 1.2f, 0}, 0.14f, 0.16f);
  float head = ellipsoid(p, {1.55f, 1.22f, 0}, {0.5f, 0.44f, 0.46f});
  float d = smin(gaster, petiole, 0.12f);
  d = smin(d, thorax, 0.12f);
  d = smin(d, neck, 0.1f);
  d = smin(d, head, 0.1f);
  // Mandibles and antennae (elbowed, as an ant's are).
  d = std::min(d, capsule(m, {1.9f, 1.0f, 0.2f}, {2.2f, 0.88f, 0.04f}, 0.07f, 0.03f));
  // The antennae differ, so that both show from the side: the far one raised higher.
  float side = p.z > 0 ? 1.0f : -1.0f;
  Vec3 base{1.75f, 1.55f, 0.16f * side};
  Vec3 elbow = p.z > 0 ? Vec3{1.75f, 2.45f, 0.55f} : Vec3{2.05f, 2.2f, -0.6f};
  Vec3 tip = p.z > 0 ? Vec3{2.35f, 2.95f, 0.95f} : Vec3{2.85f, 2.3f, -0.95f};
  d = std::min(d, capsule(p, base, elbow, 0.05f, 0.045f));
  d = std::min(d, capsule(p, elbow, tip, 0.045f, 0.03f));
  // Six legs.
  d = std::min(d, leg(m, {0.75f, 0.82f, 0.18f}, {1.35f, 1.35f, 0.85f}, {2.0f, 0.0f, 1.3f}));
  d = std::min(d, leg(m, {0.35f, 0.78f, 0.2f}, {0.45f, 1.4f, 1.1f}, {0.5f, 0.0f, 1.85f}));
  d = std::min(d, leg(m, {-0.05f, 0.8f, 0.18f}, {-0.7f, 1.45f, 1.0f}, {-1.6f, 0.0f, 1.7f}));
  float eye = ellipsoid(m, {1.72f, 1.33f, 0.36f}, {0.16f, 0.13f, 0.11f});
  if (part) *part = eye < d ? kEye : kBody;
  return std::min(d, eye);
}

Vec3 ant_normal(Vec3 p) {
  const float e = 0.002f;
  return normalize(Vec3{ant({p.x + e, p.y, p.z}) - ant({p.x - e, p.y, p.z}),
                        ant({p.x, p.y + e, p.z}) - ant({p.x, p.y - e, p.z}),
                        ant({p.x, p.y, p.z + e}) - ant({p.x, p.y, p.z - e})});
}

bool march(Vec3 o, Vec3 d, float& t) {
  // The ant fits in a sphere of radius 3.4 round (0, 1.2, 0); start there.
  Vec3 oc = o - Vec3{0.2f, 1.2f, 0};
  float b = dot(oc, d), c = dot(oc, oc) - 3.4f * 3.4f, disc = b * b - c;
  if (disc < 0) return false;
  t = std::max(0.0f, -b - std::sqrt(disc));
  float end = -b + std::sqrt(disc);
  for (int i = 0; i < 160 && t < end; i++) {
    float h = ant(o + d * t);
    if (h < 0.0015f) return true;
    t += h * 0.9f;
  }
  return false;
}

// The world the chrome reflects: a soft blue studio sky with two bright panels, a white band
// at the horizon, a warm brown ground below.
Rgb environment(Vec3 r) {
  Rgb c;
  if (r.y >= 0) {
    c = gradient({{0.0f, hex(0xffffff)},
                  {0.06f, hex(0xbfe2ff)},
                  {0.35f, hex(0x4a8ee0)},
                  {1.0f, hex(0x0e2a78)}},
                 r.y);
    float panel = smoothstep(0.82f, 0.9f, dot(r, normalize(Vec3{-0.6f, 0.55f, -0.6f})));
    c = mix(c, hex(0xffffff), panel);
  } else {
    c = gradient({{0.0f, hex(0x3a1c08)},
                  {0.08f, hex(0x8a4c1c)},
                  {0.4f, hex(0xd89048)},
                  {1.0f, hex(0x5a3010)}},
                 -r.y);
  }
  return c;
}

float soft_shadow(Vec3 p, Vec3 l) {
  float shade = 1, t = 0.05f;
  for (int i = 0; i < 60 && t < 6; i++) {
    float h = ant(p + l * t);
    shade = std::min(shade, 8 * h / t);
    if (shade < 0.01f) break;
    t += std::clamp(h, 0.03f, 0.3f);
  }
  return clamp01(shade);
}

float occlusion(Vec3 p, Vec3 n) {
  float occ = 0, scale = 1;
  for (int i = 1; i <= 5; i++) {
    float h = 0.06f * i;
    occ += (h - ant(p + n * h)) * scale;
    scale *= 0.6f;
  }
  return clamp01(1 - 2.5f * occ);
}

Rgb shade_ant(Vec3 p, Vec3 d) {
  Part part;
  ant(p, &part);
  Vec3 n = ant_normal(p);
  Vec3 r = reflect(d, n);
  float ao = occlusion(p, n);
  Rgb c = environment(r);
  float u, v;
  Rgb panel;
  if (softbox_plane(p, r, u, v) && softbox_face(u, v, panel)) c = panel;
  if (r.y < 0) {
    // The floor close below darkens what the lower body reflects.
    c = c * (0.5f + 0.5f * smoothstep(-0.9f, -0.1f, r.y));
  }
  if (part == kEye) c = c * 0.25f + hex(0x400808);
  float specular = std::pow(std::max(0.0f, dot(r, kLight)), 80.0f);
  return c * (0.35f + 0.65f * ao) + hex(0xffffff) * specular;
}

Rgb backdrop(Vec3 d) {
  Rgb c = gradient({{-0.3f, hex(0x0a0818)},
                    {0.0f, hex(0x2a2458)},
                    {0.12f, hex(0x3a2a6a)},
                    {0.5f, hex(0x0c1030)}},
                   d.y);
  c = c + hex(0x6a3a8a) * (0.3f * std::exp(-std::abs(d.y) * 5));
  // A soft studio light on the backdrop behind the ant, from blue to violet.
  float spot = std::exp(-(d.x * d.x * 6 + (d.y - 0.12f) * (d.y - 0.12f) * 20));
  return c + mix(hex(0x2050a0), hex(0x8040a0), clamp01(d.x * 2 + 0.5f)) * (0.45f * spot);
}

// The backdrop with the softbox in front of it: the panel, its two cables up out of the
// picture, and its glow on the haze round it.
Rgb backdrop_with_softbox(Vec3 o, Vec3 d) {
  Rgb c = backdrop(d);
  float u, v;
  if (!softbox_plane(o, d, u, v)) return c;
  Rgb panel;
  if (softbox_face(u, v, panel)) return panel;
  if (v > 0.9f && (std::abs(u - 0.72f) < 0.012f || std::abs(u + 0.72f) < 0.012f))
    return hex(0x141624);
  float du = std::max(std::abs(u) - 1, 0.0f) * kSoftbox.half_width;
  float dv = std::max(std::abs(v) - 1, 0.0f) * kSoftbox.half_height;
  return c + hex(0x8aa0e0) * (0.5f * std::exp(-std::hypot(du, dv) / 1.1f));
}

Rgb trace(Vec3 o, Vec3 d) {
  float t;
  if (march(o, d, t)) return shade_ant(o + d * t, d);
  if (d.y < 0) {
    float tf = -o.y / d.y;
    Vec3 p = o + d * tf;
    float dist = std::hypot(p.x, p.z);
    Rgb floor = mix(hex(0x1a1c3c), hex(0x07060f), smoothstep(2, 14, dist));
    // Check tiles, faintly, so that the floor reads as a floor.
    bool odd = (static_cast<int>(std::floor(p.x * 0.5f + 100)) +
                static_cast<int>(std::floor(p.z * 0.5f + 100))) &
               1;
    floor = floor * (odd ? 1.0f : 0.78f);
    float lit = soft_shadow(p, kLight);
    floor = floor * (0.35f + 0.65f * lit);
    // A glossy floor: the ant mirrored, weaker with distance.
    Vec3 r{d.x, -d.y, d.z};
    float tr;
    if (march(p, r, tr)) floor = mix(floor, shade_ant(p + r * tr, r), 0.22f * std::exp(-tr * 0.4f));
    return mix(floor, backdrop(d), smoothstep(12, 30, tf));
  }
  return backdrop_with_softbox(o, d);
}

}  // namespace

Canvas draw_chrome_ant() {
  const Camera cam = camera();
  Canvas canvas;
  canvas.shade(2, [&](float px, float py) {
    float sx = (px - 160) / 290, sy = -(py * kPixelAspect - 120) / 290;
    return trace(kCameraAt, normalize(cam.forward + cam.right * sx + cam.up * sy));
  });
  // The artist's handle, bottom right on the floor.
  const std::string_view handle = "VERTEX '93";
  sign(canvas, handle, kWidth - sign_width(handle) - 4, kHeight - kSignHeight - 4, hex(0xb0c8ff),
       hex(0x04040c));
  return canvas;
}

}  // namespace zibpic
