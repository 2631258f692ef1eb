// ansi_file.h - screens as ANSI editors save them (.ans).
//
// An editor writes the screen's bytes (code page 437 and ANSI sequences), then Ctrl-Z (0x1A,
// the end of the file for DOS's TYPE), then optionally a SAUCE record of metadata: 128 bytes
// at the very end of the file, "SAUCE00" then title, author, group, date, sizes and flags,
// with a comment block ("COMNT" and 64 bytes a line) just before it. None of that belongs on
// the screen. The flag that matters to the reader is iCE colours: the editor drew attribute
// bit 7 as a bright background, where the PC's text mode (and the reader) blinks.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zibpack {

struct Sauce {
  std::string title, author, group, date;  // trailing spaces and zeros dropped
  int width = 0, height = 0;               // character columns and lines, 0 when not given
  bool ice = false;                        // iCE colours: bit 7 is a bright background
  std::string font;
  std::vector<std::string> comments;  // the comment block's lines, trailing spaces dropped
};

struct AnsiFile {
  std::string bytes;  // the screen: up to the first Ctrl-Z, without the SAUCE parts
  std::optional<Sauce> sauce;
  std::vector<std::string> notes;  // what was odd about the SAUCE parts
};

// Splits an .ans file into the screen and its SAUCE record.
AnsiFile read_ansi_file(const std::string& contents);

// Problems of an .ans screen as a record, each with its line and column in the file: the bytes
// 0xFA and 0xFF end a record and cannot stand in one. Warnings: a screen drawn for iCE colours
// that uses bit 7, a screen drawn wider than 80 columns.
void check_ansi_screen(const AnsiFile& file, const std::string& label,
                       std::vector<std::string>& errors, std::vector<std::string>& warnings);

}  // namespace zibpack
