// pictures.cpp - mode 13h through libchafa.
#include "pictures.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "chafa_library.h"
#include "palette_match.h"

namespace zib::terminal {
namespace {

bool starts_with(const char* s, const char* prefix) {
  return s && std::strncmp(s, prefix, std::strlen(prefix)) == 0;
}

bool equals(const char* s, const char* t) { return s && std::strcmp(s, t) == 0; }

// The largest picture, as a multiple of the PC's 320x200 in the terminal's pixels.
constexpr int kMaxScale = 4;

// x >= 0 to the nearest whole number (halves up).
int rounded(double x) { return static_cast<int>(x + 0.5); }

// SGR for a black background in the terminal's colours: the PC's screen is black around its
// picture, whatever the terminal's own background (light themes are common).
const char* black_background(ColorMode colors) {
  switch (colors) {
    case ColorMode::truecolor: return "\x1b[0;48;2;0;0;0m";
    case ColorMode::indexed256: return "\x1b[0;48;5;16m";
    default: return "\x1b[0;40m";
  }
}

// Blanks in black over the cells of columns x rows that the picture (left, top, width, height,
// 1-based) leaves free. Written out rather than trusting the erase above: terminals that do not
// erase in the current background (tmux, kitty) would leave their own colour there.
void black_margins(ColorMode colors, int columns, int rows, int left, int top, int width,
                   int height, std::string& out) {
  out += black_background(colors);
  const auto blanks = [&](int row, int from, int count) {
    if (count <= 0) return;
    out += "\x1b[" + std::to_string(row) + ";" + std::to_string(from) + "H";
    out.append(static_cast<size_t>(count), ' ');
  };
  for (int row = 1; row <= rows; ++row) {
    if (row < top || row >= top + height) {
      blanks(row, 1, columns);
    } else {
      blanks(row, 1, left - 1);
      blanks(row, left + width, columns - (left + width - 1));
    }
  }
  out += "\x1b[0m";
}

}  // namespace

PictureMode detect_picture_mode() {
  const char* forced = std::getenv("ZIB_PICTURES");
  // tmux passes neither protocol through to the pane reliably, and takes a kitty graphics
  // command (an APC string) for a window title: no kitty sequence is sent there, even when
  // asked for.
  const bool in_tmux = std::getenv("TMUX") || starts_with(std::getenv("TERM"), "screen") ||
                       starts_with(std::getenv("TERM"), "tmux");
  if (equals(forced, "symbols")) return PictureMode::symbols;
  if (equals(forced, "sixel")) return PictureMode::sixel;
  if (equals(forced, "kitty")) return in_tmux ? PictureMode::symbols : PictureMode::kitty;
  if (in_tmux) return PictureMode::symbols;
  const char* term = std::getenv("TERM");
  const char* program = std::getenv("TERM_PROGRAM");
  if (equals(term, "xterm-kitty") || std::getenv("KITTY_WINDOW_ID")) return PictureMode::kitty;
  if (equals(program, "ghostty")) return PictureMode::kitty;
  if (starts_with(term, "foot") || starts_with(term, "mlterm") || starts_with(term, "contour") ||
      equals(program, "WezTerm"))
    return PictureMode::sixel;
  return PictureMode::symbols;
}

PicturePresenter::PicturePresenter(PictureMode mode, ColorMode colors, bool utf8)
    : mode_(mode), colors_(colors), utf8_(utf8) {}
PicturePresenter::~PicturePresenter() = default;

void PicturePresenter::render(const std::array<uint8_t, kFrameWidth * kFrameHeight>& frame,
                              const std::array<uint8_t, 256 * 3>& dac, int columns, int rows,
                              int cell_width, int cell_height, std::string& out) {
  if (drawn_ && columns == columns_ && rows == rows_ && frame == frame_ && dac == dac_) return;
  const bool repaint_all = !drawn_ || columns != columns_ || rows != rows_;
  drawn_ = true;
  frame_ = frame;
  dac_ = dac;
  columns_ = columns;
  rows_ = rows;
  if (columns < 1 || rows < 1) return;
  if (cell_width <= 0 || cell_height <= 0) {
    cell_width = 10;  // the usual terminal cell is twice as tall as wide
    cell_height = 20;
  }

  // The picture's cells: 4:3 on the screen, as large as fits, but no larger than four times
  // the PC's 320x200 in the terminal's pixels (1280x800): beyond that a picture shows nothing
  // more, and chafa's buffers (a sixel image above all) grow with every pixel. Graphics
  // protocols keep off the last row so that the cursor stepping below the image never scrolls
  // the screen.
  const int usable_rows = mode_ == PictureMode::symbols ? rows : std::max(1, rows - 1);
  const int max_columns = std::min(columns, std::max(1, kMaxScale * kFrameWidth / cell_width));
  const int max_rows = std::min(usable_rows, std::max(1, kMaxScale * kFrameHeight / cell_height));
  int width = max_columns;
  int height = rounded(width * cell_width * 3.0 / (4.0 * cell_height));
  if (height > max_rows) {
    height = max_rows;
    width = std::min(max_columns, rounded(height * cell_height * 4.0 / (3.0 * cell_width)));
  }
  height = std::max(1, height);
  width = std::max(1, width);
  const int left = (columns - width) / 2 + 1;
  const int top = (usable_rows - height) / 2 + 1;

  // libchafa is loaded with the first picture; without it the screen says why it stays black.
  const ChafaLibrary* c = chafa_library();
  if (!c) {
    out += black_background(colors_);
    out += "\x1b[2J\x1b[?25l\x1b[1;1H(no picture: libchafa cannot be loaded)\x1b[0m";
    return;
  }

  std::vector<uint8_t> rgba(kFrameWidth * kFrameHeight * 4);
  for (int i = 0; i < kFrameWidth * kFrameHeight; ++i) {
    const uint8_t* c = &dac[frame[i] * 3];
    rgba[i * 4 + 0] = static_cast<uint8_t>(((c[0] & 63) * 255 + 31) / 63);
    rgba[i * 4 + 1] = static_cast<uint8_t>(((c[1] & 63) * 255 + 31) / 63);
    rgba[i * 4 + 2] = static_cast<uint8_t>(((c[2] & 63) * 255 + 31) / 63);
    rgba[i * 4 + 3] = 255;
  }

  ChafaCanvasConfig* config = c->canvas_config_new();
  c->canvas_config_set_geometry(config, width, height);
  c->canvas_config_set_cell_geometry(config, cell_width, cell_height);
  switch (mode_) {
    case PictureMode::symbols: {
      c->canvas_config_set_pixel_mode(config, CHAFA_PIXEL_MODE_SYMBOLS);
      ChafaSymbolMap* symbols = c->symbol_map_new();
      // Outside UTF-8 the picture is drawn with ASCII characters on coloured cells.
      c->symbol_map_add_by_tags(
          symbols, utf8_ ? static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_BLOCK | CHAFA_SYMBOL_TAG_SPACE)
                         : CHAFA_SYMBOL_TAG_ASCII);
      c->symbol_map_remove_by_tags(symbols, CHAFA_SYMBOL_TAG_WIDE);
      c->canvas_config_set_symbol_map(config, symbols);
      c->symbol_map_unref(symbols);
      break;
    }
    case PictureMode::sixel: c->canvas_config_set_pixel_mode(config, CHAFA_PIXEL_MODE_SIXELS); break;
    case PictureMode::kitty: c->canvas_config_set_pixel_mode(config, CHAFA_PIXEL_MODE_KITTY); break;
  }
  switch (colors_) {
    // 256 colours: drawn in true colour, the colours then matched to the palette (below).
    case ColorMode::truecolor:
    case ColorMode::indexed256: c->canvas_config_set_canvas_mode(config, CHAFA_CANVAS_MODE_TRUECOLOR); break;
    case ColorMode::ansi16: c->canvas_config_set_canvas_mode(config, CHAFA_CANVAS_MODE_INDEXED_16); break;
    case ColorMode::ansi8: c->canvas_config_set_canvas_mode(config, CHAFA_CANVAS_MODE_INDEXED_8); break;
  }
  if (mode_ != PictureMode::symbols)
    c->canvas_config_set_canvas_mode(config, CHAFA_CANVAS_MODE_TRUECOLOR);
  // Matching colours to a fixed palette in RGB turns the pictures' purples and blues grey; in
  // DIN99d they keep their hue. Measured over the six pictures in the 16 and 8 colour palettes
  // (mean CIEDE2000 per pixel and per cell): DIN99d is as close or closer in every case. In the
  // 240 colours DIN99d overshoots (a dark purple sky turns saturated blue in a fifth of the
  // cells), and there the cells are matched by palette_match.h instead.
  if (c->canvas_config_get_canvas_mode(config) != CHAFA_CANVAS_MODE_TRUECOLOR)
    c->canvas_config_set_color_space(config, CHAFA_COLOR_SPACE_DIN99D);

