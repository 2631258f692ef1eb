// window_host.h - the window host's class, shared by the files it is made of.
//
// The video state goes through the VGA raster and is scaled into the window's surface (4:3,
// area-weighted, see screen_fit.h); only the rows that changed are drawn and sent. Keys
// become BIOS key strokes through the PC keyboard table, the pointer and buttons the mouse
// driver's report. Alt+Enter and F11 toggle full screen and Ctrl+F5 saves the raster as a PNG;
// those never reach the program. The screen the program starts on is a DOS prompt (a window
// has no shell screen to save), and when it ends the prompt comes back before the window goes.
//
// A program started from the window draws in it: run_child hands it one end of a socket pair
// (relay_channel.h), a thread reads its video state and the window shows that, keeps
// answering and sends it the input until it ends. Closing the window ends the program (and a
// child first) as a hang-up does: status 129.
#pragma once

#include <atomic>
#include <csignal>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "machine.h"
#include "pixel/screen_fit.h"
#include "relay_outbox.h"
#include "relay_protocol.h"
#include "sdl_library.h"
#include "window_beep.h"
#include "vga_raster.h"

namespace zib::window {

inline constexpr int kHangUpStatus = 128 + SIGHUP;
inline constexpr const char* kWindowTitle = "ZIB";

int64_t monotonic_us();

// What a child program relays, handed from the reading thread to the window's.
struct ChildScreen {
  std::mutex lock;
  RelayVideo latest;
  bool fresh = false;  // latest has not been shown yet
  // The child's last word on the keyboard: it has stopped reading keys, had received
  // keys_received of those sent, and left keys_left in its buffer.
  int bells = 0;  // beeps the child asked for, not yet sounded
  bool keys_given_back = false;
  uint32_t keys_received = 0;
  std::vector<KeyStroke> keys_left;
};

// The Host in a window. Its parts: attach and detach in window_host.cpp, drawing in
// window_draw.cpp, the event loop in window_events.cpp, the programs it starts (the parent's
// side of the relay) in window_children.cpp.
class WindowHost final : public Host {
 public:
  ~WindowHost() override { close_window(); }

  void attach(Machine& machine) override;
  void detach() override;
  int64_t now_us() override { return monotonic_us(); }
  void present() override;
  void pump(int64_t deadline_us) override;
  bool has_mouse() override { return mouse_; }
  void bell() override { beeper_.beep(); }
  int run_child(const std::string& path, const std::vector<std::string>& argv) override;

 private:
  // What the window shows now: the parent's machine or the child's relayed state.
  void show(const Video& video, const RasterExtras& extras, bool full);
  void blit(int row_from, int row_to);  // placement rows to the surface and the screen
  void refresh_surface();               // after a resize: the surface again, all redrawn
  void schedule_blink(const Video& video, const RasterExtras& extras, int64_t now);
  // Waits for events until deadline_us; true when input reached the machine (or the child).
  bool wait_events(int64_t deadline_us);
  void handle(const SDL_Event& event, bool& input);
  void key_down(const SDL_KeyboardEvent& key, bool& input);
  void mouse_moved(int x, int y, uint32_t buttons, bool& input);
  void deliver_key(KeyStroke key);
  void deliver_mouse(const MouseReport& report);
  void send_to_child();     // what the child's channel takes now, never waiting for it
  void end_broken_child();  // the window is ours again; the child is made to end
  void screenshot();
  void notice(const std::string& text);  // in the title until the next key or click
  void clear_notice();
  bool notice_shown_ = false;
  void toggle_fullscreen();
  int default_window_height();
  [[noreturn]] void hang_up(bool display_alive = true);
  void close_window();
  RasterExtras current_extras(int64_t now);
  RasterExtras child_extras(int64_t now);

  SdlLibrary sdl_;  // loaded by attach
  Beeper beeper_{sdl_};
  Machine* machine_ = nullptr;
  SDL_Window* window_ = nullptr;
  SDL_Surface* surface_ = nullptr;
  bool attached_ = false;
  bool mouse_ = true;
  pixel::Scaling scaling_ = pixel::Scaling::crisp;
  pixel::Placement place_;
  RgbImage raster_, shown_;        // the raster just drawn, and the one on the screen before it
  std::vector<uint32_t> scratch_;  // a surface that is not 0x00RRGGBB is drawn through this
  std::string drive_path_;
  int64_t blink_next_us_ = -1;  // when the blink phases next change, -1: nothing blinks
  MouseReport last_mouse_{};
  bool mouse_known_ = false;

  // The child program, while one runs.
  bool child_running_ = false;
  bool child_shown_ = false;  // the window shows the child's screen
  int child_fd_ = -1;         // our end of the channel
  ChildScreen child_screen_;
  RelayVideo child_video_;  // what the window shows of the child
  std::atomic<bool> wake_pending_{false};
  uint32_t event_relay_ = 0, event_child_done_ = 0, event_channel_broken_ = 0;  // from the threads
  int child_status_ = -1;
  // One keyboard buffer with the child: every key sent to it, and those typed after it gave
  // the keyboard back (both on the window's thread only).
  std::vector<KeyStroke> keys_sent_, keys_after_;
  void send_key_to_child(KeyStroke key);
  void take_keys_back(bool started);
  bool child_done_ = false;
  RelayOutbox outbox_;             // input on its way to the child
  int64_t child_kill_at_us_ = -1;  // a child told to end is killed then, if still running

  // Waiting on the display connection itself (X11): a wake-up with nothing to do then costs a
  // poll and no event pump. wake_fd_ is written by the child's threads after they push events.
  int display_fd_ = -1;
  int wake_fd_ = -1;
  bool pump_needed_ = true;  // events may sit in the client library's queue (after a draw)
  void wake_window();        // from the threads: an event was pushed
};

}  // namespace zib::window
