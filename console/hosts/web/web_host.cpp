// web_host.cpp - the web page host: the emulated PC of one WebAssembly module on the page's
// canvas, fed by the page's keys and pointer.
//
// Each program (reader, viewers) is a module of its own; the page (zib.js) gives every module
// it starts the same screen object as Module.zib: the canvas, one input queue, the text screen
// the previous program left, and spawn. Waiting (a poll's slice, a delay, a child program)
// unwinds the module's stack with Asyncify and hands the browser back its event loop; input,
// the deadline or the child's end resumes it.
#include <emscripten.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ansi.h"
#include "cp437.h"
#include "machine.h"
#include "pixel/dos_prompt.h"
#include "vga_raster.h"
#include "web/web_keys.h"

// The page's side of the host. Module.zib is the screen object of zib.js; `Module` is this
// module's own instance.
// clang-format off
EM_JS(int, zib_js_attach, (uint16_t* cells, int* cursor, char* command, int command_size), {
  return Module.zib.attach(Module, cells, cursor, command, command_size);
});
EM_JS(void, zib_js_present, (const uint8_t* rgba, int width, int height), {
  Module.zib.present(Module, rgba, width, height);
});
// The text screen changed but is drawn later (at most one picture a display frame): the
// page's text of the screen follows every change all the same.
EM_JS(void, zib_js_text_changed, (int picture), {
  Module.zib.textChanged(Module, picture !== 0);
});
EM_JS(void, zib_js_detach, (const uint16_t* cells, int cursor_x, int cursor_y), {
  Module.zib.detach(Module, cells, cursor_x, cursor_y);
});
// The next input event: 0 none, 1 key (code string and modifier bits), 2 pointer (cell and
// buttons in fields[0..2]), 3 a key from a buffer (character and scan code in fields[0..1]).
// buffered: the keys in the BIOS buffer, which the page counts with its own queue so that held
// keys never queue more than the buffer holds.
EM_JS(int, zib_js_next_event, (char* code, int code_size, int* fields, int buffered), {
  return Module.zib.nextEvent(Module, code, code_size, fields, buffered);
});
EM_JS(void, zib_js_bell, (), { Module.zib.bell(); });
// Keys from a BIOS buffer (character, scan code pairs) for whichever program reads next, ahead
// of the queue: handed to a child, or left by a program that ends (event 3 brings each back).
EM_JS(void, zib_js_type_ahead, (const uint8_t* pairs, int count), {
  Module.zib.typeAhead(Module, pairs, count);
});
// Sleeps until input arrives or wake_ms (performance.now clock) passes; polling says the
// program waits for input (a poll or getch), not in a delay whose end is deadline_ms. While the
// page is hidden only that deadline wakes the module (no blink, no poll slice).
EM_JS(void, zib_js_wait, (double wake_ms, double deadline_ms, int polling), {
  Asyncify.handleSleep(function(wakeUp) {
    Module.zib.wait(wake_ms, deadline_ms, polling !== 0).then(function() { wakeUp(0); });
  });
});
// Starts the named program's module on this screen with the arguments (a JSON array), the
// text screen it starts on given; resolves with its exit status, -1 when it cannot start.
EM_JS(int, zib_js_spawn, (const char* name, const char* argument_list, const uint16_t* cells,
                          int cursor_x, int cursor_y), {
  const program = UTF8ToString(name);
  const args = JSON.parse(UTF8ToString(argument_list));
  const screen = { cells: HEAPU16.slice(cells >> 1, (cells >> 1) + 2000), x: cursor_x, y: cursor_y };
  return Asyncify.handleSleep(function(wakeUp) {
    Module.zib.spawn(program, args, screen).then(function(status) { wakeUp(status); });
  });
});
// Standard output (file descriptor 1) written through zib_console_write while attached.
EM_JS(void, zib_js_take_stdout, (), {
  const stream = FS.getStream(1);
  if (!stream || Module.zibStdoutOps) return;
  Module.zibStdoutOps = stream.stream_ops;
  stream.stream_ops = Object.assign({}, stream.stream_ops, {
    write: function(stream, buffer, offset, length) {
      if (buffer !== HEAP8 && buffer !== HEAPU8) {
        const copy = _malloc(length);
        HEAPU8.set(buffer.subarray(offset, offset + length), copy);
        _zib_console_write(copy, length);
        _free(copy);
      } else {
        _zib_console_write(offset, length);
      }
      return length;
    }
  });
});
EM_JS(void, zib_js_give_back_stdout, (), {
  const stream = FS.getStream(1);
  if (stream && Module.zibStdoutOps) stream.stream_ops = Module.zibStdoutOps;
  Module.zibStdoutOps = null;
});
// clang-format on

