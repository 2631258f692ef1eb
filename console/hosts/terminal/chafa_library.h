// chafa_library.h - libchafa, loaded when the first picture is drawn.
//
// The programs are not linked with libchafa: it brings GLib and PCRE2 along, which every
// program in a terminal would map and initialise though only the viewer draws pictures. The
// picture presenter loads it by its soname (the dynamic loader's own search, never the current
// directory or PATH) and calls it through this table, whose pointer types come from chafa's own
// header.
#pragma once

#include <chafa.h>

namespace zib::terminal {

struct ChafaLibrary {
  decltype(&chafa_canvas_config_new) canvas_config_new = nullptr;
  decltype(&chafa_canvas_config_set_geometry) canvas_config_set_geometry = nullptr;
  decltype(&chafa_canvas_config_set_cell_geometry) canvas_config_set_cell_geometry = nullptr;
  decltype(&chafa_canvas_config_set_pixel_mode) canvas_config_set_pixel_mode = nullptr;
  decltype(&chafa_canvas_config_set_canvas_mode) canvas_config_set_canvas_mode = nullptr;
  decltype(&chafa_canvas_config_get_canvas_mode) canvas_config_get_canvas_mode = nullptr;
  decltype(&chafa_canvas_config_set_color_space) canvas_config_set_color_space = nullptr;
  decltype(&chafa_canvas_config_set_symbol_map) canvas_config_set_symbol_map = nullptr;
  decltype(&chafa_canvas_config_unref) canvas_config_unref = nullptr;
  decltype(&chafa_symbol_map_new) symbol_map_new = nullptr;
  decltype(&chafa_symbol_map_add_by_tags) symbol_map_add_by_tags = nullptr;
  decltype(&chafa_symbol_map_remove_by_tags) symbol_map_remove_by_tags = nullptr;
  decltype(&chafa_symbol_map_unref) symbol_map_unref = nullptr;
  decltype(&chafa_canvas_new) canvas_new = nullptr;
  decltype(&chafa_canvas_draw_all_pixels) canvas_draw_all_pixels = nullptr;
  decltype(&chafa_canvas_print) canvas_print = nullptr;
  decltype(&chafa_canvas_unref) canvas_unref = nullptr;
  decltype(&chafa_term_db_get_default) term_db_get_default = nullptr;
  decltype(&chafa_term_db_get_fallback_info) term_db_get_fallback_info = nullptr;
  decltype(&chafa_term_info_unref) term_info_unref = nullptr;
  decltype(&g_string_free) string_free = nullptr;  // GLib's, reached through libchafa
};

// libchafa, loaded at the first call and kept to the end of the process; nullptr when it cannot
// be loaded (or lacks a function), with the reason in *error when error is given.
const ChafaLibrary* chafa_library(const char** error = nullptr);

}  // namespace zib::terminal
