// vga_png.cpp - a raster image as a PNG file (libpng), kept apart from the raster so that the
// raster builds where libpng is not at hand (the web host).
#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "vga_raster.h"

namespace zib {

namespace {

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
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    std::fclose(file);
    error = "libpng: out of memory";
    return false;
  }
  // libpng reports errors by longjmp; nothing with a destructor is created past this point.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    error = path + ": libpng could not write the image";
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width),
               static_cast<png_uint_32>(image.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  const size_t stride = static_cast<size_t>(image.width) * 3;
  for (int y = 0; y < image.height; y++)
    png_write_row(png, const_cast<png_bytep>(image.pixels.data() + y * stride));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  const bool flushed = std::fflush(file) == 0;
  const bool closed = std::fclose(file) == 0;
  if (!flushed || !closed) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace zib
