// chafa_library.cpp - looking libchafa up at run time.
#include "chafa_library.h"

#include <dlfcn.h>

#include <string>

namespace zib::terminal {
namespace {

// The ABI name Debian's libchafa0 installs.
constexpr const char* kChafaSoname = "libchafa.so.0";

// The pointer type is deduced from the table member passed in, which takes it from chafa's header,
// so a name paired with the wrong member compiles only if both have the same signature. When dlsym
// finds nothing, the member ends as nullptr and error names the symbol; on success error is left
// alone.
template <typename Function>
bool look_up(void* handle, const char* name, Function& function, std::string& error) {
  // POSIX guarantees that an object pointer from dlsym converts to a function pointer.
  function = reinterpret_cast<Function>(dlsym(handle, name));
  if (function) return true;
  error = std::string(kChafaSoname) + " has no " + name;
  return false;
}

// The constructor does all the work, so one static object holds the table, the outcome and the
// reason together.
struct Loaded {
  ChafaLibrary library;
  bool ok = false;
  std::string error;

  Loaded() {
    // RTLD_NOW resolves the library's own undefined functions here, so a broken dependency fails
    // the load instead of a later drawing call. RTLD_LOCAL keeps its symbols out of the lookups of
    // objects loaded afterwards.
    void* handle = dlopen(kChafaSoname, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      // dlerror may return null, and building a std::string from null is undefined, hence the
      // soname as the substitute.
      const char* why = dlerror();
      error = std::string("libchafa cannot be loaded (") + (why ? why : kChafaSoname) + ")";
      return;
    }
    ChafaLibrary& c = library;
    // The chain stops at the first missing name, so error tells that one and the members after it
    // stay nullptr; the table is usable only when ok is true. A member added to ChafaLibrary needs
    // its line here too. g_string_free is found through the same handle because dlsym also
    // searches the library's dependencies.
    ok = look_up(handle, "chafa_canvas_config_new", c.canvas_config_new, error) &&
         look_up(handle, "chafa_canvas_config_set_geometry", c.canvas_config_set_geometry, error) &&
         look_up(handle, "chafa_canvas_config_set_cell_geometry", c.canvas_config_set_cell_geometry, error) &&
         look_up(handle, "chafa_canvas_config_set_pixel_mode", c.canvas_config_set_pixel_mode, error) &&
         look_up(handle, "chafa_canvas_config_set_canvas_mode", c.canvas_config_set_canvas_mode, error) &&
         look_up(handle, "chafa_canvas_config_get_canvas_mode", c.canvas_config_get_canvas_mode, error) &&
         look_up(handle, "chafa_canvas_config_set_color_space", c.canvas_config_set_color_space, error) &&
         look_up(handle, "chafa_canvas_config_set_symbol_map", c.canvas_config_set_symbol_map, error) &&
         look_up(handle, "chafa_canvas_config_unref", c.canvas_config_unref, error) &&
         look_up(handle, "chafa_symbol_map_new", c.symbol_map_new, error) &&
         look_up(handle, "chafa_symbol_map_add_by_tags", c.symbol_map_add_by_tags, error) &&
         look_up(handle, "chafa_symbol_map_remove_by_tags", c.symbol_map_remove_by_tags, error) &&
         look_up(handle, "chafa_symbol_map_unref", c.symbol_map_unref, error) &&
         look_up(handle, "chafa_canvas_new", c.canvas_new, error) &&
         look_up(handle, "chafa_canvas_draw_all_pixels", c.canvas_draw_all_pixels, error) &&
         look_up(handle, "chafa_canvas_print", c.canvas_print, error) &&
         look_up(handle, "chafa_canvas_unref", c.canvas_unref, error) &&
         look_up(handle, "chafa_term_db_get_default", c.term_db_get_default, error) &&
         look_up(handle, "chafa_term_db_get_fallback_info", c.term_db_get_fallback_info, error) &&
         look_up(handle, "chafa_term_info_unref", c.term_info_unref, error) &&
         look_up(handle, "g_string_free", c.string_free, error);
    // The library stays loaded to the end of the process (GLib keeps state of its own).
    if (!ok) error = "libchafa is too old (" + error + ")";
  }
};

}  // namespace

const ChafaLibrary* chafa_library(const char** error) {
  // Initialised once, with simultaneous first callers waiting for it. A failure is kept as well:
  // later calls report it again without another dlopen.
  static const Loaded loaded;
  // Set on success too, then to an empty string, so callers must test the returned pointer. The
  // text belongs to the static object and is not to be freed.
  if (error) *error = loaded.error.c_str();
  return loaded.ok ? &loaded.library : nullptr;
}

}  // namespace zib::terminal
