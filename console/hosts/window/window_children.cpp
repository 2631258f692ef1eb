// window_children.cpp - a program started from the window draws in it: run_child hands it one
// end of a socket pair (relay_channel.h), a thread reads its video state and the window shows
// that, keeps answering and sends it the input until it ends. Closing the window ends the
// program (and a child first) as a hang-up does.
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "mouse_driver.h"
#include "program_start.h"
#include "relay_channel.h"
#include "window_host.h"

namespace zib::window {
namespace {

// True when process pid is stopped (a signal or a tracer): it would hear no quit.
bool stopped(int pid) {
  char path[32];
  std::snprintf(path, sizeof path, "/proc/%d/stat", pid);
  std::FILE* file = std::fopen(path, "r");
  if (!file) return false;
  char line[512] = {};
  const bool read = std::fgets(line, sizeof line, file) != nullptr;
  std::fclose(file);
  const char* end = read ? std::strrchr(line, ')') : nullptr;  // the name may hold anything
  return end && end[1] == ' ' && (end[2] == 'T' || end[2] == 't');
}

}  // namespace

// Closing the window (or losing the display): a running child is told to quit (and made to,
// if it does not within a second, or at once when it is stopped or its channel cannot take the
// message), then the program ends as after a hang-up.
void WindowHost::hang_up(bool display_alive) {
  if (child_running_ && child_fd_ >= 0) {
    outbox_.quit();
    const int pid = running_child();
    if (outbox_.flush(child_fd_, now_us()) == RelayOutbox::Sent::all && !(pid && stopped(pid))) {
      const int64_t give_up = now_us() + 1000000;
      while (running_child() != 0 && now_us() < give_up) sdl_.Delay(10);
    }
    if (const int pid = running_child()) kill(pid, SIGKILL);
  }
  if (display_alive) close_window();  // a dead connection cannot even be closed cleanly
  std::_Exit(kHangUpStatus);
}

// A key for the running child, kept in keys_sent_ (it may end before it reads it); once the
// child has given the keyboard back, for us again.
void WindowHost::send_key_to_child(KeyStroke key) {
  {
    std::lock_guard<std::mutex> guard(child_screen_.lock);
    if (child_screen_.keys_given_back) {
      keys_after_.push_back(key);
      return;
    }
  }
  keys_sent_.push_back(key);
  outbox_.key(key);
  send_to_child();
}

// The child has ended: what it left in its buffer, then what it never received, then what was
// typed after it stopped reading, back in our buffer in that order. A child that never said
// (it crashed, or was ended) took its keys along, unless it could not even be started.
void WindowHost::take_keys_back(bool started) {
  std::vector<KeyStroke> keys;
  {
    std::lock_guard<std::mutex> guard(child_screen_.lock);
    if (child_screen_.keys_given_back) {
      keys = child_screen_.keys_left;
      const size_t received = std::min<size_t>(child_screen_.keys_received, keys_sent_.size());
      keys.insert(keys.end(), keys_sent_.begin() + static_cast<ptrdiff_t>(received),
                  keys_sent_.end());
    } else if (!started) {
      keys = keys_sent_;
    }
  }
  keys.insert(keys.end(), keys_after_.begin(), keys_after_.end());
  keys_sent_.clear();
  keys_after_.clear();
  machine_->give_back_keys(keys);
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
  outbox_.clear();
  child_kill_at_us_ = -1;
  child_running_ = true;
  child_done_ = false;
  child_status_ = -1;
  {
    std::lock_guard<std::mutex> guard(child_screen_.lock);
    child_screen_.fresh = false;
    child_screen_.keys_given_back = false;
    child_screen_.keys_received = 0;
    child_screen_.keys_left.clear();
    child_screen_.bells = 0;
  }
  // One keyboard buffer: the keys waiting in ours are the child's to read first.
  for (const KeyStroke key : machine_->take_keys()) send_key_to_child(key);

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
        if (message.type == RelayType::keys_left) {
          child_screen_.keys_given_back = true;
          child_screen_.keys_received = message.keys_received;
          child_screen_.keys_left = message.keys;
          continue;
        }
        if (message.type == RelayType::bell) {
          ++child_screen_.bells;
          any = true;
          continue;
        }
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
  outbox_.clear();
  child_kill_at_us_ = -1;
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
  take_keys_back(child_status_ != -1);
  return child_status_;
}

}  // namespace zib::window
