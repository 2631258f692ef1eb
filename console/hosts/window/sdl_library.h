// sdl_library.h - SDL2, loaded when a window is asked for.
//
// The programs are not linked with SDL: SDL2 pulls in X11, Wayland, audio and D-Bus libraries
// that would double the resident memory of every program in a terminal. The window host loads
// it by its soname (the dynamic loader's own search, never the current directory or PATH) and
// calls it through this table, whose pointer types come from SDL's own header.
#pragma once

#include <SDL.h>
#include <SDL_syswm.h>

#include <string>

namespace zib::window {

struct SdlLibrary {
  // Loads libSDL2 and looks up every function below; false with the reason in error.
  bool load(std::string& error);
  // Keeps a stale wake-up of SDL's from ending the program (see x_error): called before SDL
  // starts its video, where DISPLAY is set.
  static void tolerate_stale_wakeups();
  // The X connection's file descriptor, or -1 (libX11 is there when SDL's X11 driver is).
  int x11_connection(Display* display) const;

  decltype(&SDL_ConvertPixels) ConvertPixels = nullptr;
  decltype(&SDL_CreateRGBSurfaceWithFormatFrom) CreateRGBSurfaceWithFormatFrom = nullptr;
  decltype(&SDL_CreateWindow) CreateWindow = nullptr;
  decltype(&SDL_Delay) Delay = nullptr;
  decltype(&SDL_DestroyWindow) DestroyWindow = nullptr;
  decltype(&SDL_FillRect) FillRect = nullptr;
  decltype(&SDL_FreeSurface) FreeSurface = nullptr;
  decltype(&SDL_GetCurrentVideoDriver) GetCurrentVideoDriver = nullptr;
  decltype(&SDL_GetDisplayUsableBounds) GetDisplayUsableBounds = nullptr;
  decltype(&SDL_GetError) GetError = nullptr;
  decltype(&SDL_GetMouseState) GetMouseState = nullptr;
  decltype(&SDL_GetQueuedAudioSize) GetQueuedAudioSize = nullptr;
  decltype(&SDL_GetWindowFlags) GetWindowFlags = nullptr;
  decltype(&SDL_GetWindowSurface) GetWindowSurface = nullptr;
  decltype(&SDL_GetWindowWMInfo) GetWindowWMInfo = nullptr;
  decltype(&SDL_Init) Init = nullptr;
  decltype(&SDL_InitSubSystem) InitSubSystem = nullptr;
  decltype(&SDL_LockSurface) LockSurface = nullptr;
  decltype(&SDL_MapRGB) MapRGB = nullptr;
  decltype(&SDL_OpenAudioDevice) OpenAudioDevice = nullptr;
  decltype(&SDL_PauseAudioDevice) PauseAudioDevice = nullptr;
  decltype(&SDL_PeepEvents) PeepEvents = nullptr;
  decltype(&SDL_PollEvent) PollEvent = nullptr;
  decltype(&SDL_PumpEvents) PumpEvents = nullptr;
  decltype(&SDL_PushEvent) PushEvent = nullptr;
  decltype(&SDL_QueueAudio) QueueAudio = nullptr;
  decltype(&SDL_Quit) Quit = nullptr;
  decltype(&SDL_RegisterEvents) RegisterEvents = nullptr;
  decltype(&SDL_SetHint) SetHint = nullptr;
  decltype(&SDL_SetWindowFullscreen) SetWindowFullscreen = nullptr;
  decltype(&SDL_SetWindowIcon) SetWindowIcon = nullptr;
  decltype(&SDL_SetWindowMinimumSize) SetWindowMinimumSize = nullptr;
  decltype(&SDL_SetWindowTitle) SetWindowTitle = nullptr;
  decltype(&SDL_ShowWindow) ShowWindow = nullptr;
  decltype(&SDL_ShowCursor) ShowCursor = nullptr;
  decltype(&SDL_StopTextInput) StopTextInput = nullptr;
  decltype(&SDL_UnlockSurface) UnlockSurface = nullptr;
  decltype(&SDL_UpdateWindowSurface) UpdateWindowSurface = nullptr;
  decltype(&SDL_UpdateWindowSurfaceRects) UpdateWindowSurfaceRects = nullptr;
  decltype(&SDL_WaitEventTimeout) WaitEventTimeout = nullptr;

 private:
  void* handle_ = nullptr;
};

}  // namespace zib::window
