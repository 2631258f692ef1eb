// relay_outbox.cpp - input for a child program, queued, coalesced and sent without blocking.
#include "relay_outbox.h"

#include <sys/socket.h>

#include <cerrno>

#include "relay_protocol.h"

namespace zib::window {

void RelayOutbox::key(KeyStroke key) {
  if (keys_ >= kKeys) return;  // as a full BIOS keyboard buffer drops it
  Item item;
  item.key = key;
  queue_.push_back(item);
  ++keys_;
}

void RelayOutbox::mouse(const MouseReport& report) {
  if (!queue_.empty() && queue_.back().kind == Kind::mouse &&
      queue_.back().mouse.buttons == report.buttons) {
    queue_.back().mouse = report;  // a move: only the latest place counts
    return;
  }
  if (mice_ >= kMouseReports) {
    for (auto it = queue_.rbegin(); it != queue_.rend(); ++it)
      if (it->kind == Kind::mouse) {
        it->mouse = report;
        return;
      }
  }
  Item item;
  item.kind = Kind::mouse;
  item.mouse = report;
  queue_.push_back(item);
  ++mice_;
}

void RelayOutbox::quit() {
  if (!queue_.empty() && queue_.front().kind == Kind::quit) return;
  queue_.clear();
  keys_ = mice_ = 0;
  Item item;
  item.kind = Kind::quit;
  queue_.push_back(item);
}

RelayOutbox::Sent RelayOutbox::flush(int fd, int64_t now_us) {
  for (;;) {
    if (wire_.empty()) {
      if (queue_.empty()) {
        full_since_us_ = -1;
        return Sent::all;
      }
      const Item& item = queue_.front();
      switch (item.kind) {
        case Kind::key:
          encode_key(item.key, wire_);
          --keys_;
          break;
        case Kind::mouse:
          encode_mouse(item.mouse, wire_);
          --mice_;
          break;
        case Kind::quit:
          encode_quit(wire_);
          break;
      }
      queue_.pop_front();
    }
    const ssize_t n = send(fd, wire_.data(), wire_.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n > 0) {
      wire_.erase(0, static_cast<size_t>(n));
      full_since_us_ = -1;
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (full_since_us_ < 0) full_since_us_ = now_us;
      return Sent::waiting;
    } else {
      return Sent::gone;
    }
  }
}

void RelayOutbox::clear() {
  queue_.clear();
  wire_.clear();
  keys_ = mice_ = 0;
  full_since_us_ = -1;
}

}  // namespace zib::window
