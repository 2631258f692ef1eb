// Choosing the host: the parent's channel, ZIB_HOST, one terminal, a display.
#include <gtest/gtest.h>

#include "host_select.h"

namespace zib {
namespace {

TEST(HostSelect, Rules) {
  const struct {
    bool channel;
    const char* zib_host;
    bool one_terminal, display;
    HostKind expected;
  } cases[] = {
      {false, "", true, true, HostKind::terminal},       // a terminal wins over a display
      {false, "", false, true, HostKind::window},        // from a desktop's menu
      {false, "", false, false, HostKind::terminal},     // nothing: the terminal host says so
      {false, "window", true, false, HostKind::window},  // asked for: even without a display
      {false, "terminal", false, true, HostKind::terminal},
      {false, "sdl", false, true, HostKind::window},  // an unknown name counts as none
      {false, "Window", true, true, HostKind::terminal},
      {true, "terminal", true, false, HostKind::relay},  // a child of a window draws in it
  };
  for (const auto& c : cases) {
    HostFacts facts;
    facts.parent_channel = c.channel;
    facts.zib_host = c.zib_host;
    facts.one_terminal = c.one_terminal;
    facts.display = c.display;
    EXPECT_EQ(choose_host(facts), c.expected)
        << c.channel << " '" << c.zib_host << "' " << c.one_terminal << " " << c.display;
  }
}

}  // namespace
}  // namespace zib
