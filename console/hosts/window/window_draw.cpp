// window_draw.cpp - the window host's drawing: the raster of the machine (or of the child it
// shows), only the rows that changed scaled into the window's surface; blink, full screen and
// the screenshot key.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "window_host.h"

namespace zib::window {

// The child's cursor shape and mouse cell with the blink phases of our clock.
RasterExtras WindowHost::child_extras(int64_t now) {
  RasterExtras extras = child_video_.extras;
  const RasterExtras phases = raster_extras(*machine_, now);
  extras.blink_visible = phases.blink_visible;
  extras.cursor_visible = phases.cursor_visible;
  return extras;
}

RasterExtras WindowHost::current_extras(int64_t now) {
  RasterExtras extras = raster_extras(*machine_, now);
  if (!attached_ && machine_->video.mode == 3) extras.mouse_shown = false;
  return extras;
}

void WindowHost::present() {
  if (!window_) return;
  if (child_shown_) return;  // the child's screen is up; ours comes back when it ends
  const int64_t now = now_us();
  show(machine_->video, current_extras(now), false);
}

// The next moment the raster's blink phases change, when the screen has anything that blinks
// (a character with attribute bit 7, or the hardware cursor): the window wakes at the blink
// rate and not at the refresh rate.
void WindowHost::schedule_blink(const Video& video, const RasterExtras& extras, int64_t now) {
  blink_next_us_ = next_blink_redraw_us(video, extras, now);
}

void WindowHost::show(const Video& video, const RasterExtras& extras, bool full) {
  schedule_blink(video, extras, now_us());
  std::swap(raster_, shown_);
  rasterize(video, extras, raster_);
  if (!surface_) return;
  int first = 0, last = raster_.height;
  if (!full && shown_.width == raster_.width && shown_.height == raster_.height) {
    // Only the raster rows that changed.
    const size_t row_bytes = static_cast<size_t>(raster_.width) * 3;
    first = raster_.height;
    last = 0;
    for (int y = 0; y < raster_.height; ++y) {
      if (std::memcmp(raster_.pixels.data() + y * row_bytes, shown_.pixels.data() + y * row_bytes,
                      row_bytes) != 0) {
        first = std::min(first, y);
        last = y + 1;
      }
    }
    if (first >= last) return;
  }
  int row_from = 0, row_to = 0;
  pixel::placement_rows_of(raster_, place_, first, last, row_from, row_to);
  if (full || shown_.width != raster_.width) {
    row_from = 0;
    row_to = place_.height;
  }
  blit(row_from, row_to);
}

void WindowHost::blit(int row_from, int row_to) {
  if (!surface_ || place_.width <= 0 || row_from >= row_to) return;
  const bool direct = surface_->format->format == SDL_PIXELFORMAT_RGB888 ||
                      surface_->format->format == SDL_PIXELFORMAT_ARGB8888;
  if (SDL_MUSTLOCK(surface_)) sdl_.LockSurface(surface_);
  if (direct) {
    pixel::scale_rows(raster_, place_, row_from, row_to, static_cast<uint32_t*>(surface_->pixels),
                      surface_->pitch / 4);
  } else {
    // Another format: through a 0x00RRGGBB copy of the area and SDL's conversion.
    scratch_.assign(static_cast<size_t>(surface_->w) * surface_->h, 0);
    pixel::scale_rows(raster_, place_, row_from, row_to, scratch_.data(), surface_->w);
    sdl_.ConvertPixels(surface_->w, surface_->h, SDL_PIXELFORMAT_RGB888, scratch_.data(),
                       surface_->w * 4, surface_->format->format, surface_->pixels,
                       surface_->pitch);
  }
  if (SDL_MUSTLOCK(surface_)) sdl_.UnlockSurface(surface_);
  const SDL_Rect rect{place_.x, place_.y + row_from, place_.width, row_to - row_from};
  sdl_.UpdateWindowSurfaceRects(window_, &rect, 1);
  pump_needed_ = true;  // the update waited for the server, which may have sent events
}

void WindowHost::refresh_surface() {
  surface_ = sdl_.GetWindowSurface(window_);
  if (!surface_) return;
  sdl_.FillRect(surface_, nullptr, sdl_.MapRGB(surface_->format, 0, 0, 0));
  // Full screen fills the screen at 4:3; a window keeps whole scan lines where it can.
  const bool full = sdl_.GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
  place_ = pixel::place_raster(surface_->w, surface_->h, kTextDotsY,
                               full ? pixel::Scaling::fit : scaling_);
  const int64_t now = now_us();
  if (child_shown_)
    show(child_video_.video, child_extras(now), true);
  else
    show(machine_->video, current_extras(now), true);
  sdl_.UpdateWindowSurface(window_);
}

void WindowHost::toggle_fullscreen() {
  const bool full = sdl_.GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
  sdl_.SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  refresh_surface();
}

// Ctrl+F5: the raster as it is, unscaled, as zib-NNNN.png in ZIB_SHOTS or the current folder.
// The name is taken with O_EXCL, so an older shot is never written over, and the picture is
// written through the descriptor that took it.
void WindowHost::screenshot() {
  const char* folder = std::getenv("ZIB_SHOTS");
  std::string dir = folder && *folder ? folder : ".";
  for (int n = 1; n < 100000; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "/zib-%04d.png", n);
    const std::string path = dir + name;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      notice("Cannot save a screenshot in " + dir + ": " + std::strerror(errno));
      return;
    }
    std::string error;
    if (!write_png(raster_, fd, path, error)) {
      notice("Cannot save " + path + ": " + error);
      unlink(path.c_str());
    }
    return;
  }
  notice("Cannot save a screenshot in " + dir + ": every name is taken");
}

// What the window has to say (a screenshot that failed) goes in its title, where it is seen,
// and to standard error; the next key or click takes it away.
void WindowHost::notice(const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
  sdl_.SetWindowTitle(window_, (std::string(kWindowTitle) + " - " + text).c_str());
  notice_shown_ = true;
}

void WindowHost::clear_notice() {
  if (!notice_shown_) return;
  sdl_.SetWindowTitle(window_, kWindowTitle);
  notice_shown_ = false;
}

}  // namespace zib::window
