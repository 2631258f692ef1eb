// palette_match.cpp - true colours to the xterm-256 palette, by how different they look.
#include "palette_match.h"

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <bit>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace zib::terminal {
namespace {

// The maths functions, taken from the shared libm at the first match rather than linked: only
// pictures are matched, and libm is in the process by then (libchafa's GLib brings it), while
// the reader, which draws no picture, would otherwise map all of it (about 320 KB).
struct Maths {
  double (*atan2)(double, double);
  double (*cos)(double);
  double (*sin)(double);
  double (*exp)(double);
  double (*pow)(double, double);
  double (*sqrt)(double);
};

template <typename F>
void look_up(void* handle, const char* name, F& f) {
  f = handle ? reinterpret_cast<F>(dlsym(handle, name)) : nullptr;
  if (!f) {
    std::fprintf(stderr, "Cannot load %s from libm.so.6: %s\n", name, dlerror());
    std::abort();
  }
}

const Maths& maths() {
  static const Maths m = [] {
    void* handle = dlopen("libm.so.6", RTLD_NOW | RTLD_LOCAL);
    Maths loaded{};
    look_up(handle, "atan2", loaded.atan2);
    look_up(handle, "cos", loaded.cos);
    look_up(handle, "sin", loaded.sin);
    look_up(handle, "exp", loaded.exp);
    look_up(handle, "pow", loaded.pow);
    look_up(handle, "sqrt", loaded.sqrt);
    return loaded;
  }();
  return m;
}

constexpr std::array<int, 6> kCube = {0, 95, 135, 175, 215, 255};

// An sRGB channel (0-255) in linear light, looked up: every colour matched needs three.
double linear(uint32_t c) {
  static const std::array<double, 256> table = [] {
    std::array<double, 256> t{};
    for (int i = 0; i < 256; ++i) {
      const double v = i / 255.0;
      t[i] = v <= 0.04045 ? v / 12.92 : maths().pow((v + 0.055) / 1.055, 2.4);
    }
    return t;
  }();
  return table[c & 255];
}

// The cube root of t (0 < t < 2, as in Lab), inline: matching the cells takes hundreds for each
// cell, and libm's through a pointer costs several times as much. The exponent divided by three
// gives the inverse cube root within 4 %, four of Newton's steps (no division in them) that of
// the double, within a few units of its last place.
double cube_root(double t) {
  double y = std::bit_cast<double>(0x553EF0FF289DD796ull - std::bit_cast<uint64_t>(t) / 3);
  for (int i = 0; i < 4; ++i) y = y * (4 - t * y * y * y) * (1.0 / 3.0);
  return t * y * y;
}

double lab_f(double t) { return t > 216.0 / 24389.0 ? cube_root(t) : (24389.0 / 27.0 * t + 16.0) / 116.0; }

// CIE L*a*b* of linear-light RGB (sRGB primaries, D65).
Lab lab_of_linear(double r, double g, double b) {
  const double x = (0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / 0.95047;
  const double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
  const double z = (0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / 1.08883;
  const double fx = lab_f(x), fy = lab_f(y), fz = lab_f(z);
  return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

const std::array<Lab, 240>& palette_lab() {
  static const std::array<Lab, 240> table = [] {
    std::array<Lab, 240> t{};
    for (int i = 0; i < 240; ++i) t[i] = to_lab(xterm_color_rgb(16 + i));
    return t;
  }();
  return table;
}

}  // namespace

uint32_t xterm_color_rgb(int i) {
  if (i >= 232) {
    const uint32_t v = static_cast<uint32_t>(8 + 10 * (i - 232));
    return v << 16 | v << 8 | v;
  }
  const int n = i - 16;
  return static_cast<uint32_t>(kCube[n / 36] << 16 | kCube[n / 6 % 6] << 8 | kCube[n % 6]);
}

Lab to_lab(uint32_t rgb) { return lab_of_linear(linear(rgb >> 16 & 255), linear(rgb >> 8 & 255), linear(rgb & 255)); }

// Sharma, Wu and Dalal, "The CIEDE2000 Color-Difference Formula" (2005), with kL = kC = kH = 1.
double ciede2000(const Lab& x, const Lab& y) {
  constexpr double kPi = 3.14159265358979323846;
  constexpr double k25To7 = 6103515625.0;  // 25 to the 7th
  const auto& m = maths();
  const auto pow7 = [](double v) {
    const double v2 = v * v;
    return v2 * v2 * v2 * v;
  };
  const double c1 = m.sqrt(x.a * x.a + x.b * x.b), c2 = m.sqrt(y.a * y.a + y.b * y.b);
  const double c_mean7 = pow7((c1 + c2) / 2.0);
  const double g = 0.5 * (1.0 - m.sqrt(c_mean7 / (c_mean7 + k25To7)));
  const double a1 = (1.0 + g) * x.a, a2 = (1.0 + g) * y.a;
  const double cp1 = m.sqrt(a1 * a1 + x.b * x.b), cp2 = m.sqrt(a2 * a2 + y.b * y.b);
  const auto hue = [&](double b, double a) {
    if (a == 0 && b == 0) return 0.0;
    const double h = m.atan2(b, a) * 180.0 / kPi;
    return h < 0 ? h + 360.0 : h;
  };
  const double h1 = hue(x.b, a1), h2 = hue(y.b, a2);
  const double dl = y.l - x.l, dc = cp2 - cp1;
  double dh = 0;
  if (cp1 * cp2 != 0) {
    dh = h2 - h1;
    if (dh > 180) dh -= 360;
    if (dh < -180) dh += 360;
  }
  const double d_hue = 2.0 * m.sqrt(cp1 * cp2) * m.sin(dh * kPi / 360.0);
  const double l_mean = (x.l + y.l) / 2.0, cp_mean = (cp1 + cp2) / 2.0;
  double h_mean = h1 + h2;
  if (cp1 * cp2 != 0) {
    if (std::fabs(h1 - h2) > 180) h_mean += h1 + h2 < 360 ? 360 : -360;
    h_mean /= 2.0;
  }
  const double t = 1 - 0.17 * m.cos((h_mean - 30) * kPi / 180) + 0.24 * m.cos(2 * h_mean * kPi / 180) +
                   0.32 * m.cos((3 * h_mean + 6) * kPi / 180) - 0.20 * m.cos((4 * h_mean - 63) * kPi / 180);
  const double h_off = (h_mean - 275) / 25;
  const double d_theta = 30 * m.exp(-h_off * h_off);
  const double cp_mean7 = pow7(cp_mean);
  const double rc = 2 * m.sqrt(cp_mean7 / (cp_mean7 + k25To7));
  const double l_off2 = (l_mean - 50) * (l_mean - 50);
  const double sl = 1 + 0.015 * l_off2 / m.sqrt(20 + l_off2);
  const double sc = 1 + 0.045 * cp_mean, sh = 1 + 0.015 * cp_mean * t;
  const double rt = -m.sin(2 * d_theta * kPi / 180) * rc;
  const double el = dl / sl, ec = dc / sc, eh = d_hue / sh;
  return m.sqrt(el * el + ec * ec + eh * eh + rt * ec * eh);
}

int nearest_xterm_color(uint32_t rgb) {
  const Lab target = to_lab(rgb);
  const auto& lab = palette_lab();
  int best = 0;
  double best_distance = 1e30;
  for (int i = 0; i < 240; ++i) {
    const double d = ciede2000(target, lab[i]);
    if (d < best_distance) best_distance = d, best = i;
  }
  return 16 + best;
}

void to_xterm_palette(std::string_view text, std::string& out, std::unordered_map<uint32_t, uint8_t>& cache) {
  size_t i = 0;
  while (i < text.size()) {
    // "38;2;" or "48;2;" inside an SGR: the three numbers after it become one palette index.
    const size_t at = text.find(";2;", i);
    if (at == std::string_view::npos || at < 2) {
      out.append(text.substr(i));
      return;
    }
    const char select = text[at - 2];
    if (!((select == '3' || select == '4') && text[at - 1] == '8')) {
      out.append(text.substr(i, at + 3 - i));
      i = at + 3;
      continue;
    }
    size_t p = at + 3;
    uint32_t rgb = 0;
    bool ok = true;
    for (int k = 0; k < 3 && ok; ++k) {
      uint32_t v = 0;
      const size_t start = p;
      while (p < text.size() && text[p] >= '0' && text[p] <= '9') v = v * 10 + static_cast<uint32_t>(text[p++] - '0');
      ok = p > start && v < 256 && (k == 2 || (p < text.size() && text[p++] == ';'));
      rgb = rgb << 8 | v;
    }
    if (!ok) {
      out.append(text.substr(i, at + 3 - i));
      i = at + 3;
      continue;
    }
    auto [it, fresh] = cache.try_emplace(rgb, 0);
    if (fresh) it->second = static_cast<uint8_t>(nearest_xterm_color(rgb));
    out.append(text.substr(i, at - i));
    out += ";5;";
    out += std::to_string(it->second);
    i = p;
  }
}

namespace {

// A cell of chafa's true-colour output: the colours it shows and its symbol.
struct Cell {
  uint32_t fg = 0, bg = 0;
  std::string symbol;
};

// How much of a cell a symbol covers with its foreground: the block elements exactly
// (U+2580-U+259F), a space not at all, anything else half.
double coverage(std::string_view symbol) {
  static constexpr unsigned char kEighths[32] = {4, 1, 2, 3, 4, 5, 6, 7, 8, 7, 6, 5, 4, 3, 2, 1,
                                                 4, 2, 4, 6, 1, 1, 2, 2, 2, 6, 4, 6, 6, 2, 4, 6};
  if (symbol == " ") return 0;
  if (symbol.size() == 3 && static_cast<unsigned char>(symbol[0]) == 0xE2 && static_cast<unsigned char>(symbol[1]) == 0x96 &&
      static_cast<unsigned char>(symbol[2]) >= 0x80 && static_cast<unsigned char>(symbol[2]) <= 0x9F)
    return kEighths[static_cast<unsigned char>(symbol[2]) - 0x80] / 8.0;
  return 0.5;
}

// One line of cells; false when it holds anything but true colours, inverse video and symbols.
bool parse_line(std::string_view line, std::vector<Cell>& cells) {
  uint32_t fg = 0, bg = 0;
  bool inverse = false;
  size_t i = 0;
  while (i < line.size()) {
    if (line[i] == '\x1b') {
      if (i + 1 >= line.size() || line[i + 1] != '[') return false;
      size_t j = i + 2;
      std::vector<int> p;
      int v = 0;
      while (j < line.size() && ((line[j] >= '0' && line[j] <= '9') || line[j] == ';')) {
        if (line[j] == ';') p.push_back(v), v = 0;
        else v = v * 10 + (line[j] - '0');
        ++j;
      }
      p.push_back(v);
      if (j >= line.size() || line[j] != 'm') return false;
      for (size_t k = 0; k < p.size(); ++k) {
        if ((p[k] == 38 || p[k] == 48) && k + 4 < p.size() && p[k + 1] == 2) {
          (p[k] == 38 ? fg : bg) = static_cast<uint32_t>((p[k + 2] & 255) << 16 | (p[k + 3] & 255) << 8 | (p[k + 4] & 255));
          k += 4;
        } else if (p[k] == 7 || p[k] == 27) {
          inverse = p[k] == 7;
        } else if (p[k] == 0) {
          inverse = false;
        } else {
          return false;
        }
      }
      i = j + 1;
      continue;
    }
    const unsigned char b = static_cast<unsigned char>(line[i]);
    const size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    if (i + n > line.size()) return false;
    cells.push_back({inverse ? bg : fg, inverse ? fg : bg, std::string(line.substr(i, n))});
    i += n;
  }
  return true;
}

using Error = std::array<double, 3>;
Lab lab_of_linear(const Error& c) { return lab_of_linear(c[0], c[1], c[2]); }
std::array<double, 3> to_linear(uint32_t rgb) { return {linear(rgb >> 16 & 255), linear(rgb >> 8 & 255), linear(rgb & 255)}; }

}  // namespace

bool to_xterm_palette_cells(std::string_view text, std::string& out) {
  std::vector<std::vector<Cell>> rows;
  for (size_t start = 0; start <= text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    rows.emplace_back();
    if (!parse_line(text.substr(start, end - start), rows.back())) return false;
    start = end + 1;
  }
  // The palette entries in linear light.
  static const auto palette = [] {
    std::array<Error, 240> t{};
    for (int i = 0; i < 240; ++i) t[i] = to_linear(xterm_color_rgb(16 + i));
    return t;
  }();
  const auto& lab = palette_lab();
  // The palette entries nearest to a colour by CIEDE2000, best first, with their differences.
  constexpr int kNearest = 6, kColourful = 3, kCandidates = kNearest + kColourful;
  struct Near {
    std::array<uint8_t, kCandidates> index;
    std::array<double, kCandidates> distance;
  };
  std::unordered_map<uint32_t, Near> near_cache;
  const auto near = [&](uint32_t exact) -> const Near& {
    // Colours a quarter of a step of the DAC's 6 bits apart share their candidates.
    const uint32_t rgb = (exact & 0xFCFCFC) | 0x020202;
    // Not a structured binding: clang 14 cannot capture one in the lambda below.
    const auto emplaced = near_cache.try_emplace(rgb);
    const auto it = emplaced.first;
    if (emplaced.second) {
      // The nearest of all, and the nearest of the colourful ones (where the dark colours
      // nearest are all greys, one of those mixed with a grey keeps the hue): found roughly in
      // Lab (Euclidean), then ranked by CIEDE2000, which costs fifty times as much.
      const Lab target = to_lab(rgb);
      const auto rank = [&](bool colourful, int most, int keep, int at) {
        // The nearest few in Lab, kept in order as the palette goes by.
        std::array<std::pair<double, int>, 10> d;
        const int rough_most = std::min<int>(most, d.size());
        int rough = 0;
        for (int i = 0; i < 240; ++i) {
          if (colourful && lab[i].a * lab[i].a + lab[i].b * lab[i].b < 15 * 15) continue;
          const double dl = lab[i].l - target.l, da = lab[i].a - target.a, db = lab[i].b - target.b;
          const std::pair<double, int> entry{dl * dl + da * da + db * db, i};
          if (rough == rough_most && !(entry < d[rough_most - 1])) continue;
          int k = rough < rough_most ? rough++ : rough_most - 1;
          for (; k > 0 && entry < d[k - 1]; --k) d[k] = d[k - 1];
          d[k] = entry;
        }
        for (int k = 0; k < rough; ++k) d[k].first = ciede2000(target, lab[d[k].second]);
        keep = std::min(keep, rough);
        std::partial_sort(d.begin(), d.begin() + keep, d.begin() + rough);
        for (int k = 0; k < keep; ++k) {
          it->second.index[at + k] = static_cast<uint8_t>(d[k].second);
          it->second.distance[at + k] = d[k].first;
        }
      };
      rank(false, 10, kNearest, 0);
      rank(true, 5, kColourful, kNearest);
    }
    return it->second;
  };
  struct Choice {
    uint8_t fg, bg;
    bool shade;  // a one-colour cell drawn as a medium shade of two
  };
  std::unordered_map<uint64_t, Choice> choice_cache;
  // Each cell's pair of palette colours: what the cell shows as a whole (its colours mixed by
  // its symbol's coverage, in linear light) as close as may be, each colour near its own, and
  // the chroma neither halved nor doubled where any pair avoids that: the palette's dark
  // colours are grey or strong, a mix of two is often the muted colour between.
  const auto choose = [&](uint32_t fg, uint32_t bg, double c) {
    const bool uniform = c == 0 || c == 1;
    if (uniform) fg = bg = c == 0 ? bg : fg;
    const uint64_t key = static_cast<uint64_t>(fg) << 32 | static_cast<uint64_t>(bg) << 4 | static_cast<uint64_t>(c * 8);
    if (auto it = choice_cache.find(key); it != choice_cache.end()) return it->second;
    const Error fl = to_linear(fg), bl = to_linear(bg);
    Error want_linear{};
    for (int k = 0; k < 3; ++k) want_linear[k] = c * fl[k] + (1 - c) * bl[k];
    const Lab want = lab_of_linear(want_linear);
    const double want_chroma = maths().sqrt(want.a * want.a + want.b * want.b);
    const double mix_c = uniform ? 0.5 : c;
    const Near& nf = near(fg);
    const Near& nb = near(bg);
    double best = 1e30;
    Choice chosen{nf.index[0], nb.index[0], false};
    for (int i = 0; i < kCandidates; ++i)
      for (int j = 0; j < kCandidates; ++j) {
        const bool single = uniform && nf.index[i] == nb.index[j];
        if (uniform && !single && j < i) continue;  // the same pair the other way round
        // The candidates' own differences are a floor under the score: no better pair here.
        const double floor = 0.25 * (nf.distance[i] + nb.distance[j]);
        if (floor >= best) continue;
        const auto& a = palette[nf.index[i]];
        const auto& b = palette[nb.index[j]];
        Error mix{};
        for (int k = 0; k < 3; ++k) mix[k] = mix_c * a[k] + (1 - mix_c) * b[k];
        const Lab shown = lab_of_linear(mix);
        double score = maths().sqrt((shown.l - want.l) * (shown.l - want.l) + (shown.a - want.a) * (shown.a - want.a) +
                                    (shown.b - want.b) * (shown.b - want.b)) +
                       floor;
        const double chroma = maths().sqrt(shown.a * shown.a + shown.b * shown.b);
        if (std::max(want_chroma, chroma) >= 10 && (chroma < want_chroma / 2 || chroma > want_chroma * 2)) score += 100;
        if (score < best) {
          best = score;
          chosen = {nf.index[i], nb.index[j], uniform && !single};
        }
      }
    choice_cache.emplace(key, chosen);
    return chosen;
  };
  for (size_t r = 0; r < rows.size(); ++r) {
    int shown_fg = -1, shown_bg = -1;
    for (const Cell& cell : rows[r]) {
      const double c = coverage(cell.symbol);
      const Choice pick = choose(cell.fg, cell.bg, c);
      const int f = 16 + pick.fg, b = 16 + pick.bg;
      // A one-colour cell: a space in its colour, or the medium shade (U+2592) of the two.
      const std::string symbol = c == 0 || c == 1 ? (pick.shade ? "\xe2\x96\x92" : " ") : cell.symbol;
      const int bg_index = (c == 0 || c == 1) && !pick.shade ? f : b;
      if (f != shown_fg || bg_index != shown_bg) {
        out += "\x1b[38;5;" + std::to_string(f) + ";48;5;" + std::to_string(bg_index) + "m";
        shown_fg = f;
        shown_bg = bg_index;
      }
      out += symbol;
    }
    out += "\x1b[0m";
    if (r + 1 < rows.size()) out += '\n';
  }
  return true;
}

}  // namespace zib::terminal
