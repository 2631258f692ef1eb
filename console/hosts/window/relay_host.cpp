// relay_host.cpp - the host of a program started from a window: it draws through its parent.
//
// The video state goes to the parent over the channel after every change; key strokes, mouse
// reports and "quit" come back. The parent owns the window, the blink and the DOS screen; this
// side starts with a blank screen, as a program started by another finds it. A channel that
// ends or breaks (the parent gone, a refused message) ends the program as a hang-up does, and
// the parent's death sends us SIGHUP even while we are busy elsewhere.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "host_select.h"
#include "machine.h"
#include "mouse_driver.h"
#include "relay_channel.h"
#include "relay_protocol.h"
#include "vga_raster.h"

namespace zib::window {
namespace {

constexpr int kHangUpStatus = 128 + SIGHUP;

class RelayHost final : public Host {
 public:
  explicit RelayHost(int fd) : fd_(fd), reader_(RelayReader::From::parent) {}
  ~RelayHost() override {
    if (fd_ >= 0) close(fd_);
  }

  void attach(Machine& machine) override {
    machine_ = &machine;
    // Ours alone: not passed on to programs we start, and no longer named to them.
    fcntl(fd_, F_SETFD, FD_CLOEXEC);
    unsetenv(kRelayVariable);
    const pid_t parent = getppid();
    prctl(PR_SET_PDEATHSIG, SIGHUP);
    if (getppid() != parent) std::_Exit(kHangUpStatus);  // the parent went before we asked
    machine.video.text.fill(0x0720);
    machine.video.cursor_x = machine.video.cursor_y = 1;
    inherit_mouse(machine_->mouse);  // pressed before we ran: held, no new press
  }

  // The end: what came but was not read yet is read, and the keys left in the buffer go back to
  // the parent with the count of those received (a key sent after this never arrived; the
  // parent keeps it).
  void detach() override {
    if (!machine_ || detached_) return;
    detached_ = true;
    char buffer[4096];
    ssize_t n;
    while ((n = recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT)) > 0)
      reader_.append(std::string_view(buffer, static_cast<size_t>(n)));
    deliver(false);
    out_.clear();
    encode_keys_left(keys_received_, machine_->keyboard, out_);
    send_all(fd_, out_);
  }

  int64_t now_us() override {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
  }

  void present() override {
    out_.clear();
    encode_video(machine_->video, raster_extras(*machine_, now_us()), out_);
    if (!send_all(fd_, out_)) std::_Exit(kHangUpStatus);
  }

  void pump(int64_t deadline_us) override {
    for (;;) {
      if (deliver()) return;
      const int64_t wait = std::max<int64_t>(deadline_us - now_us(), 0);
      const timespec timeout{static_cast<time_t>(wait / 1000000),
                             static_cast<long>(wait % 1000000) * 1000};
      pollfd p{fd_, POLLIN, 0};
      const int ready = ppoll(&p, 1, &timeout, nullptr);
      if (ready < 0 && errno != EINTR) std::_Exit(kHangUpStatus);
      if (ready > 0) {
        char buffer[4096];
        const ssize_t n = read(fd_, buffer, sizeof buffer);
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) std::_Exit(kHangUpStatus);
        if (n > 0) reader_.append(std::string_view(buffer, static_cast<size_t>(n)));
        continue;
      }
      if (now_us() >= deadline_us) return;
    }
  }

  bool has_mouse() override {
    const char* v = std::getenv("ZIB_NOMOUSE");
    return !(v && *v && std::strcmp(v, "0") != 0);
  }

  void bell() override {  // the window's beep
    out_.clear();
    encode_bell(out_);
    send_all(fd_, out_);
  }

  // The window has one screen and one channel: a program started from here would have no
  // way to draw, so it cannot be started (as when DOS had no memory left for it).
  int run_child(const std::string&, const std::vector<std::string>&) override { return -1; }

 private:
  // Hands the machine every whole message read; true when any input arrived.
  // running: false at the end, where a quit or a broken channel no longer ends anything.
  bool deliver(bool running = true) {
    bool any = false;
    for (;;) {
      RelayMessage message;
      const RelayReader::Result result = reader_.next(message, unused_);
      if (result == RelayReader::Result::refused) {
        if (running) std::_Exit(kHangUpStatus);
        return any;
      }
      if (result == RelayReader::Result::more) return any;
      switch (message.type) {
        case RelayType::key:
          ++keys_received_;
          machine_->key_stroke(message.key);
          break;
        case RelayType::mouse:
          machine_->mouse_report(message.mouse);
          break;
        case RelayType::quit:
          if (running) std::_Exit(kHangUpStatus);
          break;
        case RelayType::video:
        case RelayType::keys_left:
        case RelayType::bell:
          break;  // never from the parent: the reader refuses them
      }
      any = true;
    }
  }

  int fd_;
  Machine* machine_ = nullptr;
  RelayReader reader_;
  RelayVideo unused_;  // the parent never sends video
  std::string out_;
  uint32_t keys_received_ = 0;  // key strokes the parent sent that reached the machine
  bool detached_ = false;
};

}  // namespace
}  // namespace zib::window

namespace zib {

bool parent_channel_present() {
  return window::trusted_parent_channel() >= 0;
}

std::unique_ptr<Host> make_relay_host() {
  const int fd = window::trusted_parent_channel();
  if (fd < 0) return nullptr;
  return std::make_unique<window::RelayHost>(fd);
}

}  // namespace zib
