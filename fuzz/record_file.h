// record_file.h - the data file targets' common ground: a scratch directory per fuzzing
// process, and an input laid out as a ZIB1.DAT there.
//
// The first input byte picks the record (1..16, low four bits) and whether a mouse driver is
// present (bit 7); the rest is the record's bytes from its offset on, with a hole before it (so
// the file has the size the record's place implies) in which the two screen records end at
// once, so that the frame and the main screen do not print the hole's zeros. An input of one
// byte with bit 6 set runs without a data file.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "textoff.h"

namespace record_file {

inline std::string scratch;  // this process's directory for ZIB1.DAT
inline std::string home;     // where the fuzzer was started (its corpus paths may be relative)

inline void remove_scratch() {
  std::error_code ignored;
  std::filesystem::remove_all(scratch, ignored);
}

// From LLVMFuzzerInitialize: the scratch directory, named after the target.
inline void make_scratch(const std::string& target) {
  std::string pattern = "/tmp/zib-fuzz-" + target + ".XXXXXX";
  if (!mkdtemp(pattern.data())) std::abort();
  scratch = pattern;
  home = std::filesystem::current_path();
  std::atexit(remove_scratch);
}

struct Layout {
  short record;  // 1..16
  bool mouse;    // a mouse driver is present
};

// Writes the input as ZIB1.DAT in the scratch directory (which becomes the current one) and
// tells which record it is for. The input holds at least one byte.
inline Layout write(const uint8_t* data, size_t size) {
  if (chdir(scratch.c_str()) != 0) std::abort();
  const Layout layout{static_cast<short>(1 + (data[0] & 0x0F)), (data[0] & 0x80) != 0};
  if (size == 1 && (data[0] & 0x40)) {
    unlink("ZIB1.DAT");
    return layout;
  }
  const int fd = open("ZIB1.DAT", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) std::abort();
  const off_t offset = TextOff[layout.record - 1];
  if (ftruncate(fd, offset) != 0) std::abort();
  const uint8_t end = 0xFA;
  for (int screen = 0; screen < 2; ++screen)
    if (TextOff[screen] + 1 < offset && pwrite(fd, &end, 1, TextOff[screen] + 1) != 1) std::abort();
  const ssize_t n = pwrite(fd, data + 1, size - 1, offset);
  close(fd);
  if (n != static_cast<ssize_t>(size - 1)) std::abort();
  return layout;
}

// After a run: back where the fuzzer was started.
inline void go_home() {
  if (chdir(home.c_str()) != 0) std::abort();
}

}  // namespace record_file
