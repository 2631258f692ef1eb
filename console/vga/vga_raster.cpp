// vga_raster.cpp - text mode and mode 13h drawn dot for dot as a VGA card scans them out.
#include "vga_raster.h"

#include <array>
#include <cstring>

#include "vga_font.h"

namespace zib {
namespace {

constexpr std::array<uint32_t, 16> kTextPalette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// VGA's vertical refresh in mode 3 and the frame counts of its blink: characters with
// attribute bit 7 change every 16 frames, the hardware cursor every 8.
constexpr int64_t kRefreshHz = 70;
constexpr int64_t kMicroseconds = 1000000;
constexpr int64_t kCharacterBlinkFrames = 16;
constexpr int64_t kCursorBlinkFrames = 8;

struct Rgb {
  uint8_t r, g, b;
};

Rgb unpack(uint32_t rgb) {
  return {static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
          static_cast<uint8_t>(rgb)};
}

// The 9 dots of a glyph's scan line, bit 8 the leftmost. Characters C0h-DFh repeat their
// eighth dot in the ninth column, so frames and block rows join; the rest leave it blank.
unsigned nine_dots(uint8_t character, uint8_t line) {
  const bool line_drawing = character >= 0xC0 && character <= 0xDF;
  return (static_cast<unsigned>(line) << 1) | (line_drawing ? line & 1u : 0u);
}

// The index of the mouse's text cursor cell, or -1 when it is not on the screen.
int mouse_cell(const RasterExtras& extras) {
  if (!extras.mouse_shown || extras.mouse_column < 1 || extras.mouse_column > kColumns ||
      extras.mouse_row < 1 || extras.mouse_row > kRows)
    return -1;
  return (extras.mouse_row - 1) * kColumns + (extras.mouse_column - 1);
}

// The mouse driver's text cursor: the cell under it ANDed with the screen mask, XORed with the
// cursor mask.
uint16_t mouse_masked(uint16_t cell, const RasterExtras& extras) {
  return static_cast<uint16_t>((cell & extras.mouse_screen_mask) ^ extras.mouse_cursor_mask);
}

// The index of the hardware cursor's cell, or -1 when the program hides it or it is off the
// screen.
int hardware_cursor_cell(const Video& video) {
  if (!video.cursor_visible || video.cursor_x < 1 || video.cursor_x > kColumns ||
      video.cursor_y < 1 || video.cursor_y > kRows)
    return -1;
  return (video.cursor_y - 1) * kColumns + (video.cursor_x - 1);
}

void draw_text(const Video& video, const RasterExtras& extras, RgbImage& out) {
  std::array<uint16_t, kColumns* kRows> cells = video.text;
  if (const int mouse = mouse_cell(extras); mouse >= 0)
    cells[mouse] = mouse_masked(cells[mouse], extras);
  const int cursor_cell = extras.cursor_visible ? hardware_cursor_cell(video) : -1;

  const size_t stride = static_cast<size_t>(kTextDotsX) * 3;
  for (int row = 0; row < kRows; row++) {
    for (int column = 0; column < kColumns; column++) {
      const int index = row * kColumns + column;
      const uint16_t cell = cells[index];
      const uint8_t character = static_cast<uint8_t>(cell);
      const uint8_t attribute = static_cast<uint8_t>(cell >> 8);
      const Rgb fg = unpack(kTextPalette[attribute & 0x0F]);
      const Rgb bg = unpack(kTextPalette[(attribute >> 4) & 0x07]);
      // Attribute bit 7 blinks the character; its background stays.
      const bool hidden = (attribute & 0x80) && !extras.blink_visible;
      const auto& glyph = kVgaFont9[character];
      uint8_t* cell_origin = out.pixels.data() + static_cast<size_t>(row) * kCellDotsY * stride +
                             static_cast<size_t>(column) * kCellDotsX * 3;
      for (int y = 0; y < kCellDotsY; y++) {
        unsigned dots = hidden ? 0u : nine_dots(character, glyph[y]);
        if (index == cursor_cell && y >= extras.cursor_start && y <= extras.cursor_end)
          dots = 0x1FF;  // the cursor's scan lines, in the cell's foreground
        uint8_t* p = cell_origin + static_cast<size_t>(y) * stride;
        for (int x = 0; x < kCellDotsX; x++) {
          const Rgb& c = (dots & (0x100u >> x)) ? fg : bg;
          p[0] = c.r;
          p[1] = c.g;
          p[2] = c.b;
          p += 3;
        }
      }
    }
  }
}

void draw_graphics(const Video& video, RgbImage& out) {
  // The DAC's 6-bit components widened to 8 bits, rounded to the nearest (63 is full scale);
  // the DAC keeps only 6 bits of what it is given.
  std::array<Rgb, 256> colours;
  for (int i = 0; i < 256; i++) {
    auto widen = [&](int k) {
      return static_cast<uint8_t>(((video.dac[i * 3 + k] & 0x3F) * 255 + 31) / 63);
    };
    colours[i] = {widen(0), widen(1), widen(2)};
  }
  const size_t stride = static_cast<size_t>(kGraphicsDotsX) * 3;
  for (int y = 0; y < kFrameHeight; y++) {
    const uint8_t* source = video.frame.data() + static_cast<size_t>(y) * kFrameWidth;
    uint8_t* p = out.pixels.data() + static_cast<size_t>(2 * y) * stride;
    uint8_t* line = p;
    for (int x = 0; x < kFrameWidth; x++) {
      const Rgb& c = colours[source[x]];
      p[0] = p[3] = c.r;
      p[1] = p[4] = c.g;
      p[2] = p[5] = c.b;
      p += 6;
    }
    std::memcpy(line + stride, line, stride);
  }
}

}  // namespace

uint32_t text_palette_rgb(int colour) {
  return kTextPalette[static_cast<size_t>(colour) & 0x0F];
}

RasterExtras raster_extras(const Machine& machine, int64_t now_us) {
  RasterExtras extras;
  const int64_t frame = (now_us < 0 ? 0 : now_us) * kRefreshHz / kMicroseconds;
  extras.blink_visible = (frame / kCharacterBlinkFrames) % 2 == 0;
  extras.cursor_visible = (frame / kCursorBlinkFrames) % 2 == 0;
  switch (machine.crt.cursor_type) {
    case 0:  // no cursor
      extras.cursor_visible = false;
      break;
    case 1:  // solid: the whole cell
      extras.cursor_start = 0;
      extras.cursor_end = kCellDotsY - 1;
      break;
    default:  // normal underline, where the VGA BIOS puts it for 16-line cells
      extras.cursor_start = 13;
      extras.cursor_end = 14;
      break;
  }
  extras.mouse_shown = machine.mouse_cursor_cell(extras.mouse_column, extras.mouse_row);
  extras.mouse_screen_mask = machine.mouse.screen_mask;
  extras.mouse_cursor_mask = machine.mouse.cursor_mask;
  return extras;
}

namespace {

// Whether the hardware cursor is drawn in some phase of its blink.
bool cursor_blinks(const Video& video, const RasterExtras& extras) {
  return video.mode != 0x13 && hardware_cursor_cell(video) >= 0 &&
         extras.cursor_start <= extras.cursor_end;
}

}  // namespace

bool raster_blinks(const Video& video, const RasterExtras& extras) {
  if (video.mode == 0x13) return false;
  if (cursor_blinks(video, extras)) return true;
  const int mouse = mouse_cell(extras);
  for (int i = 0; i < kColumns * kRows; i++) {
    const uint16_t cell = i == mouse ? mouse_masked(video.text[i], extras) : video.text[i];
    if (cell & 0x8000) return true;
  }
  return false;
}

int64_t next_blink_redraw_us(const Video& video, const RasterExtras& extras, int64_t now_us) {
  if (!raster_blinks(video, extras)) return -1;
  // The cursor's phase changes every 8 frames, and every character phase change falls on one.
  const int64_t period = cursor_blinks(video, extras) ? kCursorBlinkFrames : kCharacterBlinkFrames;
  const int64_t frame = (now_us < 0 ? 0 : now_us) * kRefreshHz / kMicroseconds;
  const int64_t next = (frame / period + 1) * period;
  return (next * kMicroseconds + kRefreshHz - 1) / kRefreshHz;  // the first microsecond of it
}

void rasterize(const Video& video, const RasterExtras& extras, RgbImage& out) {
  const bool graphics = video.mode == 0x13;
  out.width = graphics ? kGraphicsDotsX : kTextDotsX;
  out.height = graphics ? kGraphicsDotsY : kTextDotsY;
  out.pixels.resize(static_cast<size_t>(out.width) * out.height * 3);
  if (graphics)
    draw_graphics(video, out);
  else
    draw_text(video, extras, out);
}

}  // namespace zib
