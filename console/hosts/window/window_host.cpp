// window_host.cpp - the emulated PC in a window of its own (SDL2, loaded by attach through
// sdl_library.h), pixel for pixel.
//
// The video state goes through the VGA raster and is scaled into the window's surface (4:3,
// nearest neighbour, see screen_fit.h); only the rows that changed are drawn and sent. Keys
// become BIOS key strokes through the PC keyboard table, the pointer and buttons the mouse
// driver's report. Alt+Enter and F11 toggle full screen and Ctrl+F5 saves the raster as a PNG;
// those never reach the program. The screen the program starts on is a DOS prompt (a window
// has no shell screen to save), and when it ends the prompt comes back before the window goes.
//
// A program started from the window draws in it: run_child hands it one end of a socket pair
// (relay_channel.h), a thread reads its video state and the window shows that, keeps
// answering and sends it the input until it ends. Closing the window ends the program (and a
// child first) as a hang-up does: status 129.
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host_select.h"
#include "machine.h"
#include "mouse_driver.h"
#include "pixel/dos_prompt.h"
#include "pixel/pc_keyboard.h"
#include "pixel/screen_fit.h"
#include "program_start.h"
#include "relay_channel.h"
#include "relay_protocol.h"
#include "sdl_library.h"
#include "vga_raster.h"

namespace zib::window {
namespace {

using pixel::PcKey;

constexpr int kHangUpStatus = 128 + SIGHUP;

// The SDL scan code's place on a US PC keyboard. With Num Lock off the keypad's digits are
// the grey keys they are labelled with.
PcKey pc_key_of(SDL_Scancode code, bool num_lock) {
  if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z)
    return static_cast<PcKey>(static_cast<int>(PcKey::a) + (code - SDL_SCANCODE_A));
  if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_0)
    return static_cast<PcKey>(static_cast<int>(PcKey::digit1) + (code - SDL_SCANCODE_1));
  if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F12)
    return static_cast<PcKey>(static_cast<int>(PcKey::f1) + (code - SDL_SCANCODE_F1));
  if (code >= SDL_SCANCODE_KP_1 && code <= SDL_SCANCODE_KP_0) {
    if (num_lock)
      return static_cast<PcKey>(static_cast<int>(PcKey::digit1) + (code - SDL_SCANCODE_KP_1));
    static constexpr PcKey kGrey[] = {PcKey::end,     PcKey::down,  PcKey::page_down, PcKey::left,
                                      PcKey::none,    PcKey::right, PcKey::home,      PcKey::up,
                                      PcKey::page_up, PcKey::insert};
    return kGrey[code - SDL_SCANCODE_KP_1];
  }
  switch (code) {
    case SDL_SCANCODE_MINUS:
      return PcKey::minus;
    case SDL_SCANCODE_EQUALS:
      return PcKey::equals;
    case SDL_SCANCODE_LEFTBRACKET:
      return PcKey::bracket_left;
    case SDL_SCANCODE_RIGHTBRACKET:
      return PcKey::bracket_right;
    case SDL_SCANCODE_SEMICOLON:
      return PcKey::semicolon;
    case SDL_SCANCODE_APOSTROPHE:
      return PcKey::apostrophe;
    case SDL_SCANCODE_GRAVE:
      return PcKey::grave;
    case SDL_SCANCODE_BACKSLASH:
      return PcKey::backslash;
    case SDL_SCANCODE_COMMA:
      return PcKey::comma;
    case SDL_SCANCODE_PERIOD:
      return PcKey::period;
    case SDL_SCANCODE_SLASH:
    case SDL_SCANCODE_KP_DIVIDE:
      return PcKey::slash;
    case SDL_SCANCODE_KP_MINUS:
      return PcKey::minus;
    case SDL_SCANCODE_ESCAPE:
      return PcKey::escape;
    case SDL_SCANCODE_BACKSPACE:
      return PcKey::backspace;
    case SDL_SCANCODE_TAB:
      return PcKey::tab;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
      return PcKey::enter;
    case SDL_SCANCODE_SPACE:
      return PcKey::space;
    case SDL_SCANCODE_UP:
      return PcKey::up;
    case SDL_SCANCODE_DOWN:
      return PcKey::down;
    case SDL_SCANCODE_LEFT:
      return PcKey::left;
    case SDL_SCANCODE_RIGHT:
      return PcKey::right;
    case SDL_SCANCODE_HOME:
      return PcKey::home;
    case SDL_SCANCODE_END:
      return PcKey::end;
    case SDL_SCANCODE_PAGEUP:
      return PcKey::page_up;
    case SDL_SCANCODE_PAGEDOWN:
      return PcKey::page_down;
    case SDL_SCANCODE_INSERT:
      return PcKey::insert;
    case SDL_SCANCODE_DELETE:
    case SDL_SCANCODE_KP_PERIOD:
      return num_lock && code == SDL_SCANCODE_KP_PERIOD ? PcKey::period : PcKey::del;
    default:
      return PcKey::none;
  }
}

