// sources.h - the sources: the manifest, article files and screen files.
//
// Manifest: see manifest.h; paths are relative to the manifest's folder. Article file: "Title: ..." and
// "Author: ..." (at most 20 characters each), an empty line, then the text (lines of at most 72
// characters); UTF-8 with LF line ends: ASCII, and the code page 437 glyphs above 0x7F (one
// byte each in the data file) but the record's end bytes 0xFA and 0xFF. Screen file: a readable source (.scr, see
// screen.h) or raw ANSI bytes in code page 437 (.ans) as ANSI editors save them, up to a
// Ctrl-Z (0x1A), SAUCE record and comments left out (ansi_file.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "layout.h"
#include "manifest.h"

namespace zibpack {

struct Sources {
  std::vector<RecordSource> records;
  Tables tables;                    // the reader's tables, laid out by the manifest
  std::vector<std::string> errors;  // each names the file, and the record where known
  std::vector<std::string> warnings;  // what builds but may not look as meant
  std::vector<std::string> notes;     // what the build did: the bytes an .ans screen saved
};

// Reads the manifest and every source it names.
Sources load_sources(const std::string& manifest_path);

// Parses an article source; problems go to errors, prefixed with label.
Article parse_article(const std::string& text, const std::string& label,
                      std::vector<std::string>& errors);

// Turns a screen source into the bytes of its record; problems go to errors, and what builds
// but may not look as meant (an .ans drawn for iCE colours) to warnings.
std::string screen_bytes(const std::string& path, const std::string& contents,
                         const std::string& label, std::vector<std::string>& errors,
                         std::vector<std::string>* warnings = nullptr);

// The cheapest bytes that draw the same cells as an ANSI screen on the reader's cleared screen
// (the .scr encoding); the screen as it is when that is no shorter, or when it scrolls, sets a
// video mode or rings the bell.
std::string cheapest_screen(const std::string& bytes);

// Reads the regular file at path, up to limit bytes (zibtool's limits, whole_file.h), into
// contents. Returns the empty string,
// or a message that names the file and says why it was not read (not a regular file, too
// large, missing).
std::string read_file(const std::string& path, uint64_t limit, std::string& contents);

}  // namespace zibpack
