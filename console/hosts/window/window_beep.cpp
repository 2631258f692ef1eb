// window_beep.cpp - the beep through SDL audio (window_beep.h).
#include "window_beep.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace zib::window {
namespace {

constexpr int kToneHz = 800;
constexpr int kToneMs = 120;
constexpr int16_t kLevel = 2600;  // of 32767: quiet

}  // namespace

bool Beeper::open() {
  // Audio libraries report a missing device on standard error (ALSA does, loudly): not ours to
  // show, the beep is simply left out. Standard error is ours again straight after.
  const int saved = dup(STDERR_FILENO);
  const int devnull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (saved >= 0 && devnull >= 0) dup2(devnull, STDERR_FILENO);
  bool opened = false;
  if (sdl_.InitSubSystem(SDL_INIT_AUDIO) == 0) {
    SDL_AudioSpec want{}, have{};
    want.freq = 22050;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    device_ = sdl_.OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device_ != 0) {
      rate_ = have.freq;
      sdl_.PauseAudioDevice(device_, 0);
      opened = true;
    }
  }
  if (saved >= 0) {
    dup2(saved, STDERR_FILENO);
    ::close(saved);
  }
  if (devnull >= 0) ::close(devnull);
  return opened;
}

void Beeper::beep() {
  if (state_ == State::untried) state_ = open() ? State::open : State::none;
  if (state_ != State::open || sdl_.GetQueuedAudioSize(device_) > 0) return;
  // A square wave, as the speaker makes it, with a few milliseconds of fade at either end (no
  // click).
  const int samples = rate_ * kToneMs / 1000, fade = rate_ / 200;
  const int period = rate_ / kToneHz;
  std::vector<int16_t> tone(static_cast<size_t>(samples));
  for (int i = 0; i < samples; ++i) {
    const int edge = std::min(i, samples - 1 - i);
    const int level = edge < fade ? kLevel * edge / fade : kLevel;
    tone[i] = static_cast<int16_t>((i % period) < period / 2 ? level : -level);
  }
  sdl_.QueueAudio(device_, tone.data(), static_cast<Uint32>(tone.size() * sizeof(int16_t)));
}

void Beeper::close() {
  if (state_ == State::open) {
    // Closing happens through SDL_Quit, which the window host calls after this.
    sdl_.PauseAudioDevice(device_, 1);
  }
  state_ = State::none;
}

}  // namespace zib::window