unsigned pc_buttons(uint32_t sdl_buttons) {
  unsigned b = 0;
  if (sdl_buttons & SDL_BUTTON(SDL_BUTTON_LEFT)) b |= 1;
  if (sdl_buttons & SDL_BUTTON(SDL_BUTTON_RIGHT)) b |= 2;
  if (sdl_buttons & SDL_BUTTON(SDL_BUTTON_MIDDLE)) b |= 4;
  return b;
}

bool env_set(const char* name) {
  const char* v = std::getenv(name);
  return v && *v && std::strcmp(v, "0") != 0;
}

int64_t monotonic_us() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

// What a child program relays, handed from the reading thread to the window's.
struct ChildScreen {
  std::mutex lock;
  RelayVideo latest;
  bool fresh = false;  // latest has not been shown yet
};

// The command as DOS would have echoed it: the program's name in capitals and its arguments
// (from /proc/self/cmdline; the name alone when that cannot be read).
std::string command_line() {
  std::string command = program_invocation_short_name;
  for (char& c : command) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  std::FILE* file = std::fopen("/proc/self/cmdline", "rb");
  if (!file) return command;
  std::string all;
  char buffer[512];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0 && all.size() < 4096)
    all.append(buffer, n);
  std::fclose(file);
  // Past argv[0], each argument ends in a NUL.
  size_t at = all.find('\0');
  while (at != std::string::npos && at + 1 < all.size()) {
    const size_t end = all.find('\0', at + 1);
    command +=
        ' ' + all.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
    at = end;
  }
  return command;
}

// Connects to the display the environment names: X11 for DISPLAY, Wayland for WAYLAND_DISPLAY
// (SDL_VIDEODRIVER, when the user set it, has the last word). Never a console driver that
// would take over the screen of a machine without a display. False with the message written.
bool open_display(const SdlLibrary& sdl) {
  std::vector<const char*> drivers;
  if (std::getenv("SDL_VIDEODRIVER")) {
    drivers.push_back(nullptr);
  } else {
    if (const char* d = std::getenv("DISPLAY"); d && *d) drivers.push_back("x11");
    if (const char* w = std::getenv("WAYLAND_DISPLAY"); w && *w) drivers.push_back("wayland");
  }
  if (drivers.empty()) {
    std::fprintf(stderr,
                 "Cannot open a window: no display (DISPLAY and WAYLAND_DISPLAY are not set).\n");
    return false;
  }
  std::string reasons;
  for (const char* driver : drivers) {
    if (driver) sdl.SetHint(SDL_HINT_VIDEODRIVER, driver);
    if (sdl.Init(SDL_INIT_VIDEO) == 0) return true;
    if (!reasons.empty()) reasons += "; ";
    const char* where = !driver                           ? std::getenv("SDL_VIDEODRIVER")
                        : std::strcmp(driver, "x11") == 0 ? std::getenv("DISPLAY")
                                                          : std::getenv("WAYLAND_DISPLAY");
    reasons += std::string(where) + ": " + sdl.GetError();
    sdl.Quit();
  }
  for (char& c : reasons)
    if (c == '\n') c = ' ';
  std::fprintf(stderr, "Cannot open a window: %s\n", reasons.c_str());
  return false;
}

