// screen_fit.h - where a raster goes on a pixel host's screen, and the scaling that puts it
// there.
//
// Used by the window host (and any other pixel host, and the tests that check what a window
// shows). The raster (720x400 or 640x400) fills a rectangle of a PC monitor's 4:3 shape,
// centred in the host's area with black around it. Crisp, the default, keeps every scan line
// the same height where the area has room for two of each: the rectangle is then a whole
// multiple of 400 lines high; below that, and always with fit, it is the largest 4:3 rectangle
// there is. The scale is area-weighted: each screen pixel is the mean of the raster dots it
// covers, weighted by how much of each it covers. Where a raster dot covers whole pixels they
// show it exactly (a whole multiple is a plain copy), and no dot column or scan line is ever
// dropped, however small the area.
#pragma once

#include <cstdint>

#include "vga_raster.h"

namespace zib::pixel {

struct Placement {
  int x = 0, y = 0;           // the rectangle's top-left corner in the area
  int width = 0, height = 0;  // 0 when the area is empty
};

enum class Scaling { crisp, fit };

// The rectangle for a raster raster_height lines high in an area of width x height pixels.
Placement place_raster(int area_width, int area_height, int raster_height, Scaling scaling);

// Draws rows [row_from, row_to) of the placement (0 is its top row) from image into pixels,
// 0x00RRGGBB words, pitch words a row, the area's origin at pixels.
void scale_rows(const RgbImage& image, const Placement& place, int row_from, int row_to,
                uint32_t* pixels, int pitch);

// The raster rows that area rows [row_from, row_to) of the placement show, and the other way
// round: the placement rows that show raster rows [first, last) (for drawing only what changed).
void placement_rows_of(const RgbImage& image, const Placement& place, int first, int last,
                       int& row_from, int& row_to);

// The raster pixel under a point of the area (the middle of that screen pixel), clamped into
// the raster (for the mouse).
void raster_point(const RgbImage& image, const Placement& place, int x, int y, int& rx, int& ry);

}  // namespace zib::pixel
