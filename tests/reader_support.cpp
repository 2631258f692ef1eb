// Shared pieces of the reader's tests (reader_support.h).
#include "reader_support.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace reader_test {

// The buffer ends on the byte at record 16's offset, so record 16 starts one past the end and
// writing it has to grow the buffer.
DataFile::DataFile() : bytes_(TextOff[15] + 1, '\xFA') {}

DataFile& DataFile::record(int n, const std::string& bytes) {
  // Records are numbered from 1 and the offset table from 0. The byte at the offset itself stays a
  // separator, so the data starts one byte later.
  size_t start = TextOff[n - 1] + 1;
  // The extra byte leaves room for the closing 0xFA, and any gap the growth opens is filled with
  // 0xFA too, so it reads as empty records.
  if (bytes_.size() < start + bytes.size() + 1) bytes_.resize(start + bytes.size() + 1, '\xFA');
  // Exactly as many bytes are replaced as are written, so the records after this one keep their
  // offsets.
  bytes_.replace(start, bytes.size(), bytes);
  bytes_[start + bytes.size()] = '\xFA';
  return *this;
}

DataFile& DataFile::article(int n, const std::string& title, const std::string& author,
                            const std::string& text) {
  // The three fields share one record, split by single 0xFA bytes, so a 0xFA inside a title or
  // author would shift the fields after it.
  return record(n, title + '\xFA' + author + '\xFA' + text);
}

DataFile& DataFile::truncate(size_t size) {
  // Meant for cutting the file short. A size above the current one would pad with NUL bytes, not
  // 0xFA.
  bytes_.resize(size);
  return *this;
}

std::string numbered_lines(int n) {
  std::string text;
  for (int i = 1; i <= n; ++i) text += "line " + std::to_string(i) + "\r\n";
  return text;
}

DataFile standard_data() {
  DataFile data;
  data.record(1, "MAIN SCREEN\r\n\r\n" + std::string(80, '#'));
  data.record(2, "ARTICLE FRAME");
  for (int n = 3; n <= 16; ++n)
    data.article(n, "Title " + std::to_string(n), "Author " + std::to_string(n),
                 numbered_lines(20));
  return data;
}

TempCwd::TempCwd() {
  // Saved before the change of directory, since the destructor needs it to go back.
  old_ = std::filesystem::current_path().string();
  // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
  // pointer to a literal.
  char pattern[] = "/tmp/zibreader-XXXXXX";
  if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
  dir_ = pattern;
  std::filesystem::current_path(dir_);
}

TempCwd::~TempCwd() {
  // Leave the directory before removing it. The error_code overload below keeps a failed removal
  // from throwing out of the destructor.
  std::filesystem::current_path(old_);
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

void TempCwd::write(const std::string& name, const std::string& bytes) const {
  // Binary mode writes CR LF and 0xFA bytes exactly as given.
  std::ofstream out(dir_ + "/" + name, std::ios::binary);
  out << bytes;
}

int run_reader() {
  try {
    return ZibMainForTests();
  } catch (const zib::ScriptExhausted&) {
    return kExhausted;
  }
}

std::string text_at(const zib::Headless& pc, int x, int y, int n) {
  // Columns count from 1 and string positions from 0. An x more than one past the row's length
  // makes substr throw.
  return pc.row_text(y).substr(x - 1, n);
}

bool screen_has(const zib::Headless& pc, const std::string& text) {
  // Each row is searched alone, so a text that wraps onto the next row is not found.
  for (int y = 1; y <= 25; ++y)
    if (pc.row_text(y).find(text) != std::string::npos) return true;
  return false;
}

}  // namespace reader_test
