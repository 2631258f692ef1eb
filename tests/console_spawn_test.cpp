// Program execution: spawnl through the host (the headless hook plays the child), and
// start_and_wait with real processes: exit status, -1 when a program cannot start, the
// current directory only, the environment passed.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dos.h"
#include "headless/headless.h"
#include "keyboard_handover.h"
#include "machine.h"
#include "process.h"
#include "program_start.h"

namespace {

TEST(Spawnl, PassesPathAndArgumentsToTheHostAndGivesBackTheStatus) {
  zib::Headless pc;
  std::string path;
  std::vector<std::string> argv;
  pc.on_spawn([&](const std::string& p, const std::vector<std::string>& a) {
    path = p;
    argv = a;
    REGPACK r{};
    r.r_ax = 0x0013;
    intr(0x10, &r);  // the child uses the same screen
    return 7;
  });
  EXPECT_EQ(spawnl(P_WAIT, "ZIB2.DAT", "ZIB2.DAT", "1", "ZIBVGA", "0", nullptr), 7);
  EXPECT_EQ(path, "ZIB2.DAT");
  EXPECT_EQ(argv, (std::vector<std::string>{"ZIB2.DAT", "1", "ZIBVGA", "0"}));
  EXPECT_EQ(pc.video_mode(), 0x13);
  EXPECT_EQ(spawnl(P_WAIT + 1, "ZIB2.DAT", "ZIB2.DAT", nullptr), -1);  // only P_WAIT
}

TEST(Spawnl, WithoutAChildEveryStartFails) {
  zib::Headless pc;
  EXPECT_EQ(spawnl(P_WAIT, "ZIB3.DAT", "ZIB3.DAT", "2", nullptr), -1);
}

// A temporary current directory with small scripts in it.
class ProgramDir : public testing::Test {
 protected:
  void SetUp() override {
    old_ = std::filesystem::current_path();
    char pattern[] = "/tmp/zibspawn-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
  }
  void script(const std::string& name, const std::string& body, mode_t mode = 0755) {
    std::ofstream(dir_ / name) << "#!/bin/sh\n" << body << "\n";
    chmod((dir_ / name).c_str(), mode);
  }
  std::string read(const std::string& name) {
    std::ifstream in(dir_ / name);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::filesystem::path old_, dir_;
};

TEST_F(ProgramDir, ExitStatusComesBack) {
  for (int status : {0, 1, 7, 255}) {
    script("PROG.DAT", "exit " + std::to_string(status));
    EXPECT_EQ(zib::start_and_wait("PROG.DAT", {"PROG.DAT"}), status);
  }
  script("KILLED", "kill -TERM $$");
  EXPECT_EQ(zib::start_and_wait("KILLED", {"KILLED"}), 128 + 15);
}

TEST_F(ProgramDir, ProgramsThatCannotStartGiveMinusOne) {
  script("NOEXEC.DAT", "exit 0", 0644);
  std::filesystem::create_directory(dir_ / "ADIR");
  std::ofstream(dir_ / "GARBAGE.DAT") << "\x7f"
                                         "ELF not really";
  chmod((dir_ / "GARBAGE.DAT").c_str(), 0755);
  for (const char* name : {"MISSING.DAT", "NOEXEC.DAT", "ADIR", "GARBAGE.DAT", ""}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(zib::start_and_wait(name, {name}), -1);
  }
}

TEST_F(ProgramDir, NoPathSearch) {
  // "sh" exists along PATH but not here: it must not start.
  ASSERT_EQ(access("sh", F_OK), -1);
  EXPECT_EQ(zib::start_and_wait("sh", {"sh", "-c", "exit 0"}), -1);
  std::filesystem::create_directory(dir_ / "bin");
  script("bin/ONPATH", "exit 3");
  const std::string old_path = getenv("PATH") ? getenv("PATH") : "";
  setenv("PATH", (dir_ / "bin").c_str(), 1);
  EXPECT_EQ(zib::start_and_wait("ONPATH", {"ONPATH"}), -1);
  setenv("PATH", old_path.c_str(), 1);
  EXPECT_EQ(zib::start_and_wait("bin/ONPATH", {"ONPATH"}), 3);  // a path with a directory
}

TEST_F(ProgramDir, ArgumentsAndEnvironmentReachTheChild) {
  script("ECHO.DAT",
         "printf '%s|' \"$0\" \"$@\" > args.txt; printf '%s|%s' \"$ZIB_SPAWN_TEST\" "
         "\"$EXTRA\" > env.txt");
  setenv("ZIB_SPAWN_TEST", "inherited", 1);
  EXPECT_EQ(
      zib::start_and_wait("ECHO.DAT", {"ECHO.DAT", "1", "ZIBVGA", "two words"}, {"EXTRA=added"}),
      0);
  unsetenv("ZIB_SPAWN_TEST");
  EXPECT_EQ(read("args.txt"), "./ECHO.DAT|1|ZIBVGA|two words|");
  EXPECT_EQ(read("env.txt"), "inherited|added");
  setenv("EXTRA", "old", 1);
  EXPECT_EQ(zib::start_and_wait("ECHO.DAT", {"ECHO.DAT"}, {"EXTRA=new"}), 0);
  unsetenv("EXTRA");
  EXPECT_EQ(read("env.txt"), "|new");
}

// Each start carries the depth on; a program as deep as the chain may go starts nothing, and
// a depth that none of ours sets (a stray variable from outside) counts as 0, so that it takes
// nothing away.
TEST_F(ProgramDir, NestingIsCarriedAndBounded) {
  script("DEPTH.DAT", "printf '%s' \"$ZIB_NESTING\" > depth.txt");
  const struct {
    const char* inherited;  // nullptr: not set
    int status;
    const char* child_sees;
  } cases[] = {
      {nullptr, 0, "1"}, {"0", 0, "1"}, {"1", 0, "2"}, {"2", -1, nullptr},
      {"3", 0, "1"}, {"9", 0, "1"}, {"-1", 0, "1"}, {"1x", 0, "1"}, {"abc", 0, "1"},
      {"99999999999", 0, "1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.inherited ? c.inherited : "unset");
    std::filesystem::remove(dir_ / "depth.txt");
    if (c.inherited) {
      setenv("ZIB_NESTING", c.inherited, 1);
    } else {
      unsetenv("ZIB_NESTING");
    }
    EXPECT_EQ(zib::start_and_wait("DEPTH.DAT", {"DEPTH.DAT"}), c.status);
    if (c.child_sees) {
      EXPECT_EQ(read("depth.txt"), c.child_sees);
    } else {
      EXPECT_FALSE(std::filesystem::exists(dir_ / "depth.txt"));
    }
  }
  unsetenv("ZIB_NESTING");
}

// The hosting mark a parent gives is trusted by its own child only.
TEST_F(ProgramDir, HostingMarkIsTrustedFromTheParentOnly) {
  script("MARK.DAT", "printf '%s' \"$MARK\" > mark.txt");
  ASSERT_EQ(zib::start_and_wait("MARK.DAT", {"MARK.DAT"}, {"MARK=" + zib::parent_mark()}), 0);
  EXPECT_EQ(read("mark.txt"), std::to_string(getpid()));
  if (getppid() > 1) {
    EXPECT_TRUE(zib::marked_by_parent(std::to_string(getppid()).c_str()));
  }
  for (const char* value : {"1", "", "0", "x"}) EXPECT_FALSE(zib::marked_by_parent(value)) << value;
  EXPECT_FALSE(zib::marked_by_parent(zib::parent_mark().c_str()));  // our own, not our parent's
  EXPECT_FALSE(zib::marked_by_parent(nullptr));
}

// The keyboard handed to a child and back: four hexadecimal digits a key, nothing else, at
// most a buffer's worth; what is not that is no key at all. The machine takes what the child
// left ahead of what waits, keeping the oldest when full.
TEST(KeyboardHandover, KeysOnTheWayAndBackInTheBuffer) {
  const std::vector<zib::KeyStroke> keys = {{' ', 57}, {0, 72}, {0x1B, 0x01}};
  std::vector<zib::KeyStroke> got;
  ASSERT_TRUE(zib::decode_keys(zib::encode_keys(keys), got));
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[1].scan, 72);
  EXPECT_EQ(zib::encode_keys(keys), "203900481B01");
  for (const char* bad : {"2039004", "2039g048", "20390048 ", "2039004a"}) {
    EXPECT_FALSE(zib::decode_keys(bad, got)) << bad;
    EXPECT_TRUE(got.empty()) << bad;
  }
  EXPECT_TRUE(zib::decode_keys(std::string(4 * 15, '0'), got));
  EXPECT_FALSE(zib::decode_keys(std::string(4 * 16, '0'), got));

  zib::Headless pc;
  zib::Machine& m = zib::attached_machine();
  for (uint8_t c = 'a'; c < 'a' + 14; ++c) m.key_stroke({c, 0});
  const std::vector<zib::KeyStroke> taken = m.take_keys();
  EXPECT_EQ(taken.size(), 14u);
  EXPECT_TRUE(m.keyboard.empty());
  m.key_stroke({'z', 0});  // typed after the child ended
  m.give_back_keys({taken.begin() + 12, taken.end()});  // it left two
  ASSERT_EQ(m.keyboard.size(), 3u);
  EXPECT_EQ(m.keyboard[0].character, 'm');
  EXPECT_EQ(m.keyboard[2].character, 'z');
  m.give_back_keys(taken);  // more than fits: the newest go
  EXPECT_EQ(m.keyboard.size(), zib::Machine::kKeyboardSize);
  EXPECT_EQ(m.keyboard.front().character, 'a');
  EXPECT_EQ(m.keyboard.back().character, 'm');
  const int bells = pc.bells();
  m.key_stroke({'y', 0});  // a key that finds the buffer full beeps, and is lost
  EXPECT_EQ(pc.bells(), bells + 1);
  EXPECT_EQ(m.keyboard.back().character, 'm');
}

}  // namespace
