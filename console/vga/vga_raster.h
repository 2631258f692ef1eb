// vga_raster.h - the emulated PC's screen as a VGA monitor showed it, pixel for pixel.
//
// Used by the pixel hosts (window, web page) and by the tools that make screenshots. The video
// state goes in, an RGB image comes out: text mode as 720x400 dots (80x25 cells of 9x16 in the
// PC's code page 437 font with the 9-dot mode's alternate glyphs, the 16 colours of the text
// palette, the ninth dot column repeating the eighth for C0h-DFh), mode 13h as 640x400 (each pixel doubled, the DAC's 6-bit components
// widened to 8 bits). Nothing here knows about hosts or time beyond the phases it is given.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "machine.h"

namespace zib {

constexpr int kCellDotsX = 9;   // a text cell's dot columns (8 of the font, 1 added by VGA)
constexpr int kCellDotsY = 16;  // a text cell's scan lines
constexpr int kTextDotsX = kColumns * kCellDotsX;  // 720
constexpr int kTextDotsY = kRows * kCellDotsY;     // 400
constexpr int kGraphicsDotsX = 2 * kFrameWidth;    // 640
constexpr int kGraphicsDotsY = 2 * kFrameHeight;   // 400

// An 8-bit RGB picture, rows from the top, 3 bytes (R, G, B) a pixel.
struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;
};

// What decides the picture besides Video: the blink phases, the hardware cursor's shape and
// the mouse driver's text cursor (an inverting cell, never part of the text buffer).
struct RasterExtras {
  bool blink_visible = true;   // phase of attribute bit 7: false blanks blinking characters
  bool cursor_visible = true;  // phase of the hardware cursor's blink
  int cursor_start = 13;       // the hardware cursor's first and last scan line in a cell
  int cursor_end = 14;         // (13-14: the VGA BIOS's underline; none when start > end)
  bool mouse_shown = false;    // the mouse text cursor and its PC cell (1-based)
  int mouse_column = 1;
  int mouse_row = 1;
  uint16_t mouse_screen_mask = 0x77FF;  // cell = (cell & screen mask) ^ cursor mask
  uint16_t mouse_cursor_mask = 0x7700;
};

// The extras of a machine at a moment: blink phases from now_us (VGA's rates: characters about
// 2 Hz, the cursor twice as fast, half on and half off), the cursor shape from conio's cursor
// type, the mouse cell and masks from the driver.
RasterExtras raster_extras(const Machine& machine, int64_t now_us);

// Whether the picture of video changes with the blink phases: in text mode, a cell with
// attribute bit 7 (the mouse cell included) or the hardware cursor shown. A host that finds
// none needs no timer to redraw.
bool raster_blinks(const Video& video, const RasterExtras& extras);

// The first moment after now_us (same clock as raster_extras) at which the picture of video
// changes by blinking: when a host waiting for input must wake to redraw. The cursor's phase
// while the hardware cursor shows (every 8 frames), else the characters' (every 16); -1 when
// nothing blinks (raster_blinks).
int64_t next_blink_redraw_us(const Video& video, const RasterExtras& extras, int64_t now_us);

// Draws video (mode 3 or 13h) into out, resizing it to 720x400 or 640x400.
void rasterize(const Video& video, const RasterExtras& extras, RgbImage& out);

// The 16 colours of the VGA text palette as 0xRRGGBB.
uint32_t text_palette_rgb(int colour);

// Writes image as an 8-bit RGB PNG. False, with the reason in error, when it cannot.
bool write_png(const RgbImage& image, const std::string& path, std::string& error);
// The same through fd, a file opened for writing (closed here); path names it in messages.
bool write_png(const RgbImage& image, int fd, const std::string& path, std::string& error);

}  // namespace zib