class WindowHost final : public Host {
 public:
  ~WindowHost() override { close_window(); }

  void attach(Machine& machine) override;
  void detach() override;
  int64_t now_us() override { return monotonic_us(); }
  void present() override;
  void pump(int64_t deadline_us) override;
  bool has_mouse() override { return mouse_; }
  void bell() override {}
  int run_child(const std::string& path, const std::vector<std::string>& argv) override;

 private:
  // What the window shows now: the parent's machine or the child's relayed state.
  void show(const Video& video, const RasterExtras& extras, bool full);
  void blit(int row_from, int row_to);  // placement rows to the surface and the screen
  void refresh_surface();               // after a resize: the surface again, all redrawn
  void schedule_blink(const Video& video, const RasterExtras& extras, int64_t now);
  // Waits for events until deadline_us; true when input reached the machine (or the child).
  bool wait_events(int64_t deadline_us);
  void handle(const SDL_Event& event, bool& input);
  void key_down(const SDL_KeyboardEvent& key, bool& input);
  void mouse_moved(int x, int y, uint32_t buttons, bool& input);
  void deliver_key(KeyStroke key);
  void deliver_mouse(const MouseReport& report);
  void screenshot();
  void toggle_fullscreen();
  [[noreturn]] void hang_up(bool display_alive = true);
  void close_window();
  RasterExtras current_extras(int64_t now);
  RasterExtras child_extras(int64_t now);

  SdlLibrary sdl_;  // loaded by attach
  Machine* machine_ = nullptr;
  SDL_Window* window_ = nullptr;
  SDL_Surface* surface_ = nullptr;
  bool attached_ = false;
  bool mouse_ = true;
  pixel::Scaling scaling_ = pixel::Scaling::crisp;
  pixel::Placement place_;
  RgbImage raster_, shown_;        // the raster just drawn, and the one on the screen before it
  std::vector<uint32_t> scratch_;  // a surface that is not 0x00RRGGBB is drawn through this
  std::string drive_path_;
  int64_t blink_next_us_ = -1;  // when the blink phases next change, -1: nothing blinks
  MouseReport last_mouse_{};
  bool mouse_known_ = false;

  // The child program, while one runs.
  bool child_running_ = false;
  bool child_shown_ = false;  // the window shows the child's screen
  int child_fd_ = -1;         // our end of the channel
  ChildScreen child_screen_;
  RelayVideo child_video_;  // what the window shows of the child
  std::atomic<bool> wake_pending_{false};
  uint32_t event_relay_ = 0, event_child_done_ = 0, event_channel_broken_ = 0;  // from the threads
  int child_status_ = -1;
  bool child_done_ = false;
  std::string out_;

  // Waiting on the display connection itself (X11): a wake-up with nothing to do then costs a
  // poll and no event pump. wake_fd_ is written by the child's threads after they push events.
  int display_fd_ = -1;
  int wake_fd_ = -1;
  bool pump_needed_ = true;  // events may sit in the client library's queue (after a draw)
  void wake_window();        // from the threads: an event was pushed
};

