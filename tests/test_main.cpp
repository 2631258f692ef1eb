// Test main: GoogleTest as usual, plus every failure repeated on standard error.
//
// Programs under test send their standard output to the emulated DOS console, so while a test
// runs, GoogleTest's own report (which goes to stdout) may land on the emulated screen instead
// of the real one. Standard error is never redirected, so failures always stay readable.
#include <gtest/gtest.h>

#include <cstdio>

namespace {

class FailuresToStderr : public testing::EmptyTestEventListener {
  void OnTestPartResult(const testing::TestPartResult& result) override {
    if (!result.failed()) return;
    std::fprintf(stderr, "%s:%d: Failure\n%s\n", result.file_name() ? result.file_name() : "?",
                 result.line_number(), result.message());
  }
};

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  testing::UnitTest::GetInstance()->listeners().Append(new FailuresToStderr);
  return RUN_ALL_TESTS();
}
