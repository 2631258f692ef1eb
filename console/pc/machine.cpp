// machine.cpp - the emulated PC of the process: attach at first use, the DOS console on
// standard output, presenting, the keyboard buffer and the timer.
#include "machine.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ansi.h"

namespace zib {

static_assert(std::endian::native == std::endian::little,
              "the text buffer's byte view (character, attribute) needs a little-endian host");

namespace {

Machine* g_machine = nullptr;  // the process's one machine; owned here, deleted on replace
bool g_atexit_registered = false;

constexpr int64_t kIdleSliceUs = 1000;     // kbhit gives up about a millisecond
constexpr int64_t kQuietSliceUs = 4000;    // ... or a little more once all has been quiet
constexpr int64_t kQuietAfterUs = 250000;  // for this long (input still wakes it at once)
constexpr int64_t kStillShare = 8;         // a still machine's slice: this share of the spell
constexpr int64_t kStillSliceUs = 250000;  // ... up to this; getch waits in slices of this
constexpr int64_t kResyncUs = 200000;      // a delay chain this far behind starts afresh

void shutdown_at_exit() {
  if (g_machine) g_machine->shutdown();
}

#ifndef __EMSCRIPTEN__
// Standard output after attach: every byte to the DOS console, '\n' as CR LF as DOS text
// mode writes it.
ssize_t console_write(void* cookie, const char* data, size_t size) {
  auto* m = static_cast<Machine*>(cookie);
  AnsiConsole& console = m->console();
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == '\n') console.put('\r');
    console.put(static_cast<uint8_t>(data[i]));
  }
  return static_cast<ssize_t>(size);
}
#endif

}  // namespace

// What the host was last asked to show.
struct Machine::Snapshot {
  Video video;
  bool mouse_shown = false;
  int mouse_column = 0, mouse_row = 0;
};