void WindowHost::attach(Machine& machine) {
  if (attached_) return;
  machine_ = &machine;
  std::string error;
  if (!sdl_.load(error)) {
    std::fprintf(stderr, "Cannot open a window: %s\n", error.c_str());
    std::exit(1);
  }
  mouse_ = !env_set("ZIB_NOMOUSE");
  const char* scale = std::getenv("ZIB_SCALE");
  if (scale && std::strcmp(scale, "fit") == 0) scaling_ = pixel::Scaling::fit;
  // Signals keep their own meaning (SDL would turn SIGINT and SIGTERM into a quit event).
  sdl_.SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  sdl_.SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  // The window surface straight through the display server (X11: shared memory), no GL
  // renderer (and its threads) behind it: we scale the pixels ourselves.
  sdl_.SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  sdl_.SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  if (!open_display(sdl_)) std::exit(1);
  // Two scan lines for each of the raster's 400 where the desktop has room, else one.
  int height = 2 * kTextDotsY;
  SDL_Rect usable{};
  if (sdl_.GetDisplayUsableBounds(0, &usable) == 0 && usable.h > 0 && usable.h < height + 64)
    height = kTextDotsY;
  const int width = (height * 4 + 1) / 3;
  window_ = sdl_.CreateWindow("ZIB", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window_) {
    std::fprintf(stderr, "Cannot open a window: %s\n", sdl_.GetError());
    sdl_.Quit();
    std::exit(1);
  }
  sdl_.SetWindowMinimumSize(window_, 160, 120);
  sdl_.StopTextInput();                                // keys only: no input method in the way
  sdl_.ShowCursor(mouse_ ? SDL_DISABLE : SDL_ENABLE);  // the driver's cell is the pointer
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (sdl_.GetWindowWMInfo(window_, &info) && info.subsystem == SDL_SYSWM_X11)
    display_fd_ = sdl_.x11_connection(info.info.x11.display);
  wake_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  event_relay_ = sdl_.RegisterEvents(3);
  event_child_done_ = event_relay_ + 1;
  event_channel_broken_ = event_relay_ + 2;
  attached_ = true;

  // The DOS screen: a prompt in the folder and the command that started us.
  char cwd[PATH_MAX];
  drive_path_ = pixel::dos_drive_path(getcwd(cwd, sizeof cwd) ? cwd : "/");
  const pixel::DosPromptScreen prompt = pixel::dos_prompt_screen(drive_path_, command_line());
  machine.video.text = prompt.cells;
  machine.video.cursor_x = prompt.cursor_x;
  machine.video.cursor_y = prompt.cursor_y;
  refresh_surface();
}

void WindowHost::wake_window() {
  if (wake_fd_ < 0) return;
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = write(wake_fd_, &one, sizeof one);
}

void WindowHost::close_window() {
  if (wake_fd_ >= 0) close(wake_fd_);
  wake_fd_ = display_fd_ = -1;
  if (!window_) return;
  sdl_.DestroyWindow(window_);
  window_ = nullptr;
  surface_ = nullptr;
  sdl_.Quit();
}

// The program is done: DOS prints its prompt again, the window shows it a moment (ZIB_LINGER_MS,
// 500 by default; a key, a click or closing the window cuts it short), then goes.
void WindowHost::detach() {
  if (!attached_) return;
  attached_ = false;
  Video& video = machine_->video;
  if (video.mode == 3) {
    pixel::DosPromptScreen screen;
    screen.cells = video.text;
    screen.cursor_x = video.cursor_x;
    screen.cursor_y = video.cursor_y;
    pixel::dos_prompt_after(screen, drive_path_);
    video.text = screen.cells;
    video.cursor_x = screen.cursor_x;
    video.cursor_y = screen.cursor_y;
    video.cursor_visible = true;
    machine_->mouse.show_counter = -1;  // the driver is gone with the program
    present();
    int64_t linger_ms = 500;
    if (const char* v = std::getenv("ZIB_LINGER_MS"))
      linger_ms = std::clamp(std::atoll(v), 0LL, 600000LL);
    const int64_t until = now_us() + linger_ms * 1000;
    SDL_Event event;
    for (int64_t now = now_us(); now < until; now = now_us()) {
      schedule_blink(video, current_extras(now), now);
      int64_t wake = until;
      if (blink_next_us_ >= 0) wake = std::min(wake, blink_next_us_);
      if (sdl_.WaitEventTimeout(&event, static_cast<int>((wake - now + 999) / 1000))) {
        if (event.type == SDL_QUIT || event.type == SDL_KEYDOWN ||
            event.type == SDL_MOUSEBUTTONDOWN ||
            (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE))
          break;
        if (event.type == SDL_WINDOWEVENT) refresh_surface();
      } else if (blink_next_us_ >= 0 && now_us() >= blink_next_us_) {
        present();
      }
    }
  }
  close_window();
}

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
  blink_next_us_ = raster_blinks(video, extras) ? next_blink_change_us(now) : -1;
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
                      surface_->w * 4, surface_->format->format, surface_->pixels, surface_->pitch);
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
  place_ = pixel::place_raster(surface_->w, surface_->h, kTextDotsY, scaling_);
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
// The name is taken with O_EXCL, so an older shot is never written over.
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
      std::fprintf(stderr, "Cannot save a screenshot in %s: %s\n", dir.c_str(),
                   std::strerror(errno));
      return;
    }
    close(fd);
    std::string error;
    if (!write_png(raster_, path, error)) {
      std::fprintf(stderr, "Cannot save %s: %s\n", path.c_str(), error.c_str());
      unlink(path.c_str());
    }
    return;
  }
}

