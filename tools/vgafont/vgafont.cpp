// vgafont - turns the PC's ROM fonts (TrueType outlines of the 8x16 bitmap font and of its 9x16
// form, as Debian's fonts-pc ships them) into the raster's glyph tables, one C++ source file.
//
//   vgafont FONT8.ttf FONT9.ttf OUT.cpp [--show]
//
// Each code page 437 byte is looked up by its Unicode character and rendered in monochrome at
// 16 pixels, which reproduces the fonts' dots exactly: the outlines are unions of whole dots.
// The 8-dot font gives the ROM's 8x16 glyphs. The 9-dot font shows what the VGA draws in its
// 9-dot text mode, where the BIOS replaces some glyphs by alternates of their own: its first
// eight columns give the 9-dot mode's table, and its ninth column must be what the hardware
// adds (a copy of the eighth for C0h-DFh, blank elsewhere). A missing glyph, one that does not
// fit its cell or a ninth column the hardware would not draw is an error, so a changed font
// never gives a silently wrong table. --show prints the 9-dot mode's alternates as dots.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "cp437.h"

namespace {

constexpr int kHeight = 16;
using Glyph = std::array<uint16_t, kHeight>;  // one word a scan line, bit 8 the leftmost dot
using Table = std::array<Glyph, 256>;

struct Library {
  FT_Library handle = nullptr;
  ~Library() {
    if (handle) FT_Done_FreeType(handle);
  }
};

struct Face {
  FT_Face handle = nullptr;
  ~Face() {
    if (handle) FT_Done_Face(handle);
  }
};

bool render(FT_Face face, char32_t u, int width, Glyph& glyph, std::string& error) {
  glyph.fill(0);
  FT_UInt index = FT_Get_Char_Index(face, u);
  if (index == 0) {
    if (u == U' ' || u == 0xA0) return true;  // blanks may be missing: nothing to draw
    error = "no glyph";
    return false;
  }
  if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_NO_HINTING)) {
    error = "cannot render";
    return false;
  }
  const FT_GlyphSlot slot = face->glyph;
  const FT_Bitmap& bitmap = slot->bitmap;
  const int ascent = static_cast<int>(face->size->metrics.ascender >> 6);
  const int top = ascent - slot->bitmap_top;
  const int left = slot->bitmap_left;
  for (unsigned r = 0; r < bitmap.rows; r++) {
    const uint8_t* row = bitmap.buffer + static_cast<long>(r) * bitmap.pitch;
    for (unsigned c = 0; c < bitmap.width; c++) {
      if (!(row[c / 8] & (0x80 >> (c % 8)))) continue;
      const int y = top + static_cast<int>(r);
      const int x = left + static_cast<int>(c);
      if (y < 0 || y >= kHeight || x < 0 || x >= width) {
        error = "a dot outside the " + std::to_string(width) + "x16 cell";
        return false;
      }
      glyph[y] |= static_cast<uint16_t>(0x100 >> x);
    }
  }
  return true;
}

bool load(const char* path, int width, Table& table) {
  Library library;
  Face face;
  if (FT_Init_FreeType(&library.handle) || FT_New_Face(library.handle, path, 0, &face.handle)) {
    std::fprintf(stderr, "vgafont: cannot open %s\n", path);
    return false;
  }
  if (FT_Set_Pixel_Sizes(face.handle, 0, kHeight)) {
    std::fprintf(stderr, "vgafont: %s has no %d-pixel size\n", path, kHeight);
    return false;
  }
  for (int b = 0; b < 256; b++) {
    std::string error;
    const char32_t u = zib::terminal::cp437_to_unicode(static_cast<uint8_t>(b));
    if (!render(face.handle, u, width, table[b], error)) {
      std::fprintf(stderr, "vgafont: %s: byte %02Xh (U+%04X): %s\n", path, b,
                   static_cast<unsigned>(u), error.c_str());
      return false;
    }
  }
  return true;
}

void write_table(std::ofstream& out, const char* name, const Table& table) {
  out << "const std::array<std::array<uint8_t, 16>, 256> " << name << " = {{\n";
  char line[128];
  for (int b = 0; b < 256; b++) {
    std::string text = "    {{";
    for (int y = 0; y < kHeight; y++) {
      std::snprintf(line, sizeof line, "%s0x%02X", y ? ", " : "", (table[b][y] >> 1) & 0xFF);
      text += line;
    }
    std::snprintf(line, sizeof line, "}},  // %02Xh\n", b);
    out << text << line;
  }
  out << "}};\n\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || argc > 5 || (argc == 5 && std::strcmp(argv[4], "--show") != 0)) {
    std::fprintf(stderr, "usage: vgafont FONT8.ttf FONT9.ttf OUT.cpp [--show]\n");
    return 2;
  }
  Table eight{}, nine{};
  if (!load(argv[1], 8, eight) || !load(argv[2], 9, nine)) return 1;
  int alternates = 0;
  for (int b = 0; b < 256; b++) {
    const bool line_drawing = b >= 0xC0 && b <= 0xDF;
    for (int y = 0; y < kHeight; y++) {
      const unsigned ninth = line_drawing ? (nine[b][y] >> 1) & 1u : 0u;
      if ((nine[b][y] & 1u) != ninth) {
        std::fprintf(stderr, "vgafont: %s: byte %02Xh: its ninth column is not the VGA's\n",
                     argv[2], b);
        return 1;
      }
    }
    if (nine[b] == eight[b]) continue;
    ++alternates;
    if (argc == 5) {
      std::printf("%02Xh: 8 dots, 9 dots\n", b);
      for (int y = 0; y < kHeight; y++) {
        for (int x = 0; x < 9; x++) std::putchar(eight[b][y] & (0x100 >> x) ? '#' : '.');
        std::fputs("  ", stdout);
        for (int x = 0; x < 9; x++) std::putchar(nine[b][y] & (0x100 >> x) ? '#' : '.');
        std::putchar('\n');
      }
    }
  }
  if (argc == 5) std::printf("%d alternate glyphs\n", alternates);
  std::ofstream out(argv[3], std::ios::binary);
  out << "// Generated by tools/vgafont from " << argv[1] << " and " << argv[2]
      << "; do not edit.\n"
      << "#include \"vga_font.h\"\n\nnamespace zib {\n\n";
  write_table(out, "kVgaFont", eight);
  write_table(out, "kVgaFont9", nine);
  out << "}  // namespace zib\n";
  out.close();
  if (!out) {
    std::fprintf(stderr, "vgafont: cannot write %s\n", argv[3]);
    return 1;
  }
  return 0;
}
