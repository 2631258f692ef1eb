// art.cpp - noise, gradients and the bitmap font of the picture generators.
#include "art.h"

#include <array>

namespace zibpic {

// Each xor-shift and each multiply by an odd constant can be undone modulo 2^32, so distinct
// inputs give distinct outputs. Zero maps to zero.
uint32_t hash32(uint32_t v) {
  v ^= v >> 16;
  v *= 0x7feb352dU;
  v ^= v >> 15;
  v *= 0x846ca68bU;
  v ^= v >> 16;
  return v;
}

// The same x, y and seed give the same value in any order of calls. Negative coordinates and seeds
// simply wrap as unsigned numbers.
float hash01(int x, int y, int seed) {
  // y and the seed go through a hash of their own before x is mixed in, so that x and y are not
  // interchangeable.
  uint32_t h = hash32(static_cast<uint32_t>(x) * 0x9E3779B1U ^
                      hash32(static_cast<uint32_t>(y) + 0x85EBCA77U * seed));
  // Only the top 24 bits are kept because a float holds them exactly; the largest result is
  // 16777215/16777216, so 1 is never reached.
  return (h >> 8) * (1.0f / 16777216.0f);
}

float value_noise(float x, float y, int seed) {
  // Floor, not a plain cast, keeps the cell right below zero: x = -0.25 gives ix = -1 and tx =
  // 0.75, where a cast would give cell 0 and a negative weight.
  float fx = std::floor(x), fy = std::floor(y);
  int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
  float tx = x - fx, ty = y - fy;
  // The eased weight has zero slope at 0 and 1, so neighbouring cells meet without a crease; 0.25
  // becomes 0.15625.
  tx = tx * tx * (3 - 2 * tx);
  ty = ty * ty * (3 - 2 * ty);
  float a = hash01(ix, iy, seed), b = hash01(ix + 1, iy, seed);
  float c = hash01(ix, iy + 1, seed), d = hash01(ix + 1, iy + 1, seed);
  return mix(mix(a, b, tx), mix(c, d, tx), ty);
}

// Adds octaves of value_noise, each about twice as fine and half as strong as the one before. At
// least one octave is needed, since with none the final division is 0/0.
float fbm(float x, float y, int octaves, int seed) {
  float sum = 0, amplitude = 0.5f, norm = 0;
  for (int i = 0; i < octaves; i++) {
    sum += amplitude * value_noise(x, y, seed + i * 101);
    norm += amplitude;
    // A factor slightly off 2, plus the offsets, keeps the lattice points of successive octaves
    // from lining up.
    x = x * 2.03f + 17.1f;
    y = y * 2.03f - 9.7f;
    amplitude *= 0.5f;
  }
  // Dividing by the summed weights keeps the range independent of the octave count; three octaves
  // have weights 0.5 + 0.25 + 0.125 = 0.875.
  return sum / norm;
}

// The list must hold at least one stop, because the first one is read without a check.
Rgb gradient(std::initializer_list<Stop> stops, float t) {
  const Stop* s = stops.begin();
  if (t <= s->t) return s->colour;
  // s trails n by one stop, and t is already known to lie above s. Two stops with equal t
  // therefore make a hard edge: with stops at 0, 0.5, 0.5 and 1, t = 0.5 yields the first of the
  // pair, while t = 0.51 blends from the second.
  for (const Stop* n = s + 1; n != stops.end(); s = n++)
    if (t <= n->t) return mix(s->colour, n->colour, (t - s->t) / std::max(n->t - s->t, 1e-6f));
  return (stops.end() - 1)->colour;
}

namespace {

struct Glyph {
  char c;
  // Each string needs kGlyphWidth characters, as glyph_pixel indexes it by column without looking
  // at its length.
  std::array<const char*, kGlyphHeight> rows;
};

// 5x7 cells, '#' lit.
constexpr Glyph kFont[] = {
    {'A', {" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {'B', {"#### ", "#   #", "#   #", "#### ", "#   #", "#   #", "#### "}},
    {'C', {" ### ", "#   #", "#    ", "#    ", "#    ", "#   #", " ### "}},
    {'D', {"#### ", "#   #", "#   #", "#   #", "#   #", "#   #", "#### "}},
    {'E', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"}},
    {'F', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#    "}},
    {'G', {" ### ", "#   #", "#    ", "# ###", "#   #", "#   #", " ####"}},
    {'H', {"#   #", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {'I', {" ### ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "}},
    {'J', {"  ###", "   # ", "   # ", "   # ", "   # ", "#  # ", " ##  "}},
    {'K', {"#   #", "#  # ", "# #  ", "##   ", "# #  ", "#  # ", "#   #"}},
    {'L', {"#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"}},
    {'M', {"#   #", "## ##", "# # #", "# # #", "#   #", "#   #", "#   #"}},
    {'N', {"#   #", "#   #", "##  #", "# # #", "#  ##", "#   #", "#   #"}},
    {'O', {" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
    {'P', {"#### ", "#   #", "#   #", "#### ", "#    ", "#    ", "#    "}},
    {'Q', {" ### ", "#   #", "#   #", "#   #", "# # #", "#  # ", " ## #"}},
    {'R', {"#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"}},
    {'S', {" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "}},
    {'T', {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {'U', {"#   #", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
    {'V', {"#   #", "#   #", "#   #", "#   #", "#   #", " # # ", "  #  "}},
    {'W', {"#   #", "#   #", "#   #", "# # #", "# # #", "# # #", " # # "}},
    {'X', {"#   #", "#   #", " # # ", "  #  ", " # # ", "#   #", "#   #"}},
    {'Y', {"#   #", "#   #", " # # ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {'Z', {"#####", "    #", "   # ", "  #  ", " #   ", "#    ", "#####"}},
    {'0', {" ### ", "#   #", "#  ##", "# # #", "##  #", "#   #", " ### "}},
    {'1', {"  #  ", " ##  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "}},
    {'2', {" ### ", "#   #", "    #", "   # ", "  #  ", " #   ", "#####"}},
    {'3', {"#####", "   # ", "  #  ", "   # ", "    #", "#   #", " ### "}},
    {'4', {"   # ", "  ## ", " # # ", "#  # ", "#####", "   # ", "   # "}},
    {'5', {"#####", "#    ", "#### ", "    #", "    #", "#   #", " ### "}},
    {'6', {"  ## ", " #   ", "#    ", "#### ", "#   #", "#   #", " ### "}},
    {'7', {"#####", "    #", "   # ", "  #  ", " #   ", " #   ", " #   "}},
    {'8', {" ### ", "#   #", "#   #", " ### ", "#   #", "#   #", " ### "}},
    {'9', {" ### ", "#   #", "#   #", " ####", "    #", "   # ", " ##  "}},
    {'!', {"  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "     ", "  #  "}},
    {'?', {" ### ", "#   #", "    #", "   # ", "  #  ", "     ", "  #  "}},
    {'.', {"     ", "     ", "     ", "     ", "     ", " ##  ", " ##  "}},
    {',', {"     ", "     ", "     ", "     ", " ##  ", "  #  ", " #   "}},
    {':', {"     ", " ##  ", " ##  ", "     ", " ##  ", " ##  ", "     "}},
    {'-', {"     ", "     ", "     ", "#####", "     ", "     ", "     "}},
    {'\'', {"  #  ", "  #  ", " #   ", "     ", "     ", "     ", "     "}},
    {'/', {"    #", "    #", "   # ", "  #  ", " #   ", "#    ", "#    "}},
    {'(', {"   # ", "  #  ", " #   ", " #   ", " #   ", "  #  ", "   # "}},
    {')', {" #   ", "  #  ", "   # ", "   # ", "   # ", "  #  ", " #   "}},
    {'%', {"##   ", "##  #", "   # ", "  #  ", " #   ", "#  ##", "   ##"}},
    {'+', {"     ", "  #  ", "  #  ", "#####", "  #  ", "  #  ", "     "}},
};

// Lower case shares the capitals' glyphs. A character without an entry, the space included, gives
// null, which glyph_pixel turns into unlit pixels.
const Glyph* find_glyph(char c) {
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  for (const Glyph& g : kFont)
    if (g.c == c) return &g;
  return nullptr;
}

}  // namespace

bool glyph_pixel(char c, int column, int row) {
  // TextShape depends on this range check: it asks for neighbours at column -1, column 5 and row 7
  // and expects them to be unlit.
  if (column < 0 || row < 0 || column >= kGlyphWidth || row >= kGlyphHeight) return false;
  const Glyph* g = find_glyph(c);
  return g && g->rows[row][column] == '#';
}

int text_width(std::string_view text, int scale) {
  // Characters without a glyph still count as a full cell. The gap after the last glyph is taken
  // off: "AB" at scale 2 is 2 * 6 * 2 - 2 = 22 pixels. Empty text needs its own case or it would
  // come out as -scale.
  return text.empty() ? 0 : static_cast<int>(text.size()) * (kGlyphWidth + 1) * scale - scale;
}

// Text may run over the edge of the picture, because blend drops pixels outside it. A line break
// is not special; it takes up one blank cell.
void draw_text(Canvas& canvas, std::string_view text, int x, int y, int scale, Rgb colour) {
  for (size_t i = 0; i < text.size(); i++)
    for (int row = 0; row < kGlyphHeight; row++)
      for (int column = 0; column < kGlyphWidth; column++)
        if (glyph_pixel(text[i], column, row))
          for (int j = 0; j < scale; j++)
            for (int k = 0; k < scale; k++)
              canvas.blend(x + (static_cast<int>(i) * (kGlyphWidth + 1) + column) * scale + k,
                           y + row * scale + j, colour, 1);
}

namespace {

struct SignGlyph {
  char c;
  // Rows are indexed by column unchecked, so each needs kSignWidth characters. Only '#' is tested
  // for, so the dots are just filler.
  const char* rows[kSignHeight];
};

// 3x5 cells, '#' lit.
constexpr SignGlyph kSignFont[] = {
    {'A', {".#.", "#.#", "###", "#.#", "#.#"}}, {'B', {"##.", "#.#", "##.", "#.#", "##."}},
    {'C', {".##", "#..", "#..", "#..", ".##"}}, {'D', {"##.", "#.#", "#.#", "#.#", "##."}},
    {'E', {"###", "#..", "##.", "#..", "###"}}, {'F', {"###", "#..", "##.", "#..", "#.."}},
    {'G', {".##", "#..", "#.#", "#.#", ".##"}}, {'H', {"#.#", "#.#", "###", "#.#", "#.#"}},
    {'I', {"###", ".#.", ".#.", ".#.", "###"}}, {'J', {"..#", "..#", "..#", "#.#", ".#."}},
    {'K', {"#.#", "#.#", "##.", "#.#", "#.#"}}, {'L', {"#..", "#..", "#..", "#..", "###"}},
    {'M', {"#.#", "###", "###", "#.#", "#.#"}}, {'N', {"##.", "#.#", "#.#", "#.#", "#.#"}},
    {'O', {".#.", "#.#", "#.#", "#.#", ".#."}}, {'P', {"##.", "#.#", "##.", "#..", "#.."}},
    {'Q', {".#.", "#.#", "#.#", "##.", ".##"}}, {'R', {"##.", "#.#", "##.", "#.#", "#.#"}},
    {'S', {".##", "#..", ".#.", "..#", "##."}}, {'T', {"###", ".#.", ".#.", ".#.", ".#."}},
    {'U', {"#.#", "#.#", "#.#", "#.#", "###"}}, {'V', {"#.#", "#.#", "#.#", "#.#", ".#."}},
    {'W', {"#.#", "#.#", "###", "###", "#.#"}}, {'X', {"#.#", "#.#", ".#.", "#.#", "#.#"}},
    {'Y', {"#.#", "#.#", ".#.", ".#.", ".#."}}, {'Z', {"###", "..#", ".#.", "#..", "###"}},
    {'0', {"###", "#.#", "#.#", "#.#", "###"}}, {'1', {".#.", "##.", ".#.", ".#.", "###"}},
    {'2', {"##.", "..#", ".#.", "#..", "###"}}, {'3', {"##.", "..#", ".#.", "..#", "##."}},
    {'4', {"#.#", "#.#", "###", "..#", "..#"}}, {'5', {"###", "#..", "##.", "..#", "##."}},
    {'6', {".##", "#..", "###", "#.#", "###"}}, {'7', {"###", "..#", ".#.", ".#.", ".#."}},
    {'8', {"###", "#.#", "###", "#.#", "###"}}, {'9', {"###", "#.#", "###", "..#", "##."}},
    {'\'', {".#.", ".#.", "...", "...", "..."}}, {'.', {"...", "...", "...", "...", ".#."}},
    {'-', {"...", "...", "###", "...", "..."}}, {'/', {"..#", "..#", ".#.", "#..", "#.."}},
};

}  // namespace

// Folds case and treats unknown characters as blank, like glyph_pixel, but looks them up in the
// smaller font.
bool sign_pixel(char c, int column, int row) {
  if (column < 0 || row < 0 || column >= kSignWidth || row >= kSignHeight) return false;
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  for (const SignGlyph& g : kSignFont)
    if (g.c == c) return g.rows[row][column] == '#';
  return false;
}

// "AB" gives 2 * 4 - 1 = 7. The shade that sign adds reaches one pixel further right and is not
// counted.
int sign_width(std::string_view handle) {
  return handle.empty() ? 0 : static_cast<int>(handle.size()) * (kSignWidth + 1) - 1;
}

void sign(Canvas& canvas, std::string_view handle, int x, int y, Rgb ink, Rgb shade) {
  // Runs f on the position of every lit pixel of the handle, so both passes below walk exactly the
  // same shape.
  auto each = [&](auto f) {
    for (size_t i = 0; i < handle.size(); i++)
      for (int row = 0; row < kSignHeight; row++)
        for (int column = 0; column < kSignWidth; column++)
          if (sign_pixel(handle[i], column, row))
            f(x + static_cast<int>(i) * (kSignWidth + 1) + column, y + row);
  };
  // The whole shade pass comes before the ink, so ink wins where they overlap: in 'A' the shade of
  // the top pixel falls on the lit pixel at column 2, row 1.
  each([&](int px, int py) { canvas.blend(px + 1, py + 1, shade, 1); });
  each([&](int px, int py) { canvas.blend(px, py, ink, 1); });
}

float shape_width(std::string_view text, float cell) {
  // Same cell count as text_width, but with a fractional cell size: "AB" with cell 4 is (2 * 6 -
  // 1) * 4 = 44.
  return text.empty() ? 0 : (text.size() * (kGlyphWidth + 1) - 1) * cell;
}

TextShape::TextShape(std::string_view text, float x, float y, float cell, float round)
    : cell_(cell), round_(round), width_(shape_width(text, cell)) {
  // One box per lit cell, plus a box over each pair of lit neighbours (across, down) so that
  // joined cells have straight edges after the corners are rounded.
  for (size_t i = 0; i < text.size(); i++) {
    float gx = x + i * (kGlyphWidth + 1) * cell;
    // Looks only inside the current glyph, so no box or diagonal ever joins two letters.
    auto lit = [&](int c, int r) { return glyph_pixel(text[i], c, r); };
    for (int r = 0; r < kGlyphHeight; r++)
      for (int c = 0; c < kGlyphWidth; c++) {
        // Each lit cell looks right and down only, apart from the down-left diagonal, so that
        // every pair of neighbours is recorded once.
        if (!lit(c, r)) continue;
        float x0 = gx + c * cell, y0 = y + r * cell;
        boxes_.push_back({x0, y0, x0 + cell, y0 + cell});
        if (lit(c + 1, r)) boxes_.push_back({x0, y0, x0 + 2 * cell, y0 + cell});
        if (lit(c, r + 1)) boxes_.push_back({x0, y0, x0 + cell, y0 + 2 * cell});
        float cx = x0 + cell / 2, cy = y0 + cell / 2;
        // A diagonal is needed only when neither cell beside the shared corner is lit; otherwise
        // the boxes already connect the two. In '/', column 4 of row 1 and column 3 of row 2 are
        // joined this way by the mirrored test below.
        if (lit(c + 1, r + 1) && !lit(c + 1, r) && !lit(c, r + 1))
          diagonals_.push_back({cx, cy, cx + cell, cy + cell});
        if (lit(c - 1, r + 1) && !lit(c - 1, r) && !lit(c, r + 1))
          diagonals_.push_back({cx, cy, cx - cell, cy + cell});
      }
  }
  // The bounds span the full text rectangle, blank cells included; distance uses them for its
  // early exit.
  bx0_ = x;
  by0_ = y;
  bx1_ = x + width_;
  by1_ = y + cell * kGlyphHeight;
}

float TextShape::distance(float px, float py) const {
  // Distance to the union of boxes shrunk by `round`, less `round`: rounds convex corners only.
  float outside_x = std::max({bx0_ - px, px - bx1_, 0.0f});
  float outside_y = std::max({by0_ - py, py - by1_, 0.0f});
  float far = std::hypot(outside_x, outside_y);
  // Far away, the distance to the text rectangle stands in for a walk over all pieces. It ignores
  // the letter shapes, so the value can jump where a point crosses the limit of four cells.
  if (far > 4 * cell_) return far;
  // Text with no lit cells keeps this huge value near its rectangle and so counts as outside
  // everywhere.
  float best = 1e9f;
  for (const Box& b : boxes_) {
    float cx = (b.x0 + b.x1) / 2, cy = (b.y0 + b.y1) / 2;
    // round must not exceed half a cell, or these half sizes turn negative.
    float hx = (b.x1 - b.x0) / 2 - round_, hy = (b.y1 - b.y0) / 2 - round_;
    float dx = std::abs(px - cx) - hx, dy = std::abs(py - cy) - hy;
    // The first term measures outside the shrunken box, the second is the negative depth inside.
    // With cell 4 and round 1, a single cell's half size is 1: its centre ends at -1 - 1 = -2, the
    // middle of an edge at 0, and the square corner at 1.41 - 1 = 0.41, just outside.
    float d = std::hypot(std::max(dx, 0.0f), std::max(dy, 0.0f)) + std::min(std::max(dx, dy), 0.0f);
    best = std::min(best, d);
  }
  // Subtracted before the diagonals are considered, because they carry their own radius.
  best -= round_;
  for (const Segment& s : diagonals_) {
    float ex = s.bx - s.ax, ey = s.by - s.ay;
    // Projects the point on the segment and clamps to its ends, giving a band with round caps. The
    // divisor is twice the squared cell size, so cell must not be zero.
    float t = clamp01(((px - s.ax) * ex + (py - s.ay) * ey) / (ex * ex + ey * ey));
    best = std::min(best, std::hypot(px - s.ax - t * ex, py - s.ay - t * ey) - 0.62f * cell_);
  }
  return best;
}

Vec3 bevel_normal(const TextShape& shape, float x, float y, float d, float bevel) {
  // Boxes are one cell thick, so their depth peaks at half a cell; a wider bevel leaves no flat
  // face on them.
  if (-d >= bevel) return {0, 0, 1};
  const float e = 0.35f;
  // Central differences give the direction in which distance grows, which points out of the
  // letter. The step is in display units and does not scale with the cell.
  float gx = (shape.distance(x + e, y) - shape.distance(x - e, y)) / (2 * e);
  float gy = (shape.distance(x, y + e) - shape.distance(x, y - e)) / (2 * e);
  // The fixed z sets the slope: a gradient of (1, 0) gives about (0.74, 0, 0.67). Along the middle
  // of a stroke the differences cancel and the normal faces straight out.
  return normalize(Vec3{gx, gy, 0.9f});
}

}  // namespace zibpic