void WindowHost::deliver_key(KeyStroke key) {
  if (child_running_) {
    out_.clear();
    encode_key(key, out_);
    if (child_fd_ >= 0) send_all(child_fd_, out_);
  } else {
    machine_->key_stroke(key);
  }
}

void WindowHost::deliver_mouse(const MouseReport& report) {
  if (child_running_) {
    out_.clear();
    encode_mouse(report, out_);
    if (child_fd_ >= 0) send_all(child_fd_, out_);
  } else {
    machine_->mouse_report(report);
  }
}

void WindowHost::key_down(const SDL_KeyboardEvent& key, bool& input) {
  const uint16_t mod = key.keysym.mod;
  const bool alt = mod & KMOD_ALT, ctrl = mod & KMOD_CTRL, shift = mod & KMOD_SHIFT;
  const SDL_Scancode code = key.keysym.scancode;
  if ((alt && (code == SDL_SCANCODE_RETURN || code == SDL_SCANCODE_KP_ENTER)) ||
      code == SDL_SCANCODE_F11) {
    if (!key.repeat) toggle_fullscreen();
    return;
  }
  if (ctrl && code == SDL_SCANCODE_F5) {
    if (!key.repeat) screenshot();
    return;
  }
  pixel::PcModifiers modifiers;
  modifiers.shift = shift;
  modifiers.ctrl = ctrl;
  modifiers.alt = alt;
  modifiers.caps_lock = mod & KMOD_CAPS;
  const auto stroke = pixel::pc_key_stroke(pc_key_of(code, mod & KMOD_NUM), modifiers);
  if (!stroke) return;  // a key the PC does not have
  deliver_key(*stroke);
  input = true;
}

void WindowHost::mouse_moved(int x, int y, uint32_t buttons, bool& input) {
  if (!mouse_) return;
  int rx = 0, ry = 0;
  pixel::raster_point(raster_, place_, x, y, rx, ry);
  // The raster's dots to the PC's text cells: 9x16 in text mode; 640x400 is 8x16 a cell.
  const int cell_width = raster_.width == kGraphicsDotsX ? kGraphicsDotsX / kColumns : kCellDotsX;
  MouseReport report;
  report.column = std::clamp(rx / cell_width + 1, 1, kColumns);
  report.row = std::clamp(ry / kCellDotsY + 1, 1, kRows);
  report.buttons = pc_buttons(buttons);
  if (mouse_known_ && report.column == last_mouse_.column && report.row == last_mouse_.row &&
      report.buttons == last_mouse_.buttons)
    return;  // the same cell and buttons: nothing for the driver
  last_mouse_ = report;
  mouse_known_ = true;
  deliver_mouse(report);
  input = true;
}

