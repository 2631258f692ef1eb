// png.cpp - pictures read from and written to PNG files (libpng).
//
// A PNG for the issue is 320x200 or 640x400 (halved). Indexed PNGs are taken as they are: the
// picture keeps the file's palette entries and pixel indices, only the components go from 8 to
// the DAC's 6 bits. Everything else is widened to 8-bit RGBA by libpng and reduced to 256
// colours by quantise_rgba. A PC picture has no transparency, so any pixel that is not fully
// opaque is refused, by its position.
#include <png.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "picture.h"
#include "whole_file.h"

namespace zibpic {

namespace {

std::string at(int x, int y) {
  return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ")";
}

std::string hex_colour(const uint8_t* rgb) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", rgb[0], rgb[1], rgb[2]);
  return text;
}

// What libpng decodes, before it becomes a picture. Reached through a pointer made before
// setjmp, so nothing here is a local that a longjmp could leave indeterminate.
struct Decoded {
  std::string_view bytes;
  size_t offset = 0;
  std::string error;  // libpng's message when it gave up
  png_uint_32 width = 0, height = 0;
  bool indexed = false;
  std::vector<uint8_t> rows;        // indices (indexed) or RGBA, row by row
  std::vector<uint8_t> palette;     // indexed: 3 bytes an entry, as in the file
  std::vector<uint8_t> alpha;       // indexed: tRNS alpha of the first entries
  std::vector<png_bytep> pointers;  // into rows, one a row
  bool size_refused = false;
};

void on_error(png_structp png, png_const_charp message) {
  static_cast<Decoded*>(png_get_error_ptr(png))->error = message;
  png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

void on_read(png_structp png, png_bytep out, size_t length) {
  auto* d = static_cast<Decoded*>(png_get_io_ptr(png));
  if (d->bytes.size() - d->offset < length) png_error(png, "the file ends too early");
  std::memcpy(out, d->bytes.data() + d->offset, length);
  d->offset += length;
}

bool allowed_size(png_uint_32 w, png_uint_32 h) {
  return (w == kWidth && h == kHeight) || (w == 2 * kWidth && h == 2 * kHeight);
}

// Runs libpng over d->bytes; false with d->error set when the file is broken. Sizes other than
// the two allowed stop the reading at the header (d->size_refused), before any pixel memory.
bool run_libpng(Decoded* d) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, d, on_error, on_warning);
  if (!png) {
    d->error = "out of memory";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    d->error = "out of memory";
    return false;
  }
  // libpng reports errors by longjmp; nothing with a destructor lives in this frame.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, d, on_read);
  // Bounds for what a file may cost, whatever its chunks declare: no picture is wider or
  // taller than 640x400, and every chunk but the picture's own (IHDR, PLTE, tRNS, IDAT, IEND)
  // is skipped unread, text, colour profiles and suggested palettes among them: libpng would
  // take a buffer of the declared length for one before reading a byte of it.
  png_set_user_limits(png, 2 * kWidth, 2 * kHeight);
  png_set_chunk_malloc_max(png, 64 << 10);
  png_set_chunk_cache_max(png, 32);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
  png_read_info(png, info);
  d->width = png_get_image_width(png, info);
  d->height = png_get_image_height(png, info);
  if (!allowed_size(d->width, d->height)) {
    d->size_refused = true;
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
  }
  const int type = png_get_color_type(png, info);
  const int depth = png_get_bit_depth(png, info);
  d->indexed = type == PNG_COLOR_TYPE_PALETTE;
  if (d->indexed) {
    png_colorp entries = nullptr;
    int count = 0;
    png_get_PLTE(png, info, &entries, &count);
    for (int i = 0; i < count; i++) {
      d->palette.push_back(entries[i].red);
      d->palette.push_back(entries[i].green);
      d->palette.push_back(entries[i].blue);
    }
    png_bytep trans = nullptr;
    int trans_count = 0;
    if (png_get_tRNS(png, info, &trans, &trans_count, nullptr))
      d->alpha.assign(trans, trans + trans_count);
    if (depth < 8) png_set_packing(png);
  } else {
    // Grey, RGB, with or without alpha, any depth: all become 8-bit RGBA; a tRNS colour key
    // becomes alpha 0 on the pixels it marks.
    if (depth == 16) png_set_strip_16(png);
    if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) {
      if (depth < 8) png_set_expand_gray_1_2_4_to_8(png);
      png_set_gray_to_rgb(png);
    }
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (!(type & PNG_COLOR_MASK_ALPHA)) png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  }
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const size_t stride = png_get_rowbytes(png, info);
  if (stride != d->width * (d->indexed ? 1u : 4u)) png_error(png, "unexpected row layout");
  d->rows.resize(stride * d->height);
  d->pointers.resize(d->height);
  for (png_uint_32 y = 0; y < d->height; y++) d->pointers[y] = &d->rows[y * stride];
  png_read_image(png, d->pointers.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

// 640x400 RGBA averaged in 2x2 blocks to 320x200.
std::vector<uint8_t> halve_rgba(const std::vector<uint8_t>& big) {
  std::vector<uint8_t> small(static_cast<size_t>(kWidth) * kHeight * 4);
  for (int y = 0; y < kHeight; y++)
    for (int x = 0; x < kWidth; x++)
      for (int c = 0; c < 4; c++) {
        auto px = [&](int dx, int dy) {
          return big[((2 * y + dy) * 2 * kWidth + 2 * x + dx) * 4 + c];
        };
        small[(y * kWidth + x) * 4 + c] =
            static_cast<uint8_t>((px(0, 0) + px(1, 0) + px(0, 1) + px(1, 1) + 2) / 4);
      }
  return small;
}

}  // namespace

