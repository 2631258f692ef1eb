// Pictures from PNG files: what is kept exactly, what is reduced, what is refused and how the
// message says so; the manifest's picture lines.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/resource.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "picture.h"

using namespace zibpic;

namespace {

// A PNG in memory: width x height of `channels` bytes a pixel (1 indexed or grey, 3 RGB, 4
// RGBA), filled by `pixel`, with an optional palette and tRNS alpha for indexed pictures.
struct PngFixture {
  int width = 320, height = 200;
  int type = PNG_COLOR_TYPE_PALETTE;
  std::vector<png_color> palette;
  std::vector<png_byte> alpha;
  std::function<void(int x, int y, png_byte* out)> pixel;
};

void append(png_structp png, png_bytep data, size_t size) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<char*>(data), size);
}

std::string make_png(const PngFixture& f) {
  std::string bytes;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    ADD_FAILURE() << "libpng could not write the fixture";
    return {};
  }
  png_set_write_fn(png, &bytes, append, nullptr);
  png_set_check_for_invalid_index(png, 0);  // fixtures may point past their palette
  png_set_IHDR(png, info, f.width, f.height, 8, f.type, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!f.palette.empty())
    png_set_PLTE(png, info, f.palette.data(), static_cast<int>(f.palette.size()));
  if (!f.alpha.empty())
    png_set_tRNS(png, info, f.alpha.data(), static_cast<int>(f.alpha.size()), nullptr);
  png_write_info(png, info);
  const int channels = f.type == PNG_COLOR_TYPE_RGB_ALPHA ? 4
                       : f.type == PNG_COLOR_TYPE_RGB     ? 3
                                                          : 1;
  std::vector<png_byte> row(static_cast<size_t>(f.width) * channels);
  for (int y = 0; y < f.height; y++) {
    for (int x = 0; x < f.width; x++) f.pixel(x, y, &row[static_cast<size_t>(x) * channels]);
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return bytes;
}

// Four colours in quarters; entry 1 needs rounding to 6 bits.
PngFixture quarters(int scale = 1) {
  PngFixture s;
  s.width = 320 * scale;
  s.height = 200 * scale;
  s.palette = {{0, 0, 0}, {255, 130, 2}, {10, 200, 30}, {64, 64, 255}};
  s.pixel = [scale](int x, int y, png_byte* out) {
    out[0] = static_cast<png_byte>((x / scale >= 160) + 2 * (y / scale >= 100));
  };
  return s;
}

PngFixture rgb(std::function<void(int, int, png_byte*)> pixel, int type = PNG_COLOR_TYPE_RGB) {
  PngFixture s;
  s.type = type;
  s.pixel = std::move(pixel);
  return s;
}

std::array<uint8_t, 3> colour_at(const Picture& p, int x, int y) {
  const uint8_t i = p.index(x, y);
  return {p.palette[i * 3], p.palette[i * 3 + 1], p.palette[i * 3 + 2]};
}

bool any_note(const PngPicture& p, const std::string& text) {
  for (const std::string& n : p.notes)
    if (n.find(text) != std::string::npos) return true;
  return false;
}

// A PNG that decode_png must refuse, and the start of what it says.
struct Refused {
  const char* name;
  std::string bytes;
  const char* message;
};

void expect_refused(const Refused& c) {
  SCOPED_TRACE(c.name);
  try {
    decode_png(c.bytes, "p.png");
    ADD_FAILURE() << "accepted";
  } catch (const PictureError& e) {
    EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
  }
}

}  // namespace

