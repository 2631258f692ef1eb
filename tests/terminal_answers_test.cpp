// The terminal's answers to the host's start-up queries, picked out of what it reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terminal/answers.h"

namespace zib::terminal {
namespace {

TEST(StartAnswers, PicksTheAnswersAndKeepsTheKeysTypedAround) {
  struct Case {
    std::string bytes;
    bool complete;
    int row, column, margins;
    std::string typed;
  };
  const std::vector<Case> cases = {
      {"\x1b[?69;2$y\x1b[25;1R", true, 25, 1, 2, ""},      // xterm
      {"\x1b[12;40R", true, 12, 40, 0, ""},                // no mode report (tmux, VTE)
      {"\x1b[?69;0$y\x1b[3;7R", true, 3, 7, 0, ""},        // not recognised
      {"a\x1b[?69;1$yb\x1b[5;6Rc", true, 5, 6, 1, "abc"},  // keys before, between, after
      {"\x1b[A\x1b[?69;4$y\x1b[1;1R\x1b[B", true, 1, 1, 4,
       "\x1b[A\x1b[B"},                                // cursor keys stay keys
      {"\x1b[?69;2$y", false, 0, 0, 2, ""},            // the cursor report still to come
      {"\x1b[?69;2$", false, 0, 0, 0, "\x1b[?69;2$"},  // cut off: not an answer yet
      {"\x1b[?25;1$y\x1b[2;2R", true, 2, 2, 0,
       "\x1b[?25;1$y"},                                // another mode's report is not ours
      {"x\x1b[?6;9R", false, 0, 0, 0, "x\x1b[?6;9R"},  // a private CPR form is not the answer
  };
  for (const auto& c : cases) {
    const StartAnswers a = parse_start_answers(c.bytes);
    EXPECT_EQ(a.complete, c.complete) << c.bytes;
    EXPECT_EQ(a.row, c.row) << c.bytes;
    EXPECT_EQ(a.column, c.column) << c.bytes;
    EXPECT_EQ(a.margins_mode, c.margins) << c.bytes;
    EXPECT_EQ(a.typed, c.typed) << c.bytes;
  }
}

}  // namespace
}  // namespace zib::terminal