  ChafaCanvas* canvas = c->canvas_new(config);
  c->canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED, rgba.data(), kFrameWidth,
                               kFrameHeight, kFrameWidth * 4);
  // The fallback entry knows every sequence; we chose what the terminal gets above.
  ChafaTermDb* db = c->term_db_get_default();
  ChafaTermInfo* info = c->term_db_get_fallback_info(db);
  GString* printed = c->canvas_print(canvas, info);

  if (repaint_all) {
    out += black_background(colors_);
    out += "\x1b[2J";
    black_margins(colors_, columns, rows, left, top, width, height, out);
  }
  out += "\x1b[?25l";
  if (mode_ == PictureMode::kitty) out += "\x1b_Ga=d\x1b\\";  // drop the previous image
  std::string matched;
  std::string_view text(printed->str, printed->len);
  if (mode_ == PictureMode::symbols && colors_ == ColorMode::indexed256) {
    if (!to_xterm_palette_cells(text, matched)) {
      matched.clear();
      std::unordered_map<uint32_t, uint8_t> cache;
      to_xterm_palette(text, matched, cache);
    }
    text = matched;
  }
  if (mode_ == PictureMode::symbols) {
    // One canvas row per line: each placed at our own position.
    size_t start = 0;
    for (int row = 0; row < height && start <= text.size(); ++row) {
      size_t end = text.find('\n', start);
      if (end == std::string_view::npos) end = text.size();
      out += "\x1b[" + std::to_string(top + row) + ";" + std::to_string(left) + "H";
      out.append(text.substr(start, end - start));
      out += "\x1b[0m";
      start = end + 1;
    }
  } else {
    out += "\x1b[" + std::to_string(top) + ";" + std::to_string(left) + "H";
    out.append(text);
    out += "\x1b[0m";
  }
  c->string_free(printed, TRUE);
  c->term_info_unref(info);
  c->canvas_unref(canvas);
  c->canvas_config_unref(config);
}

void PicturePresenter::leave(std::string& out) {
  if (mode_ == PictureMode::kitty) out += "\x1b_Ga=d\x1b\\";
  drawn_ = false;
}

}  // namespace zib::terminal