TEST(PicturePng, IndexedKeepsPaletteAndPixels) {
  for (int scale : {1, 2}) {  // 640x400 pixel-doubled halves exactly
    SCOPED_TRACE(scale);
    const PngPicture p = decode_png(make_png(quarters(scale)), "q.png");
    EXPECT_EQ(p.picture.index(0, 0), 0);
    EXPECT_EQ(p.picture.index(319, 0), 1);
    EXPECT_EQ(p.picture.index(0, 199), 2);
    EXPECT_EQ(p.picture.index(160, 100), 3);
    EXPECT_EQ(p.picture.index(159, 99), 0);
    // 8-bit components to 6 bits, rounded: 130 -> 32.1, 2 -> 0.5 (rounds to 0), 200 -> 49.4.
    const std::vector<uint8_t> want = {0, 0, 0, 63, 32, 0, 2, 49, 7, 16, 16, 63};
    EXPECT_EQ(std::vector<uint8_t>(p.picture.palette.begin(), p.picture.palette.begin() + 12),
              want);
    EXPECT_EQ(any_note(p, "halved"), scale == 2);
  }
}

TEST(PicturePng, TrueColourIsReducedWithOrWithoutDithering) {
  // A horizontal ramp of 320 reds: more colours than fit, and a column is one colour in the file.
  const std::string ramp = make_png(rgb([](int x, int y, png_byte* o) {
    o[0] = static_cast<png_byte>(x * 255 / 319);
    o[1] = static_cast<png_byte>(y);
    o[2] = 40;
  }));
  const Picture dithered = decode_png(ramp, "ramp.png").picture;
  const Picture flat = decode_png(ramp, "ramp.png", false).picture;
  EXPECT_LE(dithered.colours_used(), 256);
  EXPECT_GT(dithered.colours_used(), 64);
  // Each pixel near its colour (6-bit units; the ramp's 8 bits are 4 to one).
  for (int x = 0; x < 320; x += 29) {
    const auto c = colour_at(flat, x, 100);
    EXPECT_NEAR(c[0], x * 63 / 319, 3) << x;
    EXPECT_NEAR(c[2], 10, 2) << x;
  }
  EXPECT_NE(dithered.pixels, flat.pixels);

  // Grey and opaque RGBA are true colour too; 640x400 is averaged 2x2.
  PngFixture checker =
      rgb([](int x, int y, png_byte* o) { o[0] = (x + y) % 2 ? 255 : 0; }, PNG_COLOR_TYPE_GRAY);
  checker.width = 640;
  checker.height = 400;
  const PngPicture grey = decode_png(make_png(checker), "checker.png");
  EXPECT_TRUE(any_note(grey, "halved"));
  EXPECT_EQ(grey.picture.colours_used(), 1);
  EXPECT_NEAR(colour_at(grey.picture, 7, 7)[1], 32, 1);
  const PngPicture opaque =
      decode_png(make_png(rgb([](int, int, png_byte* o) { std::memcpy(o, "\xff\x00\x00\xff", 4); },
                              PNG_COLOR_TYPE_RGB_ALPHA)),
                 "opaque.png");
  EXPECT_EQ(colour_at(opaque.picture, 3, 3), (std::array<uint8_t, 3>{63, 0, 0}));
}

TEST(PicturePng, CollidingEntriesWarn) {
  // 256 greys: on 6 bits they fall together four by four.
  PngFixture greys;
  for (int i = 0; i < 256; i++)
    greys.palette.push_back(
        {static_cast<png_byte>(i), static_cast<png_byte>(i), static_cast<png_byte>(i)});
  greys.pixel = [](int x, int y, png_byte* o) {
    o[0] = static_cast<png_byte>((x + y * 320) % 256);
  };
  const PngPicture p = decode_png(make_png(greys), "greys.png");
  ASSERT_EQ(p.notes.size(), 1u);
  EXPECT_NE(p.notes[0].find("greys.png: warning:"), std::string::npos) << p.notes[0];
  EXPECT_NE(p.notes[0].find("entries 0 (#000000) and 1 (#010101) both become 0,0,0"),
            std::string::npos)
      << p.notes[0];
  EXPECT_EQ(p.picture.index(5, 0), 5);  // the pixels stay as drawn all the same

  // Entries that collide but are never used say nothing.
  PngFixture unused = quarters();
  unused.palette.push_back({255, 131, 2});
  EXPECT_TRUE(decode_png(make_png(unused), "u.png").notes.empty());
}

