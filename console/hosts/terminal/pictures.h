// pictures.h - mode 13h (320x200, 256 colours) on a real terminal, through libchafa.
//
// Used by the terminal host while the PC is in mode 0x13. The frame buffer goes through the
// DAC (6-bit components made 8-bit to the nearest, (v*255+31)/63) and libchafa into character
// symbols (they work everywhere, tmux included), sixel or kitty graphics. The picture keeps its
// 4:3 shape (the PC's pixels are taller than wide), fills as much of the terminal as that
// allows up to four times the PC's 320x200 in the terminal's pixels (1280x800), centred, and
// is written at our own cursor positions.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "machine.h"
#include "presenter.h"

namespace zib::terminal {

enum class PictureMode { symbols, sixel, kitty };

// ZIB_PICTURES=symbols|sixel|kitty forces a mode (kitty is symbols inside tmux); unset or
// "auto" picks kitty or sixel only for terminals known to show them (and never inside tmux),
// symbols otherwise.
PictureMode detect_picture_mode();

class PicturePresenter {
 public:
  // utf8: the terminal's locale is UTF-8; otherwise symbols are ASCII characters only.
  PicturePresenter(PictureMode mode, ColorMode colors, bool utf8 = true);
  ~PicturePresenter();
  PicturePresenter(const PicturePresenter&) = delete;
  PicturePresenter& operator=(const PicturePresenter&) = delete;

  // The screen must be drawn again next time (it was cleared, or the terminal resized).
  void invalidate() { drawn_ = false; }
  // Appends the bytes that show the picture in a terminal of columns x rows cells of
  // cell_width x cell_height pixels; nothing when frame, DAC and size are as last drawn.
  void render(const std::array<uint8_t, kFrameWidth * kFrameHeight>& frame,
              const std::array<uint8_t, 256 * 3>& dac, int columns, int rows, int cell_width,
              int cell_height, std::string& out);
  // Appends what removes the picture before text mode paints again.
  void leave(std::string& out);
  PictureMode mode() const { return mode_; }

 private:
  PictureMode mode_;
  ColorMode colors_;
  bool utf8_ = true;
  bool drawn_ = false;
  std::array<uint8_t, kFrameWidth * kFrameHeight> frame_{};
  std::array<uint8_t, 256 * 3> dac_{};
  int columns_ = 0, rows_ = 0;
};

}  // namespace zib::terminal
