// check.h - what an existing ZIB1.DAT holds and what is wrong with it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "layout.h"
#include "manifest.h"

namespace zibpack {

struct RecordInfo {
  int record = 0;
  Kind kind = Kind::Screen;
  int64_t span = 0;           // the record's room; for the last record, its length up to its end
  int64_t content = 0;        // bytes of real content (no padding)
  bool present = true;        // false when the record lies beyond the end of the file
  std::string title, author;  // articles: as the reader keeps them, trailing spaces dropped
  int lines = 0;              // articles: the line count the reader works out
  int widest = 0;             // articles: the widest line, in characters
};

struct Report {
  bool unusable = false;  // the file could not be read or is empty
  std::vector<RecordInfo> records;
  std::vector<std::string> problems;  // each names its record
};

// The file read as a reader built with these tables reads it. origins, when given, name each
// record's source in the problems ("record 1 (screens/main.ans): ...").
Report check_image(const std::string& image, const Tables& tables,
                   const std::vector<std::string>& origins = {});

// The table of records, then the problems.
std::string format_report(const Report& report, const Tables& tables);

}  // namespace zibpack