extern "C" EMSCRIPTEN_KEEPALIVE void zib_console_write(const char* data, size_t size) {
  // Every byte to the DOS console, '\n' as CR LF as DOS text mode writes it.
  zib::AnsiConsole& console = zib::machine().console();
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == '\n') console.put('\r');
    console.put(static_cast<uint8_t>(data[i]));
  }
}

// Called by the page when the program's main has returned or the program called exit():
// the screen given back as at exit (the runtime's own exit cannot run the atexit handlers
// while the page's call into main is still open).
extern "C" EMSCRIPTEN_KEEPALIVE void zib_finish() {
  zib::machine().shutdown();
}

// Called by the page before main: a variable of the program's environment (ZIB_OPEN for an
// address that names an item).
extern "C" EMSCRIPTEN_KEEPALIVE void zib_setenv(const char* name, const char* value) {
  setenv(name, value, 1);
}

// The Unicode character that shows text buffer byte b: the page's text of the screen (for
// screen readers and copying) through the same code page 437 table as the terminal's.
extern "C" EMSCRIPTEN_KEEPALIVE int zib_unicode(int b) {
  return static_cast<int>(zib::terminal::cp437_to_unicode(static_cast<uint8_t>(b)));
}

namespace zib {

namespace {

constexpr const char* kFolder = "/ZIB";  // the folder in each module's file system
// At most one picture a display frame: a program that changes the screen every millisecond (the
// reader's wipe draws 150 steps in 160 ms) would otherwise spend the main thread on pictures
// nobody sees, the browser showing one in each of its frames.
constexpr int64_t kFrameUs = 16000;

class WebHost final : public Host {
 public:
  void attach(Machine& machine) override {
    machine_ = &machine;
    int cursor[2] = {1, 1};
    char command[128] = {};
    first_ = zib_js_attach(machine.video.text.data(), cursor, command, sizeof command) != 0;
    if (first_) {
      // The page's first program starts at a DOS prompt, as if typed there.
      const pixel::DosPromptScreen prompt =
          pixel::dos_prompt_screen(pixel::dos_drive_path(kFolder), command);
      machine.video.text = prompt.cells;
      machine.video.cursor_x = prompt.cursor_x;
      machine.video.cursor_y = prompt.cursor_y;
    } else {
      machine.video.cursor_x = cursor[0];
      machine.video.cursor_y = cursor[1];
    }
    deliver_all();  // the pointer as the page last saw it: a button held at start counts
  }

  void detach() override {
    if (!machine_) return;
    Video& video = machine_->video;
    if (first_ && video.mode == 3) {
      // The program is done: DOS prints its prompt below what the program left.
      pixel::DosPromptScreen screen;
      screen.cells = video.text;
      screen.cursor_x = video.cursor_x;
      screen.cursor_y = video.cursor_y;
      pixel::dos_prompt_after(screen, pixel::dos_drive_path(kFolder));
      video.text = screen.cells;
      video.cursor_x = screen.cursor_x;
      video.cursor_y = screen.cursor_y;
      video.cursor_visible = true;
      draw(true);
    }
    hand_on_keys();  // what we did not read, for our parent
    zib_js_detach(video.text.data(), video.cursor_x, video.cursor_y);
    machine_ = nullptr;
  }

  int64_t now_us() override { return static_cast<int64_t>(emscripten_get_now() * 1000.0); }

  // Drawn at once when the last picture is a frame old, else when it is (see pump); the
  // page's text of the screen is told at once either way, so that it sees every state the
  // program showed (a highlight that moved on within a frame names the picture it opens).
  void present() override {
    if (now_us() - drawn_us_ >= kFrameUs) {
      draw();
      return;
    }
    frame_due_ = true;
    zib_js_text_changed(machine_->video.mode == 0x13);
  }

  void pump(int64_t deadline_us) override {
    if (deliver_all()) return;
    for (;;) {
      const int64_t now = now_us();
      if (frame_due_ && now - drawn_us_ >= kFrameUs) draw();
      if (now >= deadline_us) return;
      int64_t wake = deadline_us;
      if (frame_due_) wake = std::min(wake, drawn_us_ + kFrameUs);
      const int64_t blink =
          next_blink_redraw_us(machine_->video, raster_extras(*machine_, now), now);
      if (blink >= 0) wake = std::min(wake, blink);
      zib_js_wait(static_cast<double>(wake) / 1000.0, static_cast<double>(deadline_us) / 1000.0,
                  machine_->delaying ? 0 : 1);
      if (deliver_all()) return;
      if (blinking()) refresh_blink();
    }
  }

  bool has_mouse() override { return true; }
  void bell() override { zib_js_bell(); }

