// The reader's main screen as the VGA raster draws it, against a PNG of that screen taken when
// it was checked by eye: a main screen of frames, shades, blocks, all 16 colours and a blinking
// line (a data file of the test's own, so the issue's content can change freely), the reader's
// menu bar and first menu over it, the mouse pointer at its start cell. Any change in the font
// table, the palette, the ninth column, blink or the mouse overlay shows here as the first
// differing dot.
//
// After a deliberate change of the screen, ZIB_UPDATE_FIXTURES=1 writes the fixture anew.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <string>

#include "machine.h"
#include "reader_support.h"
#include "vga_raster.h"

using namespace reader_test;

namespace {

const std::string kFixture = ZIB_TEST_SOURCE_DIR "/tests/fixtures/reader_menu.png";

bool read_png(const std::string& path, zib::RgbImage& image) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) return false;
  png.format = PNG_FORMAT_RGB;
  image.width = static_cast<int>(png.width);
  image.height = static_cast<int>(png.height);
  image.pixels.resize(PNG_IMAGE_SIZE(png));
  const bool ok = png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr);
  png_image_free(&png);
  return ok;
}

// The main screen record: ANSI, as the issue's screens are. Rows 1-5 and 20-25 only, so the menu
// bar (row 3 is the reader's) and the menu area stay clear.
std::string main_screen() {
  const std::string esc = "\x1b[";
  std::string s = esc + "2J" + esc + "1;1H" + esc + "0;1;33;44m";
  s += "\xC9" + std::string(78, '\xCD') + "\xBB";                    // double frame, top
  s += esc + "2;1H\xBA" + esc + "0;1;37;44m VGA raster \xB3 \xB0\xB1\xB2\xDB \xDC\xDF\xDD\xDE";
  s += esc + "2;80H" + esc + "1;33;44m\xBA";
  s += esc + "4;1H" + esc + "0;36m" + std::string(80, '\xC4');          // single line, cyan
  s += esc + "20;1H";
  for (int c = 0; c < 16; c++) {                                        // every colour as a block
    s += esc + "0;" + (c & 8 ? "1;" : "") + "3" + std::to_string(c & 7) + "m\xDB\xDB\xDB";
  }
  s += esc + "21;1H";
  for (int c = 0; c < 8; c++) s += esc + "0;30;4" + std::to_string(c) + "m  " + std::to_string(c) + "  ";
  s += esc + "23;5H" + esc + "0;5;1;31;40mblinking" + esc + "0m \x01\x02\x03\x04\x05\x06 Aa0@";
  s += esc + "25;1H" + esc + "0;32m\xC0\xC4\xC1\xC4\xD9 \xC8\xCD\xCA\xCD\xBC";
  return s;
}

struct ReaderRaster : testing::Test {
  void SetUp() override { reset_globals(); }
  TempCwd cwd;
};

TEST_F(ReaderRaster, MainScreenMatchesTheFixtureDotForDot) {
  cwd.write("ZIB1.DAT", standard_data().record(1, main_screen()).bytes());
  zib::Headless pc;
  pc.key(' ', 0, kStartMs);  // past the message that the opening picture could not be shown
  ASSERT_EQ(run_reader(), kExhausted);
  ASSERT_TRUE(pc.mouse_cursor_shown());

  const zib::Machine& machine = zib::attached_machine();
  zib::RgbImage got;
  zib::rasterize(machine.video, zib::raster_extras(machine, 0), got);
  std::string error;
  if (std::getenv("ZIB_UPDATE_FIXTURES")) {
    ASSERT_TRUE(zib::write_png(got, kFixture, error)) << error;
    GTEST_SKIP() << "wrote " << kFixture;
  }
  zib::RgbImage want;
  ASSERT_TRUE(read_png(kFixture, want)) << kFixture;
  ASSERT_EQ(got.width, want.width);
  ASSERT_EQ(got.height, want.height);
  if (got.pixels == want.pixels) return;
  const std::string actual = std::string(ZIB_TEST_BINARY_DIR) + "/reader_menu.actual.png";
  zib::write_png(got, actual, error);
  for (size_t i = 0; i < got.pixels.size(); i++) {
    if (got.pixels[i] == want.pixels[i]) continue;
    const int dot = static_cast<int>(i / 3), x = dot % got.width, y = dot / got.width;
    FAIL() << "first difference at dot " << x << "," << y << " (cell " << x / 9 + 1 << ","
           << y / 16 + 1 << "); the raster as drawn is in " << actual;
  }
}

}  // namespace
