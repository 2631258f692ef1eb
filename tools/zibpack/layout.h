// layout.h - where the records of ZIB1.DAT lie and how each is padded to its room.
//
// The offsets are the reader's TextOff table (Tables, manifest.h): record n's first byte
// follows entry n-1's offset, and its closing 0xFA sits at the next entry's offset. The last
// record runs to the end of the file. Records 1 and 2 are screens (ANSI bytes for the
// console), the others articles (title, author and text fields).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zibpack {

constexpr uint8_t kEndByte = 0xFA;     // closes a record and each article field
constexpr uint8_t kAltEndByte = 0xFF;  // ends a record or field just like 0xFA
constexpr int kTitleCells = 20;        // bytes of the title and author fields the reader keeps
constexpr int kTextColumns = 72;       // width of a text line in the article viewer
constexpr int kTextLines = 300;        // line ends the reader takes in at most

enum class Kind { Screen, Article };

struct Tables;

// Records 1 and 2 are screens, the rest articles.
Kind record_kind(int record);
const char* kind_name(Kind kind);

inline bool is_end_byte(uint8_t b) {
  return b == kEndByte || b == kAltEndByte;
}

// An article as its source gives it: the text with LF line ends.
struct Article {
  std::string title;
  std::string author;
  std::string text;
};

// The record's bytes without padding: title, 0xFA, author, 0xFA, text with CR LF line ends.
std::string article_bytes(const Article& article);

// The article's record padded to exactly span bytes: spaces after the title, in the part of
// the title field that the reader reads and drops. Nothing when it does not fit.
std::optional<std::string> pad_article(const Article& article, int64_t span);

// The screen's bytes padded to exactly span bytes with sequences that change no cell: SGR
// resets (ESC [ 0 m, with leading zeros to reach the exact length) after the last byte, which
// the reader's own attribute reset follows anyway. When fewer than four bytes are missing,
// the zeros go into the parameter of the last CSI sequence that starts with a digit. Nothing
// when it does not fit or cannot be padded.
std::optional<std::string> pad_screen(const std::string& screen, int64_t span);

// One record's source, ready for the layout.
struct RecordSource {
  int record = 0;
  Kind kind = Kind::Screen;
  std::string origin;  // the source file, for messages
  std::string screen;  // Kind::Screen: the bytes sent to the console
  Article article;     // Kind::Article
};

struct Layout {
  std::string image;                // the whole file, when errors is empty
  std::vector<std::string> errors;  // each names its record
};

// Lays the records out at their offsets, each padded to its span and closed with 0xFA; byte 0
// is 0xFA too. Every record of the table must be given, in order. Every problem that check
// would find in the file is an error.
Layout build_image(const std::vector<RecordSource>& records, const Tables& tables);

// The name of a record in messages: "record 4 (articles/04-instructions.txt)".
std::string record_label(int record, const std::string& origin);

}  // namespace zibpack
