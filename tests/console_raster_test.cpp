// The VGA raster: the font's dots, the ninth dot column, the text palette, blink phases, the
// hardware cursor, the mouse's inverting cell, mode 13h through the DAC, the PNG file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "conio.h"
#include "dos.h"
#include "headless/headless.h"
#include "machine.h"
#include "vga_raster.h"

namespace {

using zib::RasterExtras;
using zib::RgbImage;
using zib::Video;

constexpr uint32_t kGrey = 0xAAAAAA;
constexpr uint32_t kBlack = 0x000000;

uint32_t pixel(const RgbImage& image, int x, int y) {
  const uint8_t* p = &image.pixels[(static_cast<size_t>(y) * image.width + x) * 3];
  return static_cast<uint32_t>(p[0]) << 16 | p[1] << 8 | p[2];
}

// A cell's scan line (0-15) as dots: '#' foreground, '.' background, '?' any other colour.
std::string dots(const RgbImage& image, int column, int row, int line, uint32_t fg = kGrey,
                 uint32_t bg = kBlack) {
  std::string s;
  for (int x = 0; x < zib::kCellDotsX; x++) {
    const uint32_t c =
        pixel(image, (column - 1) * zib::kCellDotsX + x, (row - 1) * zib::kCellDotsY + line);
    s += c == fg ? '#' : c == bg ? '.' : '?';
  }
  return s;
}

// All 16 lines of a cell.
std::string cell_dots(const RgbImage& image, int column, int row, uint32_t fg = kGrey,
                      uint32_t bg = kBlack) {
  std::string s;
  for (int line = 0; line < zib::kCellDotsY; line++)
    s += dots(image, column, row, line, fg, bg) + "\n";
  return s;
}

const std::string kBlankCell = [] {
  std::string s;
  for (int line = 0; line < 16; line++) s += ".........\n";
  return s;
}();

Video text_video() {
  Video v;
  v.text.fill(0x0720);
  v.cursor_visible = false;
  return v;
}

void put(Video& v, int column, int row, uint16_t cell) {
  v.text[(row - 1) * zib::kColumns + (column - 1)] = cell;
}

RgbImage draw(const Video& v, const RasterExtras& extras = {}) {
  RgbImage image;
  zib::rasterize(v, extras, image);
  return image;
}

TEST(Raster, GlyphsHaveThePcShape) {
  struct Case {
    uint8_t character;
    int line;
    const char* dots;
  } const cases[] = {
      {0x41, 2, "...#....."},  // A: the apex
      {0x41, 7, "#######.."},  // A: the bar
      {0x01, 4, "#.#..#.#."},  // smiley: the eyes
      {0xB0, 0, "...#...#."},  // the three shades
      {0xB1, 0, ".#.#.#.#."},
      {0xB2, 0, "##.###.#."},  // eighth dot set, ninth blank: not a line
                               // character
      {0xC0, 7, "...######"},  // line characters: the ninth dot repeats the eighth
      {0xC4, 7, "#########"},
      {0xC9, 5, "..#######"},
      {0xDB, 0, "#########"},  // full block
      {0xDC, 6, "........."},  // lower half block: rows 7-15
      {0xDC, 7, "#########"},
      {0xDF, 6, "#########"},  // upper half block: rows 0-6
      {0xDF, 7, "........."},
      {0x00, 8, "........."},  // 00h and FFh are blank
      {0xFF, 8, "........."},
  };
  Video v = text_video();
  int column = 1;
  for (const Case& c : cases) put(v, column++, 1, static_cast<uint16_t>(0x0700 | c.character));
  const RgbImage image = draw(v);
  ASSERT_EQ(image.width, 720);
  ASSERT_EQ(image.height, 400);
  ASSERT_EQ(image.pixels.size(), 720u * 400 * 3);
  column = 1;
  for (const Case& c : cases)
    EXPECT_EQ(dots(image, column++, 1, c.line), c.dots)
        << std::hex << "character " << int(c.character) << " line " << c.line;
}


// The 9-dot text mode draws these characters with the BIOS's alternate 9x16 shapes, not the
// 8x16 ones (an M whose middle strokes meet at the centre, a T with serifs, a slashed-dot 0...).
// Expected: the glyph's 8 dots a scan line, as in the VGA's 9x16 font; the ninth stays blank.
TEST(Raster, NineDotModeDrawsTheAlternateGlyphs) {
  struct Case {
    char character;
    const char* lines;  // 16 scan lines, hexadecimal, bit 7 the leftmost dot
  } const cases[] = {
      {'0', "00 00 3C 66 C3 C3 DB DB C3 C3 66 3C 00 00 00 00"},
      {'M', "00 00 C3 E7 FF FF DB C3 C3 C3 C3 C3 00 00 00 00"},
      {'T', "00 00 FF DB 99 18 18 18 18 18 18 3C 00 00 00 00"},
      {'V', "00 00 C3 C3 C3 C3 C3 C3 C3 66 3C 18 00 00 00 00"},
      {'W', "00 00 C3 C3 C3 C3 C3 DB DB FF 66 66 00 00 00 00"},
      {'X', "00 00 C3 C3 66 3C 18 18 3C 66 C3 C3 00 00 00 00"},
      {'Y', "00 00 C3 C3 C3 66 3C 18 18 18 18 3C 00 00 00 00"},
      {'Z', "00 00 FF C3 86 0C 18 30 60 C1 C3 FF 00 00 00 00"},
      {'m', "00 00 00 00 00 E6 FF DB DB DB DB DB 00 00 00 00"},
      {'v', "00 00 00 00 00 C3 C3 C3 C3 66 3C 18 00 00 00 00"},
      {'w', "00 00 00 00 00 C3 C3 C3 DB DB FF 66 00 00 00 00"},
      {'x', "00 00 00 00 00 C3 66 3C 18 3C 66 C3 00 00 00 00"},
  };
  Video v = text_video();
  int column = 1;
  for (const Case& c : cases) put(v, column++, 2, static_cast<uint16_t>(0x0700 | c.character));
  const RgbImage image = draw(v);
  column = 1;
  for (const Case& c : cases) {
    std::string expected;
    for (int line = 0; line < 16; line++) {
      const unsigned byte = std::stoul(std::string(c.lines + line * 3, 2), nullptr, 16);
      for (int x = 0; x < 8; x++) expected += byte & (0x80u >> x) ? '#' : '.';
      expected += ".\n";
    }
    EXPECT_EQ(cell_dots(image, column++, 2), expected) << "character " << c.character;
  }
}
// Every character, every line: the ninth column copies the eighth for C0h-DFh and is blank for
// the rest, and the cell is never wider than its 9 dots.
TEST(Raster, NinthColumnRepeatsTheEighthOnlyForC0ToDF) {
  Video v = text_video();
  for (int c = 0; c < 256; c++) put(v, c % 80 + 1, c / 80 + 1, static_cast<uint16_t>(0x0700 | c));
  const RgbImage image = draw(v);
  for (int c = 0; c < 256; c++) {
    bool any_eighth = false;
    for (int line = 0; line < 16; line++) {
      const std::string d = dots(image, c % 80 + 1, c / 80 + 1, line);
      const bool line_character = c >= 0xC0 && c <= 0xDF;
      any_eighth |= d[7] == '#';
      ASSERT_EQ(d[8], line_character ? d[7] : '.')
          << std::hex << "character " << c << " line " << line;
    }
    if (c == 0xC4 || c == 0xCD || c == 0xDB) {
      EXPECT_TRUE(any_eighth) << std::hex << c;
    }
  }
}

TEST(Raster, SixteenColoursOnEightBackgrounds) {
  const uint32_t palette[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
  Video v = text_video();
  for (int i = 0; i < 16; i++) {
    EXPECT_EQ(zib::text_palette_rgb(i), palette[i]) << i;
    put(v, i + 1, 1, static_cast<uint16_t>(i << 8 | 0xDB));                // foreground i
    put(v, i + 1, 2, static_cast<uint16_t>((i << 4 | 0x0F) << 8 | 0x20));  // background i
  }
  const RgbImage image = draw(v, RasterExtras{.blink_visible = true});
  for (int i = 0; i < 16; i++) {
    EXPECT_EQ(pixel(image, i * 9 + 4, 8), palette[i]) << "foreground " << i;
    // Attribute bit 7 blinks; it never brightens the background.
    EXPECT_EQ(pixel(image, i * 9 + 4, 16 + 8), palette[i & 7]) << "background " << i;
  }
}

TEST(Raster, BlinkingCharactersShowOnlyInTheOnPhaseOverTheirBackground) {
  Video v = text_video();
  put(v, 1, 1, 0x9E41);  // blinking yellow A on blue
  put(v, 2, 1, 0x1E41);  // the same, steady
  const uint32_t yellow = 0xFFFF55, blue = 0x0000AA;
  const RgbImage on = draw(v, RasterExtras{.blink_visible = true});
  const RgbImage off = draw(v, RasterExtras{.blink_visible = false});
  EXPECT_EQ(dots(on, 1, 1, 7, yellow, blue), "#######..");
  EXPECT_EQ(cell_dots(off, 1, 1, yellow, blue), kBlankCell);
  EXPECT_EQ(cell_dots(on, 2, 1, yellow, blue), cell_dots(off, 2, 1, yellow, blue));
  EXPECT_EQ(dots(off, 2, 1, 7, yellow, blue), "#######..");
}

TEST(Raster, HardwareCursorIsItsScanLinesInTheCellsForeground) {
  Video v = text_video();
  put(v, 5, 3, 0x1E20);  // yellow on blue, blank
  v.cursor_x = 5;
  v.cursor_y = 3;
  const uint32_t yellow = 0xFFFF55, blue = 0x0000AA;
  struct Case {
    const char* what;
    bool shown, phase;
    int start, end;
    std::string lines;  // per scan line: '#' cursor, '.' none
  } const cases[] = {
      {"underline", true, true, 13, 14, ".............##."},
      {"solid", true, true, 0, 15, "################"},
      {"off phase", true, false, 13, 14, "................"},
      {"hidden by the program", false, true, 13, 14, "................"},
      {"start after end", true, true, 9, 3, "................"},
  };
  for (const Case& c : cases) {
    v.cursor_visible = c.shown;
    const RgbImage image = draw(
        v, RasterExtras{.cursor_visible = c.phase, .cursor_start = c.start, .cursor_end = c.end});
    std::string expected;
    for (char line : c.lines) expected += line == '#' ? "#########\n" : ".........\n";
    EXPECT_EQ(cell_dots(image, 5, 3, yellow, blue), expected) << c.what;
    EXPECT_EQ(cell_dots(image, 6, 3), kBlankCell) << c.what;
  }
}

TEST(Raster, MouseCellIsTheDriversMaskedCell) {
  Video v = text_video();
  put(v, 10, 4, 0x1E41);
  RasterExtras extras{.mouse_shown = true, .mouse_column = 10, .mouse_row = 4};
  // The default masks: (1E41h AND 77FFh) XOR 7700h = 6141h, a blue A on brown.
  EXPECT_EQ(dots(draw(v, extras), 10, 4, 7, 0x0000AA, 0xAA5500), "#######..");
  extras.mouse_screen_mask = 0x0000;  // a driver-defined cursor: a solid block
  extras.mouse_cursor_mask = 0x0CDB;
  EXPECT_EQ(dots(draw(v, extras), 10, 4, 0, 0xFF5555, kBlack), "#########");
  extras.mouse_shown = false;
  EXPECT_EQ(dots(draw(v, extras), 10, 4, 7, 0xFFFF55, 0x0000AA), "#######..");
}

TEST(Raster, Mode13hDoublesEveryPixelThroughTheDac) {
  Video v;
  v.mode = 0x13;
  const uint8_t dac[][3] = {{0, 0, 0}, {63, 32, 1}, {21, 42, 63}, {0x7F, 0x40, 0xFF}};
  for (int i = 0; i < 4; i++)
    for (int k = 0; k < 3; k++) v.dac[i * 3 + k] = dac[i][k];
  v.frame[0] = 1;                // top left
  v.frame[199 * 320 + 319] = 2;  // bottom right
  v.frame[100 * 320 + 160] = 3;  // components past 6 bits: the DAC keeps the low six
  const RgbImage image = draw(v);
  ASSERT_EQ(image.width, 640);
  ASSERT_EQ(image.height, 400);
  ASSERT_EQ(image.pixels.size(), 640u * 400 * 3);
  // (v * 255 + 31) / 63, to the nearest: 63 -> 255, 32 -> 130 (129.5), 1 -> 4, 21 -> 85, 42 -> 170.
  for (int y : {0, 1})
    for (int x : {0, 1}) EXPECT_EQ(pixel(image, x, y), 0xFF8204u);
  EXPECT_EQ(pixel(image, 2, 0), 0u);
  EXPECT_EQ(pixel(image, 0, 2), 0u);
  for (int y : {398, 399})
    for (int x : {638, 639}) EXPECT_EQ(pixel(image, x, y), 0x55AAFFu);
  EXPECT_EQ(pixel(image, 320, 200), 0xFF00FFu);
  EXPECT_EQ(pixel(image, 321, 201), 0xFF00FFu);
}

// What an idle host needs: whether anything on the screen blinks, and when the next phase starts.
TEST(RasterBlink, SaysWhetherAndWhenThePictureChanges) {
  struct Case {
    const char* what;
    uint16_t cell;  // at 10,4, under the mouse when shown
    bool cursor, mouse;
    uint16_t cursor_mask;
    int mode;
    bool blinks;
  } const cases[] = {
      {"nothing blinks", 0x1E41, false, false, 0x7700, 3, false},
      {"a blinking cell", 0x9E41, false, false, 0x7700, 3, true},
      {"the hardware cursor", 0x1E41, true, false, 0x7700, 3, true},
      {"the mouse masks clear bit 7", 0x9E41, false, true, 0x7700, 3, false},
      {"the mouse masks set bit 7", 0x1E41, false, true, 0xF700, 3, true},
      {"mode 13h", 0x9E41, true, false, 0x7700, 0x13, false},
  };
  for (const Case& c : cases) {
    Video v = text_video();
    v.mode = c.mode;
    put(v, 10, 4, c.cell);
    v.cursor_visible = c.cursor;
    const RasterExtras extras{.mouse_shown = c.mouse,
                              .mouse_column = 10,
                              .mouse_row = 4,
                              .mouse_cursor_mask = c.cursor_mask};
    EXPECT_EQ(zib::raster_blinks(v, extras), c.blinks) << c.what;
  }

  zib::Headless pc;
  const zib::Machine& m = zib::attached_machine();
  auto phases = [&](int64_t us) {
    const RasterExtras e = zib::raster_extras(m, us);
    return e.blink_visible * 2 + e.cursor_visible;
  };
  // With the cursor shown the next change is the cursor's (every 8 frames of 70 Hz, 114.3 ms);
  // with only characters blinking, theirs (every 16, 228.6 ms); with nothing, none.
  Video cursor = text_video();
  cursor.cursor_visible = true;
  Video characters = text_video();
  put(characters, 1, 1, 0x8741);
  struct Rate {
    const Video* video;
    int phase_mask;  // the phases that must change
    int64_t period_us;
  } const rates[] = {{&cursor, 1, 114286}, {&characters, 2, 228572}};
  for (const Rate& rate : rates) {
    for (int64_t now :
         {int64_t{0}, int64_t{1000}, int64_t{114285}, int64_t{114286}, int64_t{3600000000}}) {
      const int64_t next = zib::next_blink_redraw_us(*rate.video, RasterExtras{}, now);
      EXPECT_GT(next, now);
      EXPECT_LE(next - now, rate.period_us) << now;
      EXPECT_EQ(phases(next - 1) & rate.phase_mask, phases(now) & rate.phase_mask) << now;
      EXPECT_NE(phases(next) & rate.phase_mask, phases(now) & rate.phase_mask) << now;
    }
  }
  EXPECT_EQ(zib::next_blink_redraw_us(text_video(), RasterExtras{}, 1000), -1);
}

TEST(RasterPng, WritesTheImageExactlyOrSaysWhyNot) {
  Video v = text_video();
  for (int c = 0; c < 256; c++) put(v, c % 80 + 1, c / 80 + 1, static_cast<uint16_t>(c << 8 | c));
  const RgbImage image = draw(v);
  const std::string path = testing::TempDir() + "raster_" + std::to_string(getpid()) + ".png";
  std::string error;
  ASSERT_TRUE(zib::write_png(image, path, error)) << error;
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&png, path.c_str()));
  png.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(png));
  ASSERT_TRUE(png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr));
  EXPECT_EQ(png.width, 720u);
  EXPECT_EQ(png.height, 400u);
  EXPECT_TRUE(pixels == image.pixels);
  unlink(path.c_str());

  EXPECT_FALSE(zib::write_png(image, "/nonexistent/folder/shot.png", error));
  EXPECT_NE(error.find("/nonexistent/folder/shot.png"), std::string::npos) << error;
  EXPECT_FALSE(zib::write_png(RgbImage{}, path, error));  // nothing drawn yet
  EXPECT_NE(access(path.c_str(), F_OK), 0);

  // Through the descriptor that took the name: a link put in its place meanwhile is not
  // followed.
  const std::string taken = path + ".taken", victim = path + ".victim";
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(rename(path.c_str(), taken.c_str()), 0);
  {
    std::FILE* f = std::fopen(victim.c_str(), "w");
    ASSERT_TRUE(f);
    std::fclose(f);
  }
  ASSERT_EQ(symlink(victim.c_str(), path.c_str()), 0);
  EXPECT_TRUE(zib::write_png(image, fd, path, error)) << error;
  struct stat written {
  }, untouched{};
  EXPECT_EQ(stat(taken.c_str(), &written), 0);
  EXPECT_GT(written.st_size, 0);
  EXPECT_EQ(stat(victim.c_str(), &untouched), 0);
  EXPECT_EQ(untouched.st_size, 0);
  for (const std::string& f : {path, taken, victim}) unlink(f.c_str());
}

