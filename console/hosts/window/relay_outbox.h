// relay_outbox.h - the window's input on its way to a program it started, never blocking.
//
// Used by the window host for the child it shows. The window's thread must stay live whatever
// the child does, and a child that stops reading (stopped, or a program that is not ours)
// fills the socket and would block a plain send. So input waits here and goes out as fast as
// the child takes it: a pointer move replaces a waiting report with the same buttons (the
// latest place is what counts, and no press or release is lost), and at most 15 key strokes
// wait, as many as the BIOS keyboard buffer holds (a full buffer drops the rest, and so does
// this). A child that has read nothing for kStallUs while input waits for it (here, or sent
// and unread on the socket) is stalled, and the window ends it as a broken channel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

#include "machine.h"

namespace zib::window {

class RelayOutbox {
 public:
  static constexpr int64_t kStallUs = 3000000;
  static constexpr size_t kKeys = Machine::kKeyboardSize;
  // Mouse reports that may wait (each with other buttons than the one waiting before it); past
  // that a report replaces the last one waiting, so that the buttons are still the latest.
  static constexpr size_t kMouseReports = 16;

  void key(KeyStroke key);
  void mouse(const MouseReport& report);
  // Quit goes next (after a message begun on the socket); the input waiting is dropped.
  void quit();

  enum class Sent { all, waiting, gone };
  // Sends to fd what it takes now without waiting. all: nothing waits here any more;
  // waiting: the socket is full (poll fd for POLLOUT, then flush again); gone: the peer is.
  Sent flush(int fd, int64_t now_us);
  bool waiting() const { return !wire_.empty() || !queue_.empty(); }
  // Looks at what the child has read of what was sent (the socket's unread count), for the
  // stall; true while input waits, here or unread, so that the caller looks again soon.
  bool watch(int fd, int64_t now_us);
  // When the child will have read nothing for kStallUs while input waits, or -1 when nothing
  // waits.
  int64_t stall_deadline() const { return idle_since_us_ < 0 ? -1 : idle_since_us_ + kStallUs; }
  void clear();

 private:
  enum class Kind : uint8_t { key, mouse, quit };
  struct Item {
    Kind kind = Kind::key;
    KeyStroke key;
    MouseReport mouse;
  };

  Sent send_waiting(int fd);

  std::deque<Item> queue_;
  std::string wire_;  // the message begun on the socket: it goes out whole before any other
  size_t keys_ = 0;   // key strokes in queue_
  size_t mice_ = 0;   // mouse reports in queue_
  int unread_ = 0;    // the socket's count of what the child has not read, last seen
  int64_t idle_since_us_ = -1;  // since when input has waited with nothing read
};

}  // namespace zib::window
