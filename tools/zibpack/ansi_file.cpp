// ansi_file.cpp - .ans screens split from their SAUCE record and checked as records.
#include "ansi_file.h"

#include <cstdint>
#include <cstdio>

#include "render.h"

namespace zibpack {

namespace {

// The record is read at fixed offsets counted from its own first byte, so it must be cut out whole
// before a field is taken from it.
constexpr size_t kSauceSize = 128;
constexpr size_t kCommentLine = 64;

// A fixed-width text field: trailing spaces and zeros dropped.
std::string field(const std::string& s, size_t at, size_t size) {
  std::string v = s.substr(at, size);
  while (!v.empty() && (v.back() == ' ' || v.back() == '\0')) v.pop_back();
  return v;
}

// Low byte first: 0x40 0x01 gives 64 + 256 = 320. The casts keep bytes from 0x80 up from turning
// negative before they are combined.
int little16(const std::string& s, size_t at) {
  return static_cast<uint8_t>(s[at]) | static_cast<uint8_t>(s[at + 1]) << 8;
}

}  // namespace

// Works from the back of the file to the front: end moves before the record, then before its
// comment block, and the screen is cut from what remains.
AnsiFile read_ansi_file(const std::string& contents) {
  AnsiFile file;
  size_t end = contents.size();
  // The length is tested first because end - kSauceSize would wrap around in a shorter file.
  if (end >= kSauceSize && contents.compare(end - kSauceSize, 5, "SAUCE") == 0) {
    const std::string record = contents.substr(end - kSauceSize);
    Sauce sauce;
    sauce.title = field(record, 7, 35);
    sauce.author = field(record, 42, 20);
    sauce.group = field(record, 62, 20);
    sauce.date = field(record, 82, 8);
    const int data_type = static_cast<uint8_t>(record[94]);
    // Character data (1) and its text file types keep their sizes and flags in the same place.
    if (data_type == 1) {
      sauce.width = little16(record, 96);
      sauce.height = little16(record, 98);
      sauce.ice = (static_cast<uint8_t>(record[105]) & 1) != 0;
      sauce.font = field(record, 106, 22);
    }
    // This must come before the comment block is looked for, since that block is located by
    // counting back from the record's start.
    end -= kSauceSize;
    const size_t lines = static_cast<uint8_t>(record[104]);
    // The 5 bytes are the "COMNT" mark: 2 comment lines make a block of 5 + 2 * 64 = 133 bytes.
    const size_t block = 5 + lines * kCommentLine;
    if (lines > 0) {
      if (end >= block && contents.compare(end - block, 5, "COMNT") == 0) {
        for (size_t i = 0; i < lines; i++)
          sauce.comments.push_back(
              field(contents, end - block + 5 + i * kCommentLine, kCommentLine));
        end -= block;
      } else {
        file.notes.push_back("the SAUCE record speaks of " + std::to_string(lines) +
                             " comment line(s), but no comment block stands before it");
      }
    }
    file.sauce = sauce;
  }
  // Without a Ctrl-Z, find returns npos, the largest size_t, so the minimum is end. A 0x1A inside
  // the SAUCE parts lies beyond end and changes nothing either.
  file.bytes = contents.substr(0, std::min(end, contents.find('\x1a')));
  return file;
}

void check_ansi_screen(const AnsiFile& file, const std::string& label,
                       std::vector<std::string>& errors, std::vector<std::string>& warnings) {
  for (const std::string& n : file.notes) warnings.push_back(label + ": " + n);
  // Counted over the file's bytes, escape sequences included, so the position is one in the file
  // and not a cell on the screen.
  int line = 1, column = 1;
  for (char ch : file.bytes) {
    const auto b = static_cast<uint8_t>(ch);
    if (b == 0xFA || b == 0xFF) {
      char text[200];
      std::snprintf(text, sizeof text,
                    ": line %d, column %d: byte 0x%02X (%s) ends a record and cannot stand "
                    "inside one; draw another character there",
                    line, column, b, b == 0xFA ? "the middle dot" : "the blank of code 255");
      errors.push_back(label + text);
    }
    if (b == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  if (!file.sauce) return;
  if (file.sauce->width > 80)
    warnings.push_back(label + ": drawn " + std::to_string(file.sauce->width) +
                       " columns wide (SAUCE); the screen has 80");
  if (file.sauce->ice) {
    // The flag alone costs nothing, so the screen is rendered to see whether bit 7 is in use. A
    // cell holds its attribute in the high byte, which makes attribute bit 7 the cell's bit 15:
    // 0x9F41 counts, 0x1F41 does not.
    const Rendered shown = render_screen(file.bytes);
    int cells = 0;
    for (uint16_t cell : shown.cells) cells += (cell >> 15) & 1;
    if (cells > 0)
      warnings.push_back(label + ": drawn with iCE colours (SAUCE): " + std::to_string(cells) +
                         " cell(s) have attribute bit 7, a bright background in the editor; "
                         "the reader shows them blinking on the dark background");
  }
}

}  // namespace zibpack