PngPicture decode_png(std::string_view bytes, const std::string& label, bool dither) {
  static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (bytes.size() < 8 || std::memcmp(bytes.data(), kSignature, 8) != 0)
    throw PictureError(label + ": not a PNG file");
  // The size from the header (IHDR comes first), so that another size is refused before
  // libpng sets out.
  auto be32 = [&](size_t at) {
    const auto* b = reinterpret_cast<const uint8_t*>(bytes.data()) + at;
    return png_uint_32{b[0]} << 24 | png_uint_32{b[1]} << 16 | png_uint_32{b[2]} << 8 | b[3];
  };
  if (bytes.size() >= 24 && std::memcmp(bytes.data() + 12, "IHDR", 4) == 0 &&
      !allowed_size(be32(16), be32(20)))
    throw PictureError(label + ": " + std::to_string(be32(16)) + "x" + std::to_string(be32(20)) +
                       " pixels; a picture is 320x200 (640x400 is taken and halved)");
  auto d = std::make_unique<Decoded>();
  d->bytes = bytes;
  if (!run_libpng(d.get())) throw PictureError(label + ": broken PNG file: " + d->error);
  if (d->size_refused)
    throw PictureError(label + ": " + std::to_string(d->width) + "x" + std::to_string(d->height) +
                       " pixels; a picture is 320x200 (640x400 is taken and halved)");
  const int width = static_cast<int>(d->width), height = static_cast<int>(d->height);
  const bool halved = width != kWidth;
  PngPicture out;
  if (halved) out.notes.push_back(label + ": 640x400 pixels, halved to 320x200");

  if (d->indexed) {
    const int entries = static_cast<int>(d->palette.size() / 3);
    for (int y = 0; y < height; y++)
      for (int x = 0; x < width; x++) {
        const uint8_t i = d->rows[static_cast<size_t>(y) * width + x];
        if (i >= entries)
          throw PictureError(label + ": " + at(x, y) + " uses palette entry " + std::to_string(i) +
                             ", the palette has " + std::to_string(entries));
        if (i < d->alpha.size() && d->alpha[i] != 255)
          throw PictureError(label + ": " + at(x, y) + " is transparent (palette entry " +
                             std::to_string(i) + ", alpha " + std::to_string(d->alpha[i]) +
                             "); a PC picture has none: save it without transparency");
      }
    // A pixel-doubled picture halves exactly; any other 640x400 indexed picture is averaged in
    // true colour and reduced like one.
    bool doubled = true;
    for (int y = 0; halved && doubled && y < kHeight; y++)
      for (int x = 0; doubled && x < kWidth; x++) {
        const uint8_t* row0 = &d->rows[static_cast<size_t>(2 * y) * width + 2 * x];
        const uint8_t* row1 = row0 + width;
        doubled = row0[0] == row0[1] && row0[0] == row1[0] && row0[0] == row1[1];
      }
    if (!doubled) {
      std::vector<uint8_t> rgba(d->rows.size() * 4);
      for (size_t p = 0; p < d->rows.size(); p++) {
        std::memcpy(&rgba[p * 4], &d->palette[d->rows[p] * 3], 3);
        rgba[p * 4 + 3] = 255;
      }
      out.notes.push_back(label +
                          ": its 2x2 blocks are not of one colour each, so they were averaged "
                          "and the picture reduced to 256 colours anew");
      out.picture = quantise_rgba(halve_rgba(rgba), dither ? 1.0f : 0.0f);
      return out;
    }
    const int step = halved ? 2 : 1;
    std::array<bool, 256> used{};
    for (int y = 0; y < kHeight; y++)
      for (int x = 0; x < kWidth; x++) {
        const uint8_t i = d->rows[static_cast<size_t>(y * step) * width + x * step];
        out.picture.pixels[x * kHeight + y] = i;
        used[i] = true;
      }
    for (int i = 0; i < entries; i++)
      for (int c = 0; c < 3; c++) out.picture.palette[i * 3 + c] = to_dac(d->palette[i * 3 + c]);
    // Entries that differ in the file but not on the DAC: the picture loses that difference.
    int pairs = 0;
    std::string first;
    for (int i = 0; i < entries; i++)
      for (int j = i + 1; used[i] && j < entries; j++) {
        if (!used[j] || std::memcmp(&d->palette[i * 3], &d->palette[j * 3], 3) == 0 ||
            std::memcmp(&out.picture.palette[i * 3], &out.picture.palette[j * 3], 3) != 0)
          continue;
        if (pairs++ == 0) {
          const uint8_t* dac = &out.picture.palette[i * 3];
          first = "entries " + std::to_string(i) + " (" + hex_colour(&d->palette[i * 3]) +
                  ") and " + std::to_string(j) + " (" + hex_colour(&d->palette[j * 3]) +
                  ") both become " + std::to_string(dac[0]) + "," + std::to_string(dac[1]) + "," +
                  std::to_string(dac[2]);
        }
      }
    if (pairs)
      out.notes.push_back(label + ": warning: " + std::to_string(pairs) +
                          " pair(s) of palette entries look the same on the DAC's 6 bits a "
                          "component, e.g. " +
                          first);
    return out;
  }

  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++) {
      const uint8_t a = d->rows[(static_cast<size_t>(y) * width + x) * 4 + 3];
      if (a != 255)
        throw PictureError(label + ": " + at(x, y) + " is transparent (alpha " + std::to_string(a) +
                           "); a PC picture has none: flatten it onto a background first");
    }
  out.picture = quantise_rgba(halved ? halve_rgba(d->rows) : d->rows, dither ? 1.0f : 0.0f);
  return out;
}