void WindowHost::handle(const SDL_Event& event, bool& input) {
  switch (event.type) {
    case SDL_QUIT:
      hang_up();
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          hang_up();
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
          refresh_surface();
          break;
        default:
          break;
      }
      break;
    case SDL_KEYDOWN:
      key_down(event.key, input);
      break;
    case SDL_MOUSEMOTION:
      mouse_moved(event.motion.x, event.motion.y, event.motion.state, input);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      uint32_t state = sdl_.GetMouseState(nullptr, nullptr);
      // The event's own button, in case the state read lags behind it.
      const uint32_t bit = SDL_BUTTON(event.button.button);
      state = event.type == SDL_MOUSEBUTTONDOWN ? state | bit : state & ~bit;
      mouse_moved(event.button.x, event.button.y, state, input);
      break;
    }
    default:
      if (event.type == event_relay_) {
        wake_pending_ = false;
        bool fresh = false;
        {
          std::lock_guard<std::mutex> guard(child_screen_.lock);
          if (child_screen_.fresh) {
            child_video_ = child_screen_.latest;
            child_screen_.fresh = false;
            fresh = true;
          }
        }
        if (fresh && child_running_) {
          const bool was_shown = child_shown_;
          child_shown_ = true;
          show(child_video_.video, child_extras(now_us()), !was_shown);
        }
      } else if (event.type == event_child_done_) {
        child_done_ = true;
        child_status_ = event.user.code;
      } else if (event.type == event_channel_broken_ && child_running_) {
        // The child broke the protocol: the window is ours again, and the child is ended
        // (a program of ours would end by itself on the shut channel; anything else may not).
        child_shown_ = false;
        if (surface_) {
          sdl_.FillRect(surface_, nullptr, sdl_.MapRGB(surface_->format, 0, 0, 0));
          show(machine_->video, current_extras(now_us()), true);
          sdl_.UpdateWindowSurface(window_);
        }
        if (const int pid = running_child()) kill(pid, SIGHUP);
      }
      break;
  }
}