// The extras of a live machine: blink phases from the clock, the cursor shape from conio, the
// mouse cell and masks from the driver.
TEST(RasterExtras, FollowTheMachine) {
  zib::Headless pc;  // the process's machine, on the headless host
  zib::Machine& m = zib::attached_machine();
  struct Phase {
    int64_t ms;
    bool characters, cursor;
  } const phases[] = {{0, true, true},
                      {120, true, false},
                      {240, false, true},
                      {350, false, false},
                      {460, true, true}};
  for (const Phase& p : phases) {
    const RasterExtras e = zib::raster_extras(m, p.ms * 1000);
    EXPECT_EQ(e.blink_visible, p.characters) << p.ms << " ms";
    EXPECT_EQ(e.cursor_visible, p.cursor) << p.ms << " ms";
  }
  _setcursortype(_SOLIDCURSOR);
  RasterExtras e = zib::raster_extras(m, 0);
  EXPECT_EQ(e.cursor_start, 0);
  EXPECT_EQ(e.cursor_end, 15);
  _setcursortype(_NORMALCURSOR);
  e = zib::raster_extras(m, 0);
  EXPECT_EQ(e.cursor_start, 13);
  EXPECT_EQ(e.cursor_end, 14);
  _setcursortype(_NOCURSOR);
  EXPECT_FALSE(zib::raster_extras(m, 0).cursor_visible);

  EXPECT_FALSE(zib::raster_extras(m, 0).mouse_shown);
  REGPACK r{};
  r.r_ax = 0;
  intr(0x33, &r);  // reset
  r = {};
  r.r_ax = 1;
  intr(0x33, &r);  // show
  r = {};
  r.r_ax = 4;
  r.r_cx = 100;
  r.r_dx = 40;
  intr(0x33, &r);                // move to 100,40: cell 13,6
  m.mouse.screen_mask = 0x00FF;  // a program's own text cursor masks
  m.mouse.cursor_mask = 0x4E00;
  e = zib::raster_extras(m, 0);
  EXPECT_TRUE(e.mouse_shown);
  EXPECT_EQ(e.mouse_column, 13);
  EXPECT_EQ(e.mouse_row, 6);
  EXPECT_EQ(e.mouse_screen_mask, 0x00FF);
  EXPECT_EQ(e.mouse_cursor_mask, 0x4E00);
}

}  // namespace
