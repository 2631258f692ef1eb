// terminal_host.cpp - the emulated PC on the user's real terminal: presenting the video state
// (text through the presenter, mode 13h through libchafa) and the input wait.
//
// The host's other parts: terminal_start.cpp (attach), terminal_handover.cpp (raw mode, child
// programs), terminal_restore.cpp (every way out).
#include "terminal_host.h"

#include <poll.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "keyboard_handover.h"
#include "terminal_restore.h"

namespace zib::terminal {

void TerminalHost::write_all(const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(out_fd_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
      pollfd p{out_fd_, POLLOUT, 0};
      poll(&p, 1, 100);
    } else {
      return;  // the terminal is gone; nothing sensible left to do
    }
  }
}

int64_t TerminalHost::now_us() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

void TerminalHost::read_size() {
  winsize ws{};
  if (ioctl(out_fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
    columns_ = ws.ws_col;
    rows_ = ws.ws_row;
    cell_width_ = ws.ws_xpixel / ws.ws_col;
    cell_height_ = ws.ws_ypixel / ws.ws_row;
  }
  text_.set_size(columns_, rows_);
}

bool TerminalHost::check_resize() {
  char buffer[64];
  bool signalled = false, repaint = false;
  ssize_t n;
  while ((n = read(g_resize_pipe[0], buffer, sizeof buffer)) > 0) {
    signalled = true;
    repaint = repaint || std::memchr(buffer, 'r', static_cast<size_t>(n));
  }
  if (!signalled) return false;
  const int old_columns = columns_, old_rows = rows_;
  read_size();
  if (repaint) text_.invalidate();
  if (!repaint && old_columns == columns_ && old_rows == rows_) return false;
  pictures_->invalidate();
  return true;
}

void TerminalHost::detach() {
  if (!attached_) return;
  attached_ = false;
  return_keys(keys_back_fd_, machine_->keyboard);  // what we left, for the parent
  restore_terminal();
  release_signals();
  if (in_fd_ >= 0) close(in_fd_);
  if (out_fd_ >= 0) close(out_fd_);
  if (epoll_fd_ >= 0) close(epoll_fd_);
  in_fd_ = out_fd_ = epoll_fd_ = -1;
}

void TerminalHost::present() {
  if (!attached_ || !g_restore.active) return;
  check_resize();
  const Video& video = machine_->video;
  out_.clear();
  if (video.mode == 0x13) {
    blinking_ = false;
    if (shown_mode_ != 0x13) {
      text_.release(out_);
      text_.invalidate();
    }
    pictures_->render(video.frame, video.dac, columns_, rows_, cell_width_, cell_height_, out_);
    shown_mode_ = 0x13;
  } else {
    if (shown_mode_ == 0x13) {
      pictures_->leave(out_);
      text_.invalidate();
    }
    shown_mode_ = video.mode;
    TextFrame frame;
    frame.cells = video.text;
    frame.cursor_x = video.cursor_x;
    frame.cursor_y = video.cursor_y;
    frame.cursor_visible = video.cursor_visible;
    if (soft_blink_) blinking_ = apply_soft_blink(frame, blink_visible_);
    // The mouse's text cursor, the driver's way: cell AND screen mask XOR cursor mask.
    int column = 0, row = 0;
    if (machine_->mouse_cursor_cell(column, row) && column >= 1 && column <= kColumns && row >= 1 &&
        row <= kRows) {
      uint16_t& cell = frame.cells[(row - 1) * kColumns + (column - 1)];
      cell = static_cast<uint16_t>((cell & machine_->mouse.screen_mask) ^ machine_->mouse.cursor_mask);
    }
    text_.render(frame, out_);
  }
  if (!out_.empty()) write_all(out_);
}

void TerminalHost::deliver(const std::vector<InputEvent>& events) {
  for (const auto& e : events) {
    if (e.kind == InputEvent::Kind::key) {
      machine_->key_stroke(e.key);
    } else {
      MouseReport report;
      report.column = std::clamp(e.column - text_.offset_x(), 1, kColumns);
      report.row = text_.pc_row(e.row);
      report.buttons = e.buttons;
      machine_->mouse_report(report);
    }
  }
}

// Waits with epoll (the terminal and the resize pipe stay registered, so a wait does not set
// up the terminal's poll every time) and reads only when input is there: a read() of an empty
// raw tty costs several times a wait, and a program polling kbhit comes here a thousand times
// a second.
// While the program polls (rather than sleeps in delay), the kernel may end the wait up to a
// millisecond late (timer slack) and fold it into another wake-up: every wake-up costs the
// same whatever the wait (some 15 us in a virtual machine), so an idle poll loop wakes at most
// about 500 times a second instead of 1000. Input still ends the wait at once (keys and mouse
// show without delay), and delays keep the default precision.
void TerminalHost::pump(int64_t deadline_us) {
  if (!attached_ || !g_restore.active) return;
  const bool polling = !machine_->delaying;
  if (polling != slack_for_polling_) {
    prctl(PR_SET_TIMERSLACK, polling ? kPollingSlackNs : 0UL);  // 0: the default again
    slack_for_polling_ = polling;
  }
  for (;;) {
    events_.clear();
    int64_t now = now_us();
    decoder_.expire(now, events_);
    if (!events_.empty()) {
      deliver(events_);
      return;
    }
    if (blinking_ && shown_mode_ == 3 && now >= blink_next_us_) {
      blink_visible_ = !blink_visible_;
      blink_next_us_ = now + kBlinkHalfUs;
      present();
    }
    int64_t wait = std::max<int64_t>(deadline_us - now, 0);
    if (blinking_) wait = std::min(wait, std::max<int64_t>(blink_next_us_ - now, 0));
    const int64_t escape = decoder_.deadline_us();
    if (escape >= 0) wait = std::min(wait, std::max<int64_t>(escape - now, 0));
    const timespec timeout{static_cast<time_t>(wait / 1000000), static_cast<long>(wait % 1000000) * 1000};
    epoll_event ready[2];
    const int count = epoll_pwait2(epoll_fd_, ready, 2, &timeout, nullptr);
    if (count < 0 && errno != EINTR) return;
    bool input = false, hangup = false, resized = false;
    for (int i = 0; i < count; ++i) {
      if (ready[i].data.fd == in_fd_) {
        input = ready[i].events & EPOLLIN;
        hangup = ready[i].events & (EPOLLHUP | EPOLLERR);
      } else {
        resized = true;
      }
    }
    if (input) {
      char buffer[4096];
      ssize_t n;
      do {
        n = read(in_fd_, buffer, sizeof buffer);
        if (n > 0) decoder_.feed(std::string_view(buffer, static_cast<size_t>(n)), now_us(), events_);
      } while (n == static_cast<ssize_t>(sizeof buffer));
      if (!events_.empty()) {
        deliver(events_);
        return;
      }
    }
    if (hangup) {
      // The terminal hung up: nobody can answer any more.
      restore_terminal();
      std::_Exit(129);
    }
    if (resized && check_resize()) present();
    if (now_us() >= deadline_us) return;
  }
}

void TerminalHost::bell() {
  if (attached_ && g_restore.active) write_all("\a");
}

}  // namespace zib::terminal

namespace zib {
std::unique_ptr<Host> make_terminal_host() { return std::make_unique<terminal::TerminalHost>(); }
}  // namespace zib
