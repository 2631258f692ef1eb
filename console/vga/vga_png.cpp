// vga_png.cpp - a raster image as a PNG file (libpng), kept apart from the raster so that the
// raster builds where libpng is not at hand (the web host).
//
// libpng is loaded when the first image is written (a screenshot is rare; libpng with zlib and
// libm would add some 200 kB to the resident size of every program): by its soname, through the
// dynamic loader's own search, its functions typed by libpng's own header.
#include <dlfcn.h>
#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "vga_raster.h"

namespace zib {

namespace {

// The ABI name of the libpng the header comes from (Debian's libpng16-16).
static_assert(PNG_LIBPNG_VER_SONUM == 16, "the soname below is libpng 1.6's");
constexpr const char* kPngSoname = "libpng16.so.16";

struct PngLibrary {
  decltype(&png_create_write_struct) create_write_struct = nullptr;
  decltype(&png_create_info_struct) create_info_struct = nullptr;
  decltype(&png_destroy_write_struct) destroy_write_struct = nullptr;
  decltype(&png_set_longjmp_fn) set_longjmp_fn = nullptr;
  decltype(&png_init_io) init_io = nullptr;
  decltype(&png_set_IHDR) set_IHDR = nullptr;
  decltype(&png_write_info) write_info = nullptr;
  decltype(&png_write_row) write_row = nullptr;
  decltype(&png_write_end) write_end = nullptr;
  bool ok = false;

  template <typename Function>
  bool look_up(void* handle, const char* name, Function& function) {
    // POSIX guarantees that an object pointer from dlsym converts to a function pointer.
    function = reinterpret_cast<Function>(dlsym(handle, name));
    return function != nullptr;
  }

  // Loaded once and kept to the end of the process.
  PngLibrary() {
    void* handle = dlopen(kPngSoname, RTLD_NOW | RTLD_LOCAL);
    ok = handle && look_up(handle, "png_create_write_struct", create_write_struct) &&
         look_up(handle, "png_create_info_struct", create_info_struct) &&
         look_up(handle, "png_destroy_write_struct", destroy_write_struct) &&
         look_up(handle, "png_set_longjmp_fn", set_longjmp_fn) &&
         look_up(handle, "png_init_io", init_io) && look_up(handle, "png_set_IHDR", set_IHDR) &&
         look_up(handle, "png_write_info", write_info) &&
         look_up(handle, "png_write_row", write_row) &&
         look_up(handle, "png_write_end", write_end);
  }
};

bool is_rgb_image(const RgbImage& image, std::string& error) {
  if (image.width > 0 && image.height > 0 &&
      image.pixels.size() == static_cast<size_t>(image.width) * image.height * 3)
    return true;
  error = "not an RGB image";
  return false;
}

}  // namespace

bool write_png(const RgbImage& image, const std::string& path, std::string& error) {
  if (!is_rgb_image(image, error)) return false;
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  return write_png(image, fd, path, error);
}

bool write_png(const RgbImage& image, int fd, const std::string& path, std::string& error) {
  static const PngLibrary png_library;
  const PngLibrary& lib = png_library;
  if (!lib.ok) {
    error = std::string(kPngSoname) + " cannot be loaded";
    close(fd);
    return false;
  }
  std::FILE* file = fdopen(fd, "wb");
  if (!file) {
    error = path + ": " + std::strerror(errno);
    close(fd);
    return false;
  }
  if (!is_rgb_image(image, error)) {
    std::fclose(file);
    return false;
  }
  png_structp png = lib.create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? lib.create_info_struct(png) : nullptr;
  if (!info) {
    lib.destroy_write_struct(&png, nullptr);
    std::fclose(file);
    error = "libpng: out of memory";
    return false;
  }
  // libpng reports errors by longjmp; nothing with a destructor is created past this point.
  if (setjmp(*lib.set_longjmp_fn(png, longjmp, sizeof(jmp_buf)))) {  // png_jmpbuf
    lib.destroy_write_struct(&png, &info);
    std::fclose(file);
    error = path + ": libpng could not write the image";
    return false;
  }
  lib.init_io(png, file);
  lib.set_IHDR(png, info, static_cast<png_uint_32>(image.width),
               static_cast<png_uint_32>(image.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  lib.write_info(png, info);
  const size_t stride = static_cast<size_t>(image.width) * 3;
  for (int y = 0; y < image.height; y++)
    lib.write_row(png, const_cast<png_bytep>(image.pixels.data() + y * stride));
  lib.write_end(png, nullptr);
  lib.destroy_write_struct(&png, &info);
  const bool flushed = std::fflush(file) == 0;
  const bool closed = std::fclose(file) == 0;
  if (!flushed || !closed) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace zib
