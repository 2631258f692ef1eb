// window_reference - the reader on the headless host, its screen as the VGA raster shows it.
//
//   window_reference [--exit] OUT.png [OUT2.png] EVENT...
//
// Runs the reader from the current folder (the issue) on the headless host, starting on the
// DOS prompt a window shows there, with every program it starts standing in as done at once.
// EVENTs, 400 ms apart: key:NAME (space enter escape up down left right pgup pgdn home end,
// or one character) and mouse:COLUMN,ROW,BUTTONS. When the script is used up the screen goes
// to OUT.png. With --exit the reader must end instead: the screen it leaves with DOS's prompt
// under it goes to OUT.png with the cursor shown and to OUT2.png in its off phase.
#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "headless/headless.h"
#include "machine.h"
#include "pixel/dos_prompt.h"
#include "vga_raster.h"

int ZibMainForTests();

namespace {

bool script(zib::Headless& pc, const std::string& event) {
  static const struct {
    const char* name;
    int character, scan;
  } kKeys[] = {{"space", ' ', 57}, {"enter", 13, 28}, {"escape", 27, 1}, {"up", 0, 72},
               {"down", 0, 80},    {"left", 0, 75},   {"right", 0, 77},  {"pgup", 0, 73},
               {"pgdn", 0, 81},    {"home", 0, 71},   {"end", 0, 79}};
  if (event.rfind("key:", 0) == 0) {
    const std::string name = event.substr(4);
    for (const auto& k : kKeys) {
      if (name == k.name) {
        pc.key(k.character, k.scan, 400);
        return true;
      }
    }
    if (name.size() == 1) {
      pc.text(name, 400);
      return true;
    }
    return false;
  }
  int column = 0, row = 0;
  unsigned buttons = 0;
  if (std::sscanf(event.c_str(), "mouse:%d,%d,%u", &column, &row, &buttons) == 3) {
    pc.mouse(column, row, buttons, 400);
    return true;
  }
  return false;
}

bool write(const zib::Video& video, zib::RasterExtras extras, bool cursor_phase, const char* path) {
  extras.blink_visible = true;
  extras.cursor_visible = cursor_phase;
  zib::RgbImage image;
  zib::rasterize(video, extras, image);
  std::string error;
  if (!zib::write_png(image, path, error)) {
    std::fprintf(stderr, "window_reference: %s: %s\n", path, error.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int arg = 1;
  const bool exit_screen = argc > 1 && std::strcmp(argv[1], "--exit") == 0;
  if (exit_screen) ++arg;
  if (argc - arg < (exit_screen ? 2 : 1)) {
    std::fprintf(stderr, "usage: window_reference [--exit] OUT.png [OUT2.png] EVENT...\n");
    return 2;
  }
  const char* out = argv[arg++];
  const char* out_off = exit_screen ? argv[arg++] : nullptr;

  char cwd[PATH_MAX];
  const std::string drive = zib::pixel::dos_drive_path(getcwd(cwd, sizeof cwd) ? cwd : "/");
  const zib::pixel::DosPromptScreen prompt = zib::pixel::dos_prompt_screen(drive, "ZIBMAIN");
  zib::HeadlessOptions options;
  options.dos_screen.assign(prompt.cells.begin(), prompt.cells.end());
  options.cursor_x = prompt.cursor_x;
  options.cursor_y = prompt.cursor_y;
  options.idle_limit_ms = 3000;
  zib::Headless pc(options);
  pc.on_spawn([](const std::string&, const std::vector<std::string>&) { return 0; });
  for (; arg < argc; ++arg) {
    if (!script(pc, argv[arg])) {
      std::fprintf(stderr, "window_reference: unknown event %s\n", argv[arg]);
      return 2;
    }
  }
  bool ended = false;
  try {
    ZibMainForTests();
    ended = true;
  } catch (const zib::ScriptExhausted&) {
  }
  if (ended != exit_screen) {
    std::fprintf(stderr, "window_reference: the reader %s\n", ended ? "ended" : "did not end");
    return 1;
  }
  zib::Machine& m = zib::machine();
  zib::RasterExtras extras = zib::raster_extras(m, pc.now_ms() * 1000);
  zib::Video video = m.video;
  if (!exit_screen) return write(video, extras, true, out) ? 0 : 1;

  // What the window shows once the program is gone: DOS's prompt, the cursor, no mouse.
  zib::pixel::DosPromptScreen screen;
  screen.cells = video.text;
  screen.cursor_x = video.cursor_x;
  screen.cursor_y = video.cursor_y;
  zib::pixel::dos_prompt_after(screen, drive);
  video.text = screen.cells;
  video.cursor_x = screen.cursor_x;
  video.cursor_y = screen.cursor_y;
  video.cursor_visible = true;
  extras.mouse_shown = false;
  return write(video, extras, true, out) && write(video, extras, false, out_off) ? 0 : 1;
}
