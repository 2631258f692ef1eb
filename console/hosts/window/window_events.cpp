// window_events.cpp - the window host's event loop: SDL's keys, pointer and window events to
// BIOS key strokes and mouse reports (for the machine or the child it shows), the wait on the
// display connection and the child's wake-ups.
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>

#include "pixel/pc_keyboard.h"
#include "program_start.h"
#include "relay_channel.h"
#include "window_host.h"

namespace zib::window {
namespace {

using pixel::PcKey;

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
    case SDL_SCANCODE_KP_MINUS:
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
      return PcKey::del;
    case SDL_SCANCODE_KP_PERIOD:
      return num_lock ? PcKey::period : PcKey::del;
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

}  // namespace

void WindowHost::deliver_key(KeyStroke key) {
  if (child_running_)
    send_key_to_child(key);
  else
    machine_->key_stroke(key);
}

void WindowHost::deliver_mouse(const MouseReport& report) {
  if (child_running_) {
    outbox_.mouse(report);
    send_to_child();
  } else {
    machine_->mouse_report(report);
  }
}

void WindowHost::send_to_child() {
  // A channel gone is the reading thread's to see; nothing waits for it any more.
  if (child_fd_ >= 0 && outbox_.waiting() &&
      outbox_.flush(child_fd_, now_us()) == RelayOutbox::Sent::gone)
    outbox_.clear();
}

void WindowHost::end_broken_child() {
  child_shown_ = false;
  outbox_.clear();
  if (surface_) {
    sdl_.FillRect(surface_, nullptr, sdl_.MapRGB(surface_->format, 0, 0, 0));
    show(machine_->video, current_extras(now_us()), true);
    sdl_.UpdateWindowSurface(window_);
  }
  // A program of ours ends by itself on the shut channel; anything else may not, and a stopped
  // one acts on nothing until it is continued. Killed if still there a second later.
  if (const int pid = running_child()) {
    kill(pid, SIGHUP);
    kill(pid, SIGCONT);
    child_kill_at_us_ = now_us() + 1000000;
  }
}

void WindowHost::key_down(const SDL_KeyboardEvent& key, bool& input) {
  const uint16_t mod = key.keysym.mod;
  const bool alt = mod & KMOD_ALT, ctrl = mod & KMOD_CTRL, shift = mod & KMOD_SHIFT;
  const SDL_Scancode code = key.keysym.scancode;
  if (!key.repeat) clear_notice();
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
      if (event.type == SDL_MOUSEBUTTONDOWN) clear_notice();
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
        bool beep = false;
        {
          std::lock_guard<std::mutex> guard(child_screen_.lock);
          beep = child_screen_.bells > 0;
          child_screen_.bells = 0;
          if (child_screen_.fresh) {
            child_video_ = child_screen_.latest;
            child_screen_.fresh = false;
            fresh = true;
          }
        }
        if (beep) beeper_.beep();
        if (fresh && child_running_) {
          const bool was_shown = child_shown_;
          child_shown_ = true;
          show(child_video_.video, child_extras(now_us()), !was_shown);
        }
      } else if (event.type == event_child_done_) {
        child_done_ = true;
        child_status_ = event.user.code;
      } else if (event.type == event_channel_broken_ && child_running_) {
        end_broken_child();  // the child broke the protocol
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
    // The child: input it has read nothing of for a while breaks its channel (looked at every
    // 100 ms while input waits for it); a child told to end that is still there is killed.
    const bool unread = child_fd_ >= 0 && outbox_.watch(child_fd_, now);
    if (child_running_ && outbox_.stall_deadline() >= 0 && now >= outbox_.stall_deadline())
      end_broken_child();
    if (child_kill_at_us_ >= 0 && now >= child_kill_at_us_) {
      if (const int pid = running_child()) kill(pid, SIGKILL);
      child_kill_at_us_ = -1;
    }
    int64_t wake = deadline_us;
    if (blink_next_us_ >= 0) wake = std::min(wake, blink_next_us_);
    if (unread) wake = std::min(wake, now + 100000);
    if (child_kill_at_us_ >= 0) wake = std::min(wake, child_kill_at_us_);
    const bool to_child = child_fd_ >= 0 && outbox_.waiting();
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
      // The display, the threads' wake-ups and, while input waits for it, room on the child's
      // channel.
      pollfd fds[3] = {{display_fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}, {child_fd_, POLLOUT, 0}};
      if (!to_child) fds[2].fd = -1;
      const int ready = ppoll(fds, 3, &timeout, nullptr);
      if (ready > 0 && (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL))) {
        // The display server is gone, and the window with it: as closing it.
        display_fd_ = -1;
        hang_up(false);
      }
      if (ready > 0 && fds[2].revents) send_to_child();
      if (ready > 0 && (fds[0].revents || fds[1].revents)) {
        uint64_t count = 0;
        if (fds[1].revents & POLLIN) {
          [[maybe_unused]] const ssize_t n = read(wake_fd_, &count, sizeof count);
        }
        pump_needed_ = true;
        continue;
      }
      if (ready > 0) continue;
    } else {
      // No connection to wait on: SDL's own wait, and the channel tried again every 10 ms
      // while input waits for it.
      send_to_child();
      if (to_child) wake = std::min(wake, now + 10000);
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

}  // namespace zib::window