PngPicture read_png(const std::string& path, bool dither) {
  std::string contents;
  if (std::string why = zibtool::read_whole(path, zibtool::kPngLimit, contents); !why.empty())
    throw PictureError(path + " " + why);
  return decode_png(contents, path, dither);
}

namespace {

struct File {
  std::FILE* f;
  ~File() {
    if (f) std::fclose(f);
  }
};

// Writes width x height palette indices (rows top to bottom) with the 6-bit palette widened.
bool write_indexed(const std::string& path, const std::vector<uint8_t>& indices, int width,
                   int height, const std::array<uint8_t, 768>& dac) {
  File out{std::fopen(path.c_str(), "wb")};
  if (!out.f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  // libpng reports errors by longjmp; nothing with a destructor is created past this point.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, out.f);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color palette[256];
  for (int i = 0; i < 256; i++) {
    palette[i].red = from_dac(dac[i * 3]);
    palette[i].green = from_dac(dac[i * 3 + 1]);
    palette[i].blue = from_dac(dac[i * 3 + 2]);
  }
  png_set_PLTE(png, info, palette, 256);
  png_write_info(png, info);
  for (int y = 0; y < height; y++)
    png_write_row(png, const_cast<png_bytep>(&indices[static_cast<size_t>(y) * width]));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fflush(out.f) == 0;
}

}  // namespace

bool write_png(const std::string& path, const Picture& picture, bool screen) {
  const int width = screen ? 640 : kWidth, height = screen ? 480 : kHeight;
  std::vector<uint8_t> indices(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++)
      indices[static_cast<size_t>(y) * width + x] =
          picture.index(x * kWidth / width, y * kHeight / height);
  return write_indexed(path, indices, width, height, picture.palette);
}

}  // namespace zibpic
