// Shared pieces of the reader's tests: the headless PC, a temporary current directory with a
// fixture ZIB1.DAT, the whole program run until its script is used up, and screen helpers.
#pragma once

#include <string>
#include <vector>

#include "headless/headless.h"
#include "reader_probe.h"

#define ZIB_READER_NO_BOX
#include "zibmain.h"

int ZibMainForTests();  // the reader's main, renamed in the test build

namespace reader_test {

// A ZIB1.DAT laid out on the record offsets: every byte not set is 0xFA, so records left out
// are empty; record(n, bytes) puts the bytes from the byte after entry n's offset and a 0xFA
// after them. Later records may overwrite the tail of a long earlier one.
class DataFile {
 public:
  DataFile();
  DataFile& record(int n, const std::string& bytes);
  DataFile& article(int n, const std::string& title, const std::string& author,
                    const std::string& text);
  DataFile& truncate(size_t size);
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

// n text lines "line 1" ... "line n", each ending in CR LF.
std::string numbered_lines(int n);

// The default data file: a recognisable main screen and article frame, and articles.
DataFile standard_data();

// A temporary directory made the current one for the test's life; gone afterwards.
class TempCwd {
 public:
  TempCwd();
  ~TempCwd();
  void write(const std::string& name, const std::string& bytes) const;
  const std::string& path() const { return dir_; }

 private:
  std::string old_, dir_;
};

struct Launch {
  std::string path;
  std::vector<std::string> argv;
};

// Runs the reader's main until it returns (its result) or its script runs out (-100).
int run_reader();

// Row y's characters from column x on, n of them.
std::string text_at(const zib::Headless& pc, int x, int y, int n);
bool screen_has(const zib::Headless& pc, const std::string& text);

constexpr int kExhausted = -100;
constexpr int kStartMs = 1000;  // the scripts' first event: after start-up has settled

}  // namespace reader_test
