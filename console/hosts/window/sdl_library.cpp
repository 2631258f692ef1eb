// sdl_library.cpp - looking SDL2 up at run time.
#include "sdl_library.h"

#include <X11/Xproto.h>
#include <dlfcn.h>

#include <cstdlib>

namespace zib::window {
namespace {

// The ABI name Debian's libsdl2-2.0-0 (and every SDL 2 build) installs.
constexpr const char* kSdlSoname = "libSDL2-2.0.so.0";

template <typename Function>
bool look_up(void* handle, const char* name, Function& function, std::string& error) {
  // POSIX guarantees that an object pointer from dlsym converts to a function pointer.
  function = reinterpret_cast<Function>(dlsym(handle, name));
  if (function) return true;
  error = std::string(kSdlSoname) + " has no " + name;
  return false;
}

using XErrorHandler = int (*)(Display*, XErrorEvent*);
XErrorHandler previous_x_error_handler = nullptr;

// SDL wakes an event loop that waits with a message to its window, sent over a second
// connection. One sent just before the window is destroyed can reach the server after it, and
// Xlib's default handler ends the program for the BadWindow that comes back: that error alone
// is dropped, every other goes on to the handler there was.
int x_error(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
  return previous_x_error_handler ? previous_x_error_handler(display, error) : 0;
}

}  // namespace

// The library stays loaded to the end of the process: SDL's drivers leave threads and exit
// handlers behind that must not lose their code.
bool SdlLibrary::load(std::string& error) {
  if (handle_) return true;
  void* handle = dlopen(kSdlSoname, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    error = std::string("the SDL2 library cannot be loaded (") + (why ? why : kSdlSoname) + ")";
    return false;
  }
  const bool found =
      look_up(handle, "SDL_ConvertPixels", ConvertPixels, error) &&
      look_up(handle, "SDL_CreateRGBSurfaceWithFormatFrom", CreateRGBSurfaceWithFormatFrom,
              error) &&
      look_up(handle, "SDL_CreateWindow", CreateWindow, error) &&
      look_up(handle, "SDL_Delay", Delay, error) &&
      look_up(handle, "SDL_DestroyWindow", DestroyWindow, error) &&
      look_up(handle, "SDL_FillRect", FillRect, error) &&
      look_up(handle, "SDL_FreeSurface", FreeSurface, error) &&
      look_up(handle, "SDL_GetCurrentVideoDriver", GetCurrentVideoDriver, error) &&
      look_up(handle, "SDL_GetDisplayUsableBounds", GetDisplayUsableBounds, error) &&
      look_up(handle, "SDL_GetError", GetError, error) &&
      look_up(handle, "SDL_GetMouseState", GetMouseState, error) &&
      look_up(handle, "SDL_GetQueuedAudioSize", GetQueuedAudioSize, error) &&
      look_up(handle, "SDL_GetWindowFlags", GetWindowFlags, error) &&
      look_up(handle, "SDL_GetWindowSurface", GetWindowSurface, error) &&
      look_up(handle, "SDL_GetWindowWMInfo", GetWindowWMInfo, error) &&
      look_up(handle, "SDL_Init", Init, error) &&
      look_up(handle, "SDL_InitSubSystem", InitSubSystem, error) &&
      look_up(handle, "SDL_LockSurface", LockSurface, error) &&
      look_up(handle, "SDL_MapRGB", MapRGB, error) &&
      look_up(handle, "SDL_OpenAudioDevice", OpenAudioDevice, error) &&
      look_up(handle, "SDL_PauseAudioDevice", PauseAudioDevice, error) &&
      look_up(handle, "SDL_PeepEvents", PeepEvents, error) &&
      look_up(handle, "SDL_PollEvent", PollEvent, error) &&
      look_up(handle, "SDL_PumpEvents", PumpEvents, error) &&
      look_up(handle, "SDL_PushEvent", PushEvent, error) &&
      look_up(handle, "SDL_QueueAudio", QueueAudio, error) &&
      look_up(handle, "SDL_Quit", Quit, error) &&
      look_up(handle, "SDL_RegisterEvents", RegisterEvents, error) &&
      look_up(handle, "SDL_SetHint", SetHint, error) &&
      look_up(handle, "SDL_SetWindowFullscreen", SetWindowFullscreen, error) &&
      look_up(handle, "SDL_SetWindowIcon", SetWindowIcon, error) &&
      look_up(handle, "SDL_SetWindowMinimumSize", SetWindowMinimumSize, error) &&
      look_up(handle, "SDL_SetWindowTitle", SetWindowTitle, error) &&
      look_up(handle, "SDL_ShowCursor", ShowCursor, error) &&
      look_up(handle, "SDL_ShowWindow", ShowWindow, error) &&
      look_up(handle, "SDL_StopTextInput", StopTextInput, error) &&
      look_up(handle, "SDL_UnlockSurface", UnlockSurface, error) &&
      look_up(handle, "SDL_UpdateWindowSurface", UpdateWindowSurface, error) &&
      look_up(handle, "SDL_UpdateWindowSurfaceRects", UpdateWindowSurfaceRects, error) &&
      look_up(handle, "SDL_WaitEventTimeout", WaitEventTimeout, error);
  if (!found) {
    error = "the SDL2 library is too old (" + error + ")";
    dlclose(handle);
    return false;
  }
  handle_ = handle;
  return true;
}

void SdlLibrary::tolerate_stale_wakeups() {
  // Before SDL's X11 driver starts: it puts its own handler in front and, when it closes its
  // connections, puts back the one it found, which must be ours by then (the BadWindow comes to
  // light as the connection closes). libX11 is the one SDL loads; the reference stays.
  const char* display = std::getenv("DISPLAY");
  if (previous_x_error_handler || !display || !*display) return;
  void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
  if (!x11) return;
  using SetErrorHandler = XErrorHandler (*)(XErrorHandler);
  const auto set_handler = reinterpret_cast<SetErrorHandler>(dlsym(x11, "XSetErrorHandler"));
  if (!set_handler) return;
  previous_x_error_handler = set_handler(x_error);  // Xlib's default, never null
}

int SdlLibrary::x11_connection(Display* display) const {
  // Only ever already loaded (by SDL's X11 driver): RTLD_NOLOAD takes nothing new in.
  void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  if (!x11) return -1;
  using ConnectionNumber = int (*)(Display*);
  const auto number = reinterpret_cast<ConnectionNumber>(dlsym(x11, "XConnectionNumber"));
  const int fd = number ? number(display) : -1;
  dlclose(x11);  // drops only our reference
  return fd;
}

}  // namespace zib::window
