// picture.h - the six pictures, as the viewer stores them, drawn by a generator or
// read from a PNG file.
//
// Used by picgen (writes a set as the viewer's arrays at build time), by tools/picpng (writes
// a picture as PNG, and shows a PNG as the viewer will), by zibpack new and by the tests.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "art.h"

namespace zibpic {

// 320x200 palette indices stored column by column (index x * 200 + y), with 256 palette
// entries of red, green, blue as 6-bit intensities 0..63.
struct Picture {
  std::array<uint8_t, kWidth * kHeight> pixels{};
  std::array<uint8_t, 256 * 3> palette{};
  uint8_t index(int x, int y) const { return pixels[x * kHeight + y]; }
  int colours_used() const;
};

// Picture `number` (1..3) of set 'A' or 'B' as this generators draw it. Throws
// std::invalid_argument for any other.
Picture make_picture(char set, int number);
// Its title, as the reader's menu or the issue names it.
std::string_view picture_title(char set, int number);
// The name of that picture's generator ("title", "chrome-ant", ...), as a manifest names it.
std::string_view generator_name(char set, int number);
// The picture a generator draws, by its name; throws std::invalid_argument for an unknown name.
Picture make_generated(std::string_view name);
// Every generator's name, in set order.
std::vector<std::string_view> generator_names();

// Reduces a true-colour canvas to 256 colours of 6-bit components, dithered by `dithering`
// (0 none, 1 full) (libimagequant: its palette search and remapping are better than a
// hand-written median cut).
Picture quantise(const Canvas& canvas, float dithering = 1.0f);
// The same for 320x200 pixels of 8-bit red, green, blue, alpha, row by row.
Picture quantise_rgba(const std::vector<uint8_t>& rgba, float dithering = 1.0f);

// 8-bit colour component to the DAC's 6 bits, rounded; and back as the presenter widens it.
constexpr uint8_t to_dac(unsigned v) {
  return static_cast<uint8_t>((v * 63 + 127) / 255);
}
constexpr uint8_t from_dac(unsigned v) {
  return static_cast<uint8_t>((v * 255 + 31) / 63);
}

// A content error: the message names the file, and the pixel where one applies.
struct PictureError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A picture read from a PNG file, with what the reading had to say: that a 640x400 picture was
// halved, that palette entries fell together on the DAC's 6 bits.
struct PngPicture {
  Picture picture;
  std::vector<std::string> notes;
};

// Reads a PNG of 320x200 pixels (640x400 is halved). An indexed PNG keeps its palette and its
// pixels; a true-colour or grey one is reduced to 256 colours, dithered unless `dither` is
// false. Throws PictureError, its message starting with `label`, for a broken file, another
// size, or a transparent pixel.
PngPicture decode_png(std::string_view bytes, const std::string& label, bool dither = true);
// The same from a file; the label is its path.
PngPicture read_png(const std::string& path, bool dither = true);

// Writes a picture as an indexed PNG with its 256 colours widened from the DAC's 6 bits:
// 320x200 as stored, or with `screen` 640x480, as a 4:3 screen shows mode 13h. False when the
// file cannot be written.
bool write_png(const std::string& path, const Picture& picture, bool screen = false);

// A picture line of the manifest:
//
//   picture SLOT SOURCE [nodither]
//
// SLOT is A1..A3 (ZIB2.DAT) or B1..B3 (ZIB3.DAT); SOURCE is a .png file, relative to the
// manifest's folder, or the name of one of the generators below. nodither turns dithering off
// for a true-colour PNG. A slot without a line keeps its generator.
struct PictureLine {
  char set = 'A';
  int number = 1;
  std::string source;  // the path as written, or the generator's name
  bool png = false;
  bool dither = true;
  int line = 0;  // in the manifest
};
struct PictureList {
  std::vector<PictureLine> lines;
  std::vector<std::string> errors;  // each names the manifest and the line
};
// The picture lines of a manifest; every other line is left to zibpack.
PictureList read_picture_lines(const std::string& manifest, const std::string& manifest_path);
// The same of the manifest file at manifest_path; a file that cannot be read is the one error.
PictureList read_picture_manifest(const std::string& manifest_path);
// The picture of one slot as the manifest's line (or, without one, its generator) makes it;
// PNG paths are taken relative to `folder`. Throws PictureError.
PngPicture load_picture(const PictureList& list, char set, int number, const std::string& folder);

// The generators, one per picture (title.cpp, farewell.cpp, ...), each drawing in true colour.
Canvas draw_title();           // A1: the opening picture
Canvas draw_farewell();        // A2: the closing picture
Canvas draw_warped_reality();  // A3
Canvas draw_chrome_ant();      // B1
Picture paint_dog();           // B2: "? ? ? ? ?", painted in palette indices
Picture paint_animapaint();    // B3: drawn straight in palette indices, as a paint program does

}  // namespace zibpic
