// host_select.cpp - choosing the host of the process's PC.
#include "host_select.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "terminal/terminal_host.h"

namespace zib {

// Picks the host that shows the PC from a small set of facts and builds it. The choice is a pure
// function whose order of tests is the priority, so the facts can be supplied by hand. Separate
// code gathers them from the environment and the standard descriptors, and the factory turns the
// result into a host.
HostKind choose_host(const HostFacts& facts) {
  if (facts.parent_channel) return HostKind::relay;
  if (facts.zib_host == "window") return HostKind::window;
  if (facts.zib_host == "terminal") return HostKind::terminal;
  if (facts.one_terminal) return HostKind::terminal;
  if (facts.display) return HostKind::window;
  return HostKind::terminal;  // it says what it needs and ends with status 1
}

namespace {

bool same_terminal(int a, int b) {
  if (!isatty(a) || !isatty(b)) return false;
  struct stat sa {
  }, sb{};
  // Device numbers are compared, so two descriptors opened separately on one terminal still match.
  return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_rdev == sb.st_rdev;
}

bool set_and_not_empty(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

}  // namespace

HostFacts host_facts() {
  HostFacts facts;
  facts.parent_channel = parent_channel_present();
  const char* host = std::getenv("ZIB_HOST");
  facts.zib_host = host ? host : "";
  facts.one_terminal = same_terminal(STDIN_FILENO, STDOUT_FILENO);
  facts.display = set_and_not_empty("DISPLAY") || set_and_not_empty("WAYLAND_DISPLAY");
  return facts;
}

std::unique_ptr<Host> make_program_host() {
  switch (choose_host(host_facts())) {
    case HostKind::relay:
      // A null relay falls through to the terminal host, even when a display is there.
      if (auto relay = make_relay_host()) return relay;
      break;
    case HostKind::window:
      return make_window_host();
    case HostKind::terminal:
      break;
  }
  return make_terminal_host();
}

}  // namespace zib
