// relay_outbox.cpp - input for a child program, queued, coalesced and sent without blocking.
#include "relay_outbox.h"

#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <cerrno>

#include "relay_protocol.h"

namespace zib::window {

// Input waits in queue_ unencoded, where it can still be merged or dropped, until send_waiting
// turns one item at a time into bytes in wire_. Once there a message must go out whole, because
// the reader finds each message by the length of the one before. flush looks at the socket's
// unread count before and after sending, and those counts drive idle_since_us_, from which the
// stall deadline comes.
void RelayOutbox::key(KeyStroke key) {
  if (keys_ >= kKeys) return;  // as a full BIOS keyboard buffer drops it
  Item item;
  item.key = key;
  queue_.push_back(item);
  ++keys_;
}

void RelayOutbox::mouse(const MouseReport& report) {
  // Only the last item may be merged, so a report never moves ahead of a key queued before it.
  if (!queue_.empty() && queue_.back().kind == Kind::mouse &&
      queue_.back().mouse.buttons == report.buttons) {
    queue_.back().mouse = report;  // a move: only the latest place counts
    return;
  }
  if (mice_ >= kMouseReports) {
    // The newest report is overwritten in its old place, so it goes out ahead of keys queued after
    // that place.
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
  // wire_ is left alone: a message partly sent has to finish before quit can follow it.
  queue_.clear();
  keys_ = mice_ = 0;
  Item item;
  item.kind = Kind::quit;
  queue_.push_back(item);
}

bool RelayOutbox::watch(int fd, int64_t now_us) {
  int unread = 0;
  if (ioctl(fd, SIOCOUTQ, &unread) != 0) unread = 0;
  // The count falls only as the child reads (what we send adds to it).
  if (unread < unread_) idle_since_us_ = -1;
  unread_ = unread;
  const bool pending = unread_ > 0 || waiting();
  if (!pending)
    idle_since_us_ = -1;
  else if (idle_since_us_ < 0)
    idle_since_us_ = now_us;
  return pending;
}

RelayOutbox::Sent RelayOutbox::flush(int fd, int64_t now_us) {
  // This must come before sending: if 100 were unread, the child read 40 and we sent 60, the count
  // would be 100 again and the reading would go unseen.
  watch(fd, now_us);  // what the child read since the last look
  const Sent sent = send_waiting(fd);
  if (sent != Sent::gone) {
    int unread = 0;
    if (ioctl(fd, SIOCOUTQ, &unread) == 0) unread_ = unread;
    if (idle_since_us_ < 0 && (unread_ > 0 || waiting())) idle_since_us_ = now_us;
  }
  return sent;
}

RelayOutbox::Sent RelayOutbox::send_waiting(int fd) {
  for (;;) {
    if (wire_.empty()) {
      if (queue_.empty()) return Sent::all;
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
    // MSG_NOSIGNAL makes a closed peer an error here instead of a SIGPIPE that would end the
    // program.
    const ssize_t n = send(fd, wire_.data(), wire_.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n > 0) {
      // A partial send keeps the rest in wire_, and the loop tries again until the socket takes no
      // more.
      wire_.erase(0, static_cast<size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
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
  unread_ = 0;
  idle_since_us_ = -1;
}

}  // namespace zib::window
