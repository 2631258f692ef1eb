// window_beep.h - the PC speaker's beep in a window: BEL and a full keyboard buffer.
//
// Used by the window host. The first beep opens SDL's audio; where there is no sound device the
// beep is left out, silently, for the rest of the run (a PC without a speaker says nothing).
#pragma once

#include "sdl_library.h"

namespace zib::window {

class Beeper {
 public:
  explicit Beeper(const SdlLibrary& sdl) : sdl_(sdl) {}
  Beeper(const Beeper&) = delete;
  Beeper& operator=(const Beeper&) = delete;

  // A short quiet tone (about 800 Hz for 120 ms), unless one is still sounding.
  void beep();
  // The device closed, before SDL is shut down.
  void close();

 private:
  bool open();

  const SdlLibrary& sdl_;
  enum class State { untried, open, none } state_ = State::untried;
  SDL_AudioDeviceID device_ = 0;
  int rate_ = 0;
};

}  // namespace zib::window