bool WindowHost::wait_events(int64_t deadline_us) {
  bool input = false;
  SDL_Event event;
  for (;;) {
    const int64_t now = now_us();
    if (blink_next_us_ >= 0 && now >= blink_next_us_) {
      if (child_shown_) {
        show(child_video_.video, child_extras(now), false);
      } else {
        present();
      }
    }
    int64_t wake = deadline_us;
    if (blink_next_us_ >= 0) wake = std::min(wake, blink_next_us_);
    if (display_fd_ >= 0) {
      // Events first: one pump of the display, then whatever it queued.
      if (pump_needed_) {
        pump_needed_ = false;
        sdl_.PumpEvents();
        while (sdl_.PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1)
          handle(event, input);
        if (input || child_done_) return input;
        continue;  // handling may have drawn: look again before sleeping
      }
      const int64_t wait = std::max<int64_t>(wake - now_us(), 0);
      const timespec timeout{static_cast<time_t>(wait / 1000000),
                             static_cast<long>(wait % 1000000) * 1000};
      pollfd fds[2] = {{display_fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
      const int ready = ppoll(fds, wake_fd_ >= 0 ? 2 : 1, &timeout, nullptr);
      if (ready > 0 && (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL))) {
        // The display server is gone, and the window with it: as closing it.
        display_fd_ = -1;
        hang_up(false);
      }
      if (ready > 0) {
        uint64_t count = 0;
        if (fds[1].revents & POLLIN) {
          [[maybe_unused]] const ssize_t n = read(wake_fd_, &count, sizeof count);
        }
        pump_needed_ = true;
        continue;
      }
    } else {
      const int timeout_ms =
          static_cast<int>(std::clamp<int64_t>((wake - now + 999) / 1000, 0, INT_MAX));
      if (sdl_.WaitEventTimeout(&event, timeout_ms)) {
        handle(event, input);
        while (sdl_.PollEvent(&event)) handle(event, input);
        if (input || child_done_) return input;
      }
    }
    if (now_us() >= deadline_us) return input;
  }
}

void WindowHost::pump(int64_t deadline_us) {
  if (!window_) return;
  // An idle poll may end up to a millisecond late, folded into other wake-ups (as the terminal
  // host does); delays keep their precision.
  prctl(PR_SET_TIMERSLACK, machine_->delaying ? 0UL : 1000000UL);
  wait_events(deadline_us);
}

// Closing the window (or losing the display): a running child is told to quit (and made to,
// if it does not within a second), then the program ends as after a hang-up.
void WindowHost::hang_up(bool display_alive) {
  if (child_running_ && child_fd_ >= 0) {
    out_.clear();
    encode_quit(out_);
    send_all(child_fd_, out_);
    const int64_t give_up = now_us() + 1000000;
    while (running_child() != 0 && now_us() < give_up) sdl_.Delay(10);
    if (const int pid = running_child()) kill(pid, SIGKILL);
  }
  if (display_alive) close_window();  // a dead connection cannot even be closed cleanly
  std::_Exit(kHangUpStatus);
}

int WindowHost::run_child(const std::string& path, const std::vector<std::string>& argv) {
  if (!window_) return start_and_wait(path, argv);
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return -1;
  // The child's end survives the exec; ours does not.
  fcntl(fds[1], F_SETFD, 0);
  const std::vector<std::string> env = {std::string(kRelayVariable) + "=" + std::to_string(fds[1]),
                                        mouse_handover(machine_->mouse)};
  child_fd_ = fds[0];
  child_running_ = true;
  child_done_ = false;
  child_status_ = -1;
  child_screen_.fresh = false;

  // The reading thread: messages into child_screen_, one wake-up event at a time. A refused
  // message breaks the channel: the child finds it shut and ends.
  std::thread reader([this, fd = fds[0]] {
    RelayReader relay(RelayReader::From::child);
    RelayMessage message;
    // On the heap: a frame is some 68 KB, and as thread_local it was a block in the static TLS
    // that every thread of every program (chafa's workers too) carried and cleared.
    const auto video = std::make_unique<RelayVideo>();
    char buffer[65536];
    for (;;) {
      const ssize_t n = read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      relay.append(std::string_view(buffer, static_cast<size_t>(n)));
      RelayReader::Result result;
      bool any = false;
      while ((result = relay.next(message, *video)) == RelayReader::Result::message) {
        std::lock_guard<std::mutex> guard(child_screen_.lock);
        child_screen_.latest = *video;
        child_screen_.fresh = true;
        any = true;
      }
      if (any && !wake_pending_.exchange(true)) {
        SDL_Event e{};
        e.type = event_relay_;
        sdl_.PushEvent(&e);
        wake_window();
      }
      if (result == RelayReader::Result::refused) {
        SDL_Event e{};
        e.type = event_channel_broken_;
        sdl_.PushEvent(&e);
        wake_window();
        break;
      }
    }
    shutdown(fd, SHUT_RDWR);
  });
  // The starting thread: the shared program start, which waits for the child's end.
  std::thread starter([this, path, argv, env, child_end = fds[1]] {
    const int status = start_and_wait(path, argv, env);
    close(child_end);
    SDL_Event e{};
    e.type = event_child_done_;
    e.user.code = status;
    sdl_.PushEvent(&e);
    wake_window();
  });

  while (!child_done_) wait_events(now_us() + 1000000);
  starter.join();
  shutdown(fds[0], SHUT_RDWR);
  reader.join();
  close(fds[0]);
  child_fd_ = -1;
  child_running_ = false;
  child_shown_ = false;
  wake_pending_ = false;
  // Our screen again, in full (the child's mode set had cleared it).
  if (surface_) {
    sdl_.FillRect(surface_, nullptr, sdl_.MapRGB(surface_->format, 0, 0, 0));
    show(machine_->video, current_extras(now_us()), true);
    sdl_.UpdateWindowSurface(window_);
  }
  mouse_known_ = false;
  return child_status_;
}

}  // namespace
}  // namespace zib::window

namespace zib {
std::unique_ptr<Host> make_window_host() {
  return std::make_unique<window::WindowHost>();
}
}  // namespace zib