Machine::Machine(std::unique_ptr<Host> host)
    : host_(std::move(host)),
      console_(std::make_unique<AnsiConsole>(video)),
      last_(std::make_unique<Snapshot>()) {
  video.text.fill(0x0720);
  // The VGA's first sixteen colour registers hold the text colours.
  static constexpr uint8_t kText[16][3] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                                           {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                                           {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                                           {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
  for (int i = 0; i < 16; ++i)
    for (int c = 0; c < 3; ++c) video.dac[i * 3 + c] = kText[i][c];
  console_->on_bell = [this] { host_->bell(); };
  console_->on_report = [this](std::string_view answer) {
    for (char c : answer) key_stroke({static_cast<uint8_t>(c), 0});
  };
}

Machine::~Machine() {
  shutdown();
}

void Machine::ensure_attached() {
  if (attached_ || shut_down_) return;
  attached_ = true;
  host_->attach(*this);
  video.cursor_x = std::clamp(video.cursor_x, 1, kColumns);
  video.cursor_y = std::clamp(video.cursor_y, 1, kRows);
  const uint16_t under_cursor = video.text[(video.cursor_y - 1) * kColumns + (video.cursor_x - 1)];
  crt.start_attribute = static_cast<uint8_t>(under_cursor >> 8);
  crt.attribute = crt.start_attribute;
  mouse.installed = host_->has_mouse();
  last_->video.mode = -1;  // nothing shown yet: the first chance to present always does

  // Standard output becomes the DOS console: unbuffered, every byte through the ANSI driver.
  stdout_by_host_ = host_->take_standard_output(*this);
#ifndef __EMSCRIPTEN__
  if (!stdout_by_host_) {
    cookie_io_functions_t functions{};
    functions.write = console_write;
    FILE* console = fopencookie(this, "w", functions);
    if (console) {
      setvbuf(console, nullptr, _IONBF, 0);
      std::fflush(stdout);
      saved_stdout_ = stdout;
      console_stdout_ = console;
      stdout = console;
    }
  }
#endif
  if (!g_atexit_registered) {
    g_atexit_registered = true;
    std::atexit(shutdown_at_exit);
  }
}

void Machine::shutdown() {
  if (shut_down_) return;
  shut_down_ = true;
  if (!attached_) return;
  present_if_changed();
  if (stdout_by_host_) host_->give_back_standard_output();
#ifndef __EMSCRIPTEN__
  if (console_stdout_) {
    std::fflush(console_stdout_);
    if (stdout == console_stdout_) stdout = saved_stdout_;
    std::fclose(console_stdout_);
    console_stdout_ = nullptr;
  }
#endif
  host_->detach();
}

bool Machine::video_changed() const {
  const Video& old = last_->video;
  int column = 0, row = 0;
  const bool shown = mouse_cursor_cell(column, row);
  if (shown != last_->mouse_shown) return true;
  if (shown && (column != last_->mouse_column || row != last_->mouse_row)) return true;
  if (video.mode != old.mode || video.cursor_x != old.cursor_x || video.cursor_y != old.cursor_y ||
      video.cursor_visible != old.cursor_visible)
    return true;
  if (video.mode == 0x13) return video.frame != old.frame || video.dac != old.dac;
  return video.text != old.text;
}

void Machine::present() {
  host_->present();
  last_->video.mode = video.mode;
  last_->video.cursor_x = video.cursor_x;
  last_->video.cursor_y = video.cursor_y;
  last_->video.cursor_visible = video.cursor_visible;
  if (video.mode == 0x13) {
    last_->video.frame = video.frame;
    last_->video.dac = video.dac;
  } else {
    last_->video.text = video.text;
  }
  last_->mouse_shown = mouse_cursor_cell(last_->mouse_column, last_->mouse_row);
}

void Machine::present_if_changed() {
  if (video_changed()) present();
}

void Machine::key_stroke(KeyStroke key) {
  ++inputs_;
  if (keyboard.size() < kKeyboardSize)
    keyboard.push_back(key);
  else
    bell();  // the BIOS beeps at a key that finds the buffer full
}

std::vector<KeyStroke> Machine::take_keys() {
  std::vector<KeyStroke> keys(keyboard.begin(), keyboard.end());
  keyboard.clear();
  return keys;
}

void Machine::give_back_keys(const std::vector<KeyStroke>& keys) {
  if (keys.empty()) return;
  ++inputs_;
  keyboard.insert(keyboard.begin(), keys.begin(), keys.end());
  if (keyboard.size() > kKeyboardSize) keyboard.resize(kKeyboardSize);
}

// The idle rule: a program polling with nothing to do gives up about a millisecond.
//
// The host's pump returns as soon as input arrives, so the slice only bounds how late a
// change that comes without input would show. The hosts keep blinking inside their own wait,
// and the programs change nothing while they poll without input, with one exception: a held
// mouse button, which a polling program acts on at every pass (a held scroll arrow repeats).
// So a quiet spell (no input, nothing drawn) lengthens the slice a little while a button is
// held, and otherwise lets it grow with the spell, to an eighth of it at most kStillSliceUs:
// few wake-ups for a program waiting at its menu, no added latency for input.
int64_t Machine::poll_slice(int64_t now) const {
  const int64_t quiet = now - quiet_since_us_;
  if (quiet < kQuietAfterUs) return kIdleSliceUs;
  if (mouse.buttons != 0) return kQuietSliceUs;
  return std::clamp(quiet / kStillShare, kQuietSliceUs, kStillSliceUs);
}

void Machine::poll_input() {
  deadline_valid_ = false;
  const int64_t now = host_->now_us();
  // Drawing or input since the last poll (input may have come in getch or a delay) ends the
  // quiet spell.
  if (video_changed()) {
    present();
    quiet_since_us_ = now;
  }
  if (inputs_ != inputs_seen_) quiet_since_us_ = now;
  inputs_seen_ = inputs_;
  host_->pump(now + poll_slice(now));
  if (inputs_ != inputs_seen_) quiet_since_us_ = host_->now_us();
  inputs_seen_ = inputs_;
}

bool Machine::key_waiting() {
  if (pending_scan >= 0 || !keyboard.empty()) return true;
  poll_input();
  return !keyboard.empty();
}

int Machine::read_key() {
  deadline_valid_ = false;
  if (pending_scan >= 0) {
    const int scan = pending_scan;
    pending_scan = -1;
    return scan;
  }
  while (keyboard.empty()) {
    present_if_changed();
    // Nothing of the program runs until a key comes: the wait is as long as a still poll's.
    host_->pump(host_->now_us() + kStillSliceUs);
  }
  const KeyStroke key = keyboard.front();
  keyboard.pop_front();
  if (key.character == 0) {
    pending_scan = key.scan;
    return 0;
  }
  return key.character;
}

// Sleeps to a running deadline: each delay ends ms after the previous one's end, so drawing
// between delays does not stretch a sequence. A chain that fell far behind (the program
// worked or waited for input in between) starts afresh from now.
void Machine::delay_ms(unsigned ms) {
  present_if_changed();
  const int64_t now = host_->now_us();
  if (!deadline_valid_ || deadline_us_ < now - kResyncUs) deadline_us_ = now;
  deadline_valid_ = true;
  deadline_us_ += static_cast<int64_t>(ms) * 1000;
  delaying = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{delaying};
  // Input keeps arriving in the BIOS buffer while we sleep.
  while (host_->now_us() < deadline_us_) host_->pump(deadline_us_);
  quiet_since_us_ = host_->now_us();
}

Machine& machine() {
  if (!g_machine) {
    auto host = make_program_host();
    if (!host) {
      std::fprintf(stderr, "no host\n");
      std::exit(1);
    }
    g_machine = new Machine(std::move(host));
  }
  return *g_machine;
}

void install_machine(std::unique_ptr<Host> host) {
  Machine* old = g_machine;
  g_machine = nullptr;
  if (old) {
    old->shutdown();
    delete old;
  }
  if (host) g_machine = new Machine(std::move(host));
}

// The machine, attached: what every console, BIOS and mouse entry point works on.
Machine& attached_machine() {
  Machine& m = machine();
  m.ensure_attached();
  return m;
}

}  // namespace zib