TEST(PicturePng, RefusedWithFileAndPixel) {
  PngFixture wide = quarters();
  wide.width = 321;
  PngFixture big = quarters();
  big.width = 640;
  big.height = 480;
  PngFixture keyed = quarters();
  keyed.alpha = {255, 255, 255, 0};  // entry 3 is transparent: the bottom right quarter
  PngFixture outside = quarters();
  outside.palette.resize(2);
  const std::string good = make_png(quarters());
  const Refused cases[] = {
      {"wrong size", make_png(wide), "p.png: 321x200 pixels; a picture is 320x200 (640x400"},
      {"640x480", make_png(big), "p.png: 640x480 pixels"},
      {"transparent pixel",
       make_png(rgb(
           [](int x, int y, png_byte* o) {
             std::memcpy(o, "\x10\x20\x30", 3);
             o[3] = x == 5 && y == 7 ? 0 : 255;
           },
           PNG_COLOR_TYPE_RGB_ALPHA)),
       "p.png: pixel (5, 7) is transparent (alpha 0)"},
      {"transparent palette entry", make_png(keyed),
       "p.png: pixel (160, 100) is transparent (palette entry 3"},
      {"index beyond the palette", make_png(outside),
       "p.png: pixel (0, 100) uses palette entry 2, the palette has 2"},
      {"not a PNG", "GIF89a", "p.png: not a PNG file"},
      {"cut short", good.substr(0, good.size() / 2), "p.png: broken PNG file"},
      {"damaged data",
       [&] {
         std::string b = good;
         b[60] = static_cast<char>(b[60] ^ 0x55);
         return b;
       }(),
       "p.png: broken PNG file"},
  };
  for (const Refused& c : cases) expect_refused(c);
}

// Chunks whose headers declare far more than the file holds, and a header past 640x400: each
// refused at once, at a cost of a few MB at most (libpng would take a buffer of the declared
// length first, 2 GB here, or the rows of the declared size).
TEST(PicturePng, DeclaredSizesCostNoMemory) {
  const std::string good = make_png(quarters());
  const std::string head = good.substr(0, 33);  // signature and IHDR
  auto chunk_header = [](uint32_t length, const char* type) {
    std::string h;
    for (int shift = 24; shift >= 0; shift -= 8) h += static_cast<char>(length >> shift);
    return h + type;
  };
  std::string huge = head;
  huge.replace(16, 8, std::string("\0\0\x75\x30\0\0\x75\x30", 8));  // 30000x30000
  const Refused cases[] = {
      {"tEXt", head + chunk_header(0x7FFFFFFF, "tEXt") + "Comment", "p.png: broken PNG file"},
      {"zTXt", head + chunk_header(0x7FFFFFFF, "zTXt") + "Comment", "p.png: broken PNG file"},
      {"iTXt", head + chunk_header(0x7FFFFFFF, "iTXt") + "Comment", "p.png: broken PNG file"},
      {"sPLT", head + chunk_header(0x7FFFFFFF, "sPLT") + "Comment", "p.png: broken PNG file"},
      {"iCCP", head + chunk_header(0x7FFFFFFF, "iCCP") + "Comment", "p.png: broken PNG file"},
      {"30000x30000", huge, "p.png: 30000x30000 pixels; a picture is 320x200"},
  };
  rusage before{};
  getrusage(RUSAGE_SELF, &before);
  for (const Refused& c : cases) expect_refused(c);
  rusage after{};
  getrusage(RUSAGE_SELF, &after);
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 16 << 10) << "KB more at the peak";
}

