// screenshot - the reader run on the headless host from a key script, its screen written as
// the VGA raster's PNG (720x400, exactly what a pixel host shows).
//
//   screenshot ISSUE_DIR OUT.png [STEP...]
//
// The reader starts in ISSUE_DIR (where it finds ZIB1.DAT); the viewers it starts fail to start,
// as on a disk without them. The steps follow each other 100 ms apart on the headless host's
// virtual clock, the first one second after the start; when they are used up and the reader
// waits, the screen is taken (the blink phases on, as at the start of a blink period).
//
// STEP is a key (Up Down Left Right Home End PgUp PgDn Enter Escape Space Tab F1-F10), text:ABC
// (those characters typed), mouse:COLUMN,ROW (the pointer moved to a PC cell, no button held),
// click:COLUMN,ROW (pressed and released there) or wait:MS (a pause before the next step).
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "headless/headless.h"
#include "machine.h"
#include "vga_raster.h"

int ZibMainForTests();  // the reader's main, as the reader library names it

namespace {

constexpr int64_t kFirstStepMs = 1000;
constexpr int64_t kStepMs = 100;

const std::map<std::string, int> kExtendedKeys = {
    {"Up", 72},   {"Down", 80}, {"Left", 75}, {"Right", 77}, {"Home", 71}, {"End", 79},
    {"PgUp", 73}, {"PgDn", 81}, {"F1", 59},   {"F2", 60},    {"F3", 61},   {"F4", 62},
    {"F5", 63},   {"F6", 64},   {"F7", 65},   {"F8", 66},    {"F9", 67},   {"F10", 68}};
const std::map<std::string, int> kPlainKeys = {
    {"Enter", 13}, {"Escape", 27}, {"Space", 32}, {"Tab", 9}};

bool parse_cell(const std::string& text, int& column, int& row) {
  char tail = 0;
  return std::sscanf(text.c_str(), "%d,%d%c", &column, &row, &tail) == 2 && column >= 1 &&
         column <= zib::kColumns && row >= 1 && row <= zib::kRows;
}

// Adds one step to the script; false when it is not a step.
bool script(zib::Headless& pc, const std::string& step, int64_t& after_ms) {
  int column = 0, row = 0;
  if (auto k = kExtendedKeys.find(step); k != kExtendedKeys.end()) {
    pc.extended(k->second, after_ms);
  } else if (auto p = kPlainKeys.find(step); p != kPlainKeys.end()) {
    pc.key(p->second, 0, after_ms);
  } else if (step.rfind("text:", 0) == 0 && step.size() > 5) {
    pc.text(step.substr(5), after_ms);
  } else if (step.rfind("mouse:", 0) == 0 && parse_cell(step.substr(6), column, row)) {
    pc.mouse(column, row, 0, after_ms);
  } else if (step.rfind("click:", 0) == 0 && parse_cell(step.substr(6), column, row)) {
    pc.mouse(column, row, 1, after_ms);
    pc.mouse(column, row, 0, kStepMs);
  } else if (step.rfind("wait:", 0) == 0) {
    char tail = 0;
    long long ms = 0;
    if (std::sscanf(step.c_str() + 5, "%lld%c", &ms, &tail) != 1 || ms < 0) return false;
    after_ms += ms;
    return true;
  } else {
    return false;
  }
  after_ms = kStepMs;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: screenshot ISSUE_DIR OUT.png [STEP...]\n");
    return 2;
  }
  // The output path is taken before the reader moves into the issue folder.
  std::string out = argv[2];
  if (!out.empty() && out[0] != '/') {
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd)) {
      std::perror("screenshot: getcwd");
      return 1;
    }
    out = std::string(cwd) + "/" + out;
  }
  if (chdir(argv[1]) != 0) {
    std::fprintf(stderr, "screenshot: %s: %s\n", argv[1], std::strerror(errno));
    return 1;
  }
  zib::Headless pc;
  int64_t after_ms = kFirstStepMs;
  for (int i = 3; i < argc; i++) {
    if (!script(pc, argv[i], after_ms)) {
      std::fprintf(stderr, "screenshot: not a step: %s\n", argv[i]);
      return 2;
    }
  }
  try {
    ZibMainForTests();
    std::fprintf(stderr, "screenshot: the reader ended before its script did\n");
    return 1;
  } catch (const zib::ScriptExhausted&) {
  }
  const zib::Machine& machine = zib::attached_machine();
  zib::RgbImage image;
  zib::rasterize(machine.video, zib::raster_extras(machine, 0), image);
  std::string error;
  if (!zib::write_png(image, out, error)) {
    std::fprintf(stderr, "screenshot: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
