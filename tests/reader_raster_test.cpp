// The reader's main screen as the VGA raster draws it, against a PNG of that screen taken when
// it was checked by eye: the issue's own ZIB1.DAT, the first menu open, the mouse pointer at its
// start cell. Any change in the font table, the palette, the ninth column or the mouse overlay
// shows here as the first differing dot.
//
// After a deliberate change of the screen, ZIB_UPDATE_FIXTURES=1 writes the fixture anew.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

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

struct ReaderRaster : testing::Test {
  void SetUp() override { reset_globals(); }
  TempCwd cwd;
};

TEST_F(ReaderRaster, MainScreenMatchesTheFixtureDotForDot) {
  std::ifstream data(ZIB_ISSUE_DIR "/ZIB1.DAT", std::ios::binary);
  ASSERT_TRUE(data) << "the issue's ZIB1.DAT is not built";
  cwd.write("ZIB1.DAT", std::string(std::istreambuf_iterator<char>(data), {}));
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