  // The C library's stdout cannot be replaced here: its file descriptor is redirected into
  // the DOS console instead (zib_console_write).
  bool take_standard_output(Machine&) override {
    std::fflush(stdout);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    zib_js_take_stdout();
    return true;
  }
  void give_back_standard_output() override {
    std::fflush(stdout);
    zib_js_give_back_stdout();
  }

  int run_child(const std::string& path, const std::vector<std::string>& argv) override {
    // argv as a JSON array of strings for the page; the few escapes are written here, the
    // WebAssembly build having no JSON library for so little.
    std::string arguments = "[";
    for (size_t i = 0; i < argv.size(); ++i) {
      if (i) arguments += ',';
      arguments += '"';
      for (const char c : argv[i]) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
          arguments += '\\';
          arguments += c;
        } else if (byte < 0x20 || byte >= 0x7F) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04x", byte);
          arguments += escape;
        } else {
          arguments += c;
        }
      }
      arguments += '"';
    }
    arguments += ']';
    hand_on_keys();  // one keyboard buffer: the child reads what waits in ours
    const Video& video = machine_->video;
    const int status = zib_js_spawn(path.c_str(), arguments.c_str(), video.text.data(),
                                    video.cursor_x, video.cursor_y);
    // The child drew on the canvas: ours again, in full, with the pointer as it is now.
    draw();
    deliver_all();
    return status;
  }

 private:
  // Delivers what the page queued (the machine holds a tap's press until the program has
  // read where it landed). True when anything came.
  bool deliver_all() {
    bool any = false;
    char code[32];
    int fields[3];
    for (;;) {
      const int kind = zib_js_next_event(code, sizeof code, fields,
                                         static_cast<int>(machine_->keyboard.size()));
      if (kind == 0) break;
      any = true;
      if (kind == 1) {
        if (const auto key = web_key_stroke(code, static_cast<unsigned>(fields[0])))
          machine_->key_stroke(*key);
      } else if (kind == 3) {
        machine_->key_stroke(
            {static_cast<uint8_t>(fields[0] & 0xFF), static_cast<uint8_t>(fields[1] & 0xFF)});
      } else {
        machine_->mouse_report({std::clamp(fields[0], 1, kColumns),
                                std::clamp(fields[1], 1, kRows),
                                static_cast<unsigned>(fields[2]) & 7u});
      }
    }
    return any;
  }

  // The keys in our buffer to the page's queue, ahead of what waits there.
  void hand_on_keys() {
    std::vector<uint8_t> pairs;
    for (const KeyStroke key : machine_->take_keys()) {
      pairs.push_back(key.character);
      pairs.push_back(key.scan);
    }
    if (!pairs.empty()) zib_js_type_ahead(pairs.data(), static_cast<int>(pairs.size() / 2));
  }

  // True when the picture changes with the blink phases (the phases themselves do not matter).
  bool blinking() const { return raster_blinks(machine_->video, raster_extras(*machine_, 0)); }

  void refresh_blink() {
    const RasterExtras extras = raster_extras(*machine_, now_us());
    if (extras.blink_visible != shown_.blink_visible ||
        extras.cursor_visible != shown_.cursor_visible)
      draw();
  }

  // Rasterizes the screen onto the canvas; cursor_on draws the cursor whatever its blink phase
  // (the last picture stays when the program is gone).
  void draw(bool cursor_on = false) {
    drawn_us_ = now_us();
    frame_due_ = false;
    shown_ = raster_extras(*machine_, drawn_us_);
    if (cursor_on) shown_.cursor_visible = true;
    rasterize(machine_->video, shown_, image_);
    const size_t pixels = static_cast<size_t>(image_.width) * image_.height;
    rgba_.resize(pixels * 4);
    const uint8_t* from = image_.pixels.data();
    uint8_t* to = rgba_.data();
    for (size_t i = 0; i < pixels; ++i, from += 3, to += 4) {
      to[0] = from[0];
      to[1] = from[1];
      to[2] = from[2];
      to[3] = 255;
    }
    zib_js_present(rgba_.data(), image_.width, image_.height);
  }

  Machine* machine_ = nullptr;
  bool first_ = false;        // the page's first program: it started at the DOS prompt
  RasterExtras shown_;        // the phases of the picture on the canvas
  int64_t drawn_us_ = -kFrameUs;  // when the canvas was last drawn
  bool frame_due_ = false;        // the screen changed since: drawn a frame after the last
  RgbImage image_;
  std::vector<uint8_t> rgba_;
};

}  // namespace

// The page is the only host a module can have.
std::unique_ptr<Host> make_program_host() {
  return std::make_unique<WebHost>();
}

}  // namespace zib
