// window_host.cpp - the emulated PC in a window of its own (SDL2, loaded by attach through
// sdl_library.h), pixel for pixel: attach (the display, the window, the DOS prompt) and detach.
#include "window_host.h"

#include <fcntl.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "host_select.h"
#include "pixel/dos_prompt.h"
#include "window_icon.h"

namespace zib::window {
namespace {

constexpr const char* kWindowClass = "zib";  // the desktop entry's StartupWMClass


bool env_set(const char* name) {
  const char* v = std::getenv(name);
  return v && *v && std::strcmp(v, "0") != 0;
}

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

// Whether SDL's video driver starts without crashing, tried in a child process first: SDL 2.26's
// Wayland driver dies of a null pointer under a compositor that offers no seat (no keyboard
// or pointer). The child connects, starts the driver and leaves.
bool driver_survives(const SdlLibrary& sdl) {
  const pid_t pid = fork();
  if (pid < 0) return true;  // no way to try: trust it
  if (pid == 0) {
    const int devnull = open("/dev/null", O_WRONLY | O_CLOEXEC);  // its complaints are ours
    if (devnull >= 0) dup2(devnull, STDERR_FILENO);
    std::_Exit(sdl.Init(SDL_INIT_VIDEO) == 0 ? 0 : 1);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return !WIFSIGNALED(status);
}

// Connects to the display the environment names: X11 for DISPLAY, Wayland for WAYLAND_DISPLAY,
// X11 first where both are there (SDL_VIDEODRIVER, when the user set it, has the last word).
// Never a console driver that would take over the screen of a machine without a display.
// False with the message written.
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
    const char* named = driver ? driver : std::getenv("SDL_VIDEODRIVER");
    const bool wayland = std::strcmp(named, "wayland") == 0;
    const bool survives = !wayland || driver_survives(sdl);
    if (survives && sdl.Init(SDL_INIT_VIDEO) == 0) return true;
    if (!reasons.empty()) reasons += "; ";
    const char* where = !driver                           ? std::getenv("SDL_VIDEODRIVER")
                        : std::strcmp(driver, "x11") == 0 ? std::getenv("DISPLAY")
                                                          : std::getenv("WAYLAND_DISPLAY");
    reasons += std::string(where) + ": " +
               (survives ? sdl.GetError() : "SDL's Wayland driver crashes there (no seat?)");
    if (survives) sdl.Quit();
  }
  for (char& c : reasons)
    if (c == '\n') c = ' ';
  std::fprintf(stderr, "Cannot open a window: %s\n", reasons.c_str());
  return false;
}

// SDL reaches for the session bus (for an input method, the screensaver), and libdbus, when
// no bus is named, would autolaunch one by running dbus-launch, looked up along PATH. Nothing
// is run on our behalf: without DBUS_SESSION_BUS_ADDRESS and without the user's bus socket
// (XDG_RUNTIME_DIR/bus, which libdbus finds itself) the bus is named as disabled, so that SDL
// goes on without it.
void no_bus_autolaunch() {
  if (const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS"); bus && *bus) return;
  if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && *run == '/') {
    struct stat info {};
    if (stat((std::string(run) + "/bus").c_str(), &info) == 0 && S_ISSOCK(info.st_mode)) return;
  }
  setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
}

}  // namespace

int64_t monotonic_us() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

// As large as the desktop's work area allows at 4:3, less room for the window's frame: a whole
// multiple of the raster's 400 lines from two each up, else the largest size there is (scaled
// by area, every dot kept). 800 lines when the work area is not known.
int WindowHost::default_window_height() {
  constexpr int kFrameWidth = 16, kFrameHeight = 64;  // a window manager's borders and title
  SDL_Rect usable{};
  if (sdl_.GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0)
    return 2 * kTextDotsY;
  const int room = std::min(usable.h - kFrameHeight, ((usable.w - kFrameWidth) * 3 + 2) / 4);
  if (room >= 2 * kTextDotsY) return room - room % kTextDotsY;
  return std::max(room, 120);
}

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
  sdl_.SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  no_bus_autolaunch();
  // The window's class (X11's WM_CLASS, Wayland's app id) is the desktop entry's
  // StartupWMClass, so a desktop puts the window under the entry and its icon.
  setenv("SDL_VIDEO_X11_WMCLASS", kWindowClass, 0);
  setenv("SDL_VIDEO_WAYLAND_WMCLASS", kWindowClass, 0);
  SdlLibrary::tolerate_stale_wakeups();
  if (!open_display(sdl_)) std::exit(1);
  // Under X11 the window surface goes straight through the display server (shared memory), no
  // GL renderer (and its threads) behind it: we scale the pixels ourselves. Wayland has no such
  // surface: there SDL draws ours through a renderer, which it must be allowed to make.
  const char* driver = sdl_.GetCurrentVideoDriver();
  if (driver && std::strcmp(driver, "x11") == 0)
    sdl_.SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  const int height = default_window_height();
  const int width = (height * 4 + 1) / 3;
  window_ = sdl_.CreateWindow(kWindowTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                              SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
  if (!window_) {
    std::fprintf(stderr, "Cannot open a window: %s\n", sdl_.GetError());
    sdl_.Quit();
    std::exit(1);
  }
  sdl_.SetWindowMinimumSize(window_, 160, 120);
  // Its own icon (X11: _NET_WM_ICON), the desktop icon's picture.
  if (SDL_Surface* icon = sdl_.CreateRGBSurfaceWithFormatFrom(
          const_cast<uint8_t*>(kWindowIcon), kWindowIconSize, kWindowIconSize, 32,
          kWindowIconSize * 4, SDL_PIXELFORMAT_RGBA32)) {
    sdl_.SetWindowIcon(window_, icon);
    sdl_.FreeSurface(icon);
  }
  sdl_.ShowWindow(window_);  // shown once it has its icon: a desktop never sees it without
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
  if (!surface_) {  // a window nothing can be drawn in is no window
    std::fprintf(stderr, "Cannot open a window: nothing can be drawn in it (%s)\n",
                 sdl_.GetError());
    close_window();
    std::exit(1);
  }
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
  beeper_.close();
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

}  // namespace zib::window

namespace zib {
std::unique_ptr<Host> make_window_host() {
  return std::make_unique<window::WindowHost>();
}
}  // namespace zib
