// headless.cpp - the headless host (headless.h): a virtual clock, a script of keys and mouse
// reports, and the machine's state open to tests.
#include "headless.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <stdexcept>

#include "machine.h"

namespace zib {
namespace {

struct Event {
  int64_t at_us;
  bool is_key;
  KeyStroke key;
  MouseReport mouse;
};

}  // namespace

struct Headless::Impl {
  HeadlessOptions options;
  int64_t now_us = 0;
  int64_t last_scheduled_us = 0;
  int64_t idle_us = 0;  // polling time with an empty script
  std::deque<Event> script;
  std::string real_stdout;
  int bells = 0;
  int presents = 0;
  std::function<void()> tick;
  std::function<int(const std::string&, const std::vector<std::string>&)> spawn;
  Machine* machine = nullptr;
  FILE* original_stdout = nullptr;
  FILE* capture = nullptr;

  void schedule(Event e, int64_t after_ms) {
    const int64_t base = script.empty() ? std::max(now_us, last_scheduled_us) : last_scheduled_us;
    e.at_us = base + std::max<int64_t>(after_ms, 0) * 1000;
    last_scheduled_us = e.at_us;
    script.push_back(e);
  }

  // Delivers the events due by now; a key waits while the BIOS buffer is full.
  bool deliver() {
    bool any = false;
    while (!script.empty() && script.front().at_us <= now_us) {
      const Event& e = script.front();
      if (e.is_key) {
        if (machine->keyboard.size() >= Machine::kKeyboardSize) break;
        machine->key_stroke(e.key);
      } else {
        machine->mouse_report(e.mouse);
      }
      script.pop_front();
      any = true;
    }
    if (any) idle_us = 0;
    return any;
  }
};

namespace {

class HeadlessHost final : public Host {
 public:
  explicit HeadlessHost(Headless::Impl& impl) : impl_(impl) {}

  void attach(Machine& machine) override { impl_.machine = &machine; }
  void detach() override {}
  int64_t now_us() override { return impl_.now_us; }
  void present() override { ++impl_.presents; }
  bool has_mouse() override { return impl_.options.mouse; }
  void bell() override { ++impl_.bells; }

  void pump(int64_t deadline_us) override {
    Machine& m = *impl_.machine;
    const bool poll = !m.delaying;
    bool delivered = impl_.deliver();
    if (deadline_us <= impl_.now_us) return;  // only a look at what waits
    // A key that waits for room in a full BIOS buffer holds up the whole script: a program that
    // polls without reading keys (a mouse drag) is then as stuck as one with no script left.
    auto stuck = [&] {
      return impl_.script.empty() || (impl_.script.front().is_key &&
                                      m.keyboard.size() >= Machine::kKeyboardSize);
    };
    if (!delivered) {
      // Time runs to the next event or the deadline, whichever comes first.
      int64_t until = deadline_us;
      if (!stuck()) until = std::min(until, std::max(impl_.script.front().at_us, impl_.now_us));
      if (poll && stuck()) impl_.idle_us += until - impl_.now_us;
      impl_.now_us = until;
      delivered = impl_.deliver();
    }
    if (impl_.tick) impl_.tick();
    if (poll && !delivered && stuck() && impl_.idle_us > impl_.options.idle_limit_ms * 1000)
      throw ScriptExhausted();
  }

  int run_child(const std::string& path, const std::vector<std::string>& argv) override {
    if (!impl_.spawn) return -1;
    return impl_.spawn(path, argv);
  }

 private:
  Headless::Impl& impl_;
};

ssize_t capture_write(void* cookie, const char* data, size_t size) {
  static_cast<Headless::Impl*>(cookie)->real_stdout.append(data, size);
  return static_cast<ssize_t>(size);
}

}  // namespace

Headless::Headless(HeadlessOptions options) : impl_(new Impl) {
  impl_->options = std::move(options);
  // The real standard output, as a program sees it before it takes the screen: kept here.
  std::fflush(stdout);
  impl_->original_stdout = stdout;
  cookie_io_functions_t functions{};
  functions.write = capture_write;
  impl_->capture = fopencookie(impl_, "w", functions);
  if (impl_->capture) {
    setvbuf(impl_->capture, nullptr, _IONBF, 0);
    stdout = impl_->capture;
  }

  install_machine(std::make_unique<HeadlessHost>(*impl_));
  Machine& m = machine();
  impl_->machine = &m;
  const auto& screen = impl_->options.dos_screen;
  if (screen.empty())
    m.video.text.fill(0x0720);
  else
    for (size_t i = 0; i < m.video.text.size(); ++i)
      m.video.text[i] = i < screen.size() ? screen[i] : 0x0720;
  m.video.cursor_x = std::clamp(impl_->options.cursor_x, 1, kColumns);
  m.video.cursor_y = std::clamp(impl_->options.cursor_y, 1, kRows);
}

Headless::~Headless() {
  install_machine(nullptr);  // gives standard output back to the capture, then it goes
  if (impl_->capture) {
    if (stdout == impl_->capture) stdout = impl_->original_stdout;
    std::fclose(impl_->capture);
  }
  delete impl_;
}

void Headless::key(int character, int scan, int64_t after_ms) {
  impl_->schedule({0, true, {static_cast<uint8_t>(character), static_cast<uint8_t>(scan)}, {}},
                  after_ms);
}

void Headless::text(const std::string& keys, int64_t after_ms) {
  for (size_t i = 0; i < keys.size(); ++i) key(static_cast<uint8_t>(keys[i]), 0, i ? 0 : after_ms);
}

void Headless::extended(int scan, int64_t after_ms) {
  key(0, scan, after_ms);
}

void Headless::mouse(int column, int row, unsigned buttons, int64_t after_ms) {
  impl_->schedule({0, false, {}, {column, row, buttons}}, after_ms);
}

int64_t Headless::now_ms() const {
  return impl_->now_us / 1000;
}

uint16_t Headless::cell(int x, int y) const {
  if (x < 1 || x > kColumns || y < 1 || y > kRows) return 0;
  return impl_->machine->video.text[(y - 1) * kColumns + (x - 1)];
}

std::string Headless::row_text(int y) const {
  std::string row;
  for (int x = 1; x <= kColumns; ++x) row += static_cast<char>(character(x, y));
  return row;
}

int Headless::cursor_x() const {
  return impl_->machine->video.cursor_x;
}
int Headless::cursor_y() const {
  return impl_->machine->video.cursor_y;
}
bool Headless::cursor_visible() const {
  return impl_->machine->video.cursor_visible;
}
int Headless::video_mode() const {
  return impl_->machine->video.mode;
}
const uint8_t* Headless::frame() const {
  return impl_->machine->video.frame.data();
}
const uint8_t* Headless::dac() const {
  return impl_->machine->video.dac.data();
}
bool Headless::mouse_cursor_shown() const {
  int column = 0, row = 0;
  return impl_->machine->mouse_cursor_cell(column, row);
}

std::string Headless::real_stdout() const {
  return impl_->real_stdout;
}
int Headless::bells() const {
  return impl_->bells;
}
int Headless::presents() const {
  return impl_->presents;
}

void Headless::on_tick(std::function<void()> hook) {
  impl_->tick = std::move(hook);
}
void Headless::on_interrupt(std::function<void(int, const REGPACK&)> hook) {
  impl_->machine->interrupt_observer = std::move(hook);
}
void Headless::on_spawn(
    std::function<int(const std::string&, const std::vector<std::string>&)> hook) {
  impl_->spawn = std::move(hook);
}

}  // namespace zib