TEST(PictureManifest, LinesAndTheirMistakes) {
  const PictureList good = read_picture_lines(
      "screen s.scr\npicture A1 pics/one.PNG nodither\npicture B3 dog\n# picture A2 x\n", "m");
  ASSERT_TRUE(good.errors.empty()) << good.errors[0];
  ASSERT_EQ(good.lines.size(), 2u);
  EXPECT_TRUE(good.lines[0].png);
  EXPECT_FALSE(good.lines[0].dither);
  EXPECT_EQ(good.lines[0].line, 2);
  EXPECT_EQ(good.lines[1].source, "dog");

  struct Case {
    const char* line;
    const char* message;
  } cases[] = {
      {"picture C1 x.png", "m, line 1: expected \"picture SLOT SOURCE [nodither]\""},
      {"picture A4 x.png", "SLOT A1 to A3 or B1 to B3"},
      {"picture A1", "expected"},
      {"picture A1 mona-lisa", "\"mona-lisa\" is neither a .png file nor a generator (title,"},
      {"picture A1 dog nodither", "unknown option \"nodither\"; a PNG picture takes nodither"},
      {"picture A1 x.png\npicture A1 y.png", "m, line 2: picture A1 is already given on line 1"},
      {"picture A1 ../x.png", "m, line 1: ../x.png: \"..\" leads out of the manifest's folder"},
      {"picture A1 /etc/x.png", "m, line 1: /etc/x.png: an absolute path"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const PictureList list = read_picture_lines(c.line, "m");
    ASSERT_EQ(list.errors.size(), 1u);
    EXPECT_NE(list.errors[0].find(c.message), std::string::npos) << list.errors[0];
  }
}

TEST(PictureManifest, SlotsComeFromTheirLineOrTheirGenerator) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("zib-pictures-test-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir / "art");
  {
    const std::string bytes = make_png(quarters());
    std::ofstream(dir / "art" / "q.png", std::ios::binary) << bytes;
  }
  const PictureList list = read_picture_lines("picture B2 art/q.png\npicture A1 animapaint\n", "m");
  ASSERT_TRUE(list.errors.empty());
  EXPECT_EQ(load_picture(list, 'B', 2, dir.string()).picture.index(319, 0), 1);
  EXPECT_EQ(load_picture(list, 'A', 1, dir.string()).picture.pixels, make_picture('B', 3).pixels);
  try {
    load_picture(read_picture_lines("picture A3 art/none.png", "m"), 'A', 3, dir.string());
    ADD_FAILURE() << "a missing file was accepted";
  } catch (const PictureError& e) {
    EXPECT_NE(std::string(e.what()).find("art/none.png cannot be read"), std::string::npos);
  }
  std::filesystem::remove_all(dir);
}

TEST(PicturePng, WrittenAndReadBackExactly) {
  // What picpng and zibpack new write reads back as the same picture: 6 bits widened and
  // rounded back give the same value for every level.
  const Picture original = make_picture('B', 3);
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("zib-roundtrip-" + std::to_string(getpid()) + ".png"))
                               .string();
  ASSERT_TRUE(write_png(path, original));
  const PngPicture back = read_png(path);
  std::filesystem::remove(path);
  EXPECT_EQ(back.picture.pixels, original.pixels);
  EXPECT_EQ(back.picture.palette, original.palette);
}

TEST(PictureFacts, TheDogAsHisArticleDescribesHim) {
  // 71 colours, and one white pixel of shine in each eye: two in all, each set in the dark of
  // an eye (most of its neighbours dark), far enough apart to be two eyes.
  const Picture dog = make_picture('B', 2);
  EXPECT_EQ(dog.colours_used(), 71);
  auto white = [&](int x, int y) {
    const auto c = colour_at(dog, x, y);
    return c[0] == 63 && c[1] == 63 && c[2] == 63;
  };
  std::vector<std::pair<int, int>> shine;
  for (int x = 0; x < 320; x++)
    for (int y = 0; y < 200; y++)
      if (white(x, y)) shine.push_back({x, y});
  ASSERT_EQ(shine.size(), 2u);
  for (auto [x, y] : shine) {
    int dark = 0;
    for (int dx = -1; dx <= 1; dx++)
      for (int dy = -1; dy <= 1; dy++) {
        const auto c = colour_at(dog, x + dx, y + dy);
        dark += c[0] + c[1] + c[2] < 60;
      }
    EXPECT_GE(dark, 5) << x << "," << y;
  }
  EXPECT_GT(std::abs(shine[0].first - shine[1].first), 8);
}
