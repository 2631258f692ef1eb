// manifest.h - the issue's manifest: its records, menus and pictures, and the reader's tables
// made from them.
//
// One entry a line; '#' starts a comment line; text in double quotes is UTF-8 and becomes code
// page 437, as article text does.
//
//   issue N                        the issue's number, 1 to 9999
//   season "TEXT"                  when it came out ("Spring 1993")
//   title "TEXT"                   the magazine's title ("ZIB")
//   screen PATH span N             records 1 and 2: the main screen and the article frame
//   menu "TITLE" column N          the next of the six menus of the bar, its title at column N
//   article PATH span N item "T"   menus 1-4: an article record, shown by item "T"
//   item "T" picture SLOT          menu 5: an item that shows picture SLOT (A1-A3, B1-B3)
//   item "T"                       menu 6: an item that quits
//   picture SLOT SOURCE ...        the pictures (content/pictures/picture.h), not read here
//
// The issue's description is shown by the page title, the desktop entry and zib --help, and the
// article frame is checked against it; its texts hold letters, digits, spaces and . , : ! ? ' ( )
// - only, which every one of those places takes as they are.
// span is the record's room in bytes, up to its closing end byte; the last record runs to the
// end of the file and takes none. Records follow one another in this order, so the offsets of
// the reader's TextOff table are the spans added up.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "layout.h"

namespace zibpack {

struct ManifestRecord {
  int line = 0;  // of the manifest, for messages
  Kind kind = Kind::Screen;
  std::string path;
  int64_t span = -1;  // -1: none given
};

struct ManifestItem {
  int line = 0;
  std::string text;  // code page 437
  int record = 0;    // menus 1-4: the article record it opens
  int picture = 0;   // menu 5: the reader's picture number 1..6 (A1-A3, B1-B3)
};

struct ManifestMenu {
  int line = 0;
  std::string title;  // code page 437
  int column = 0;
  std::vector<ManifestItem> items;
};

struct IssueInfo {
  int number = 0;  // 0: not given
  std::string season, title;
};

struct Manifest {
  std::string path;  // for messages
  IssueInfo issue;
  std::vector<ManifestRecord> records;
  std::vector<ManifestMenu> menus;
  std::vector<std::string> errors;  // each names the manifest and its line
};

// Reads the manifest's records and menus from its text; path names it in messages.
Manifest parse_manifest(const std::string& text, const std::string& path);

// The reader's tables as data, sized as the reader declares them.
struct Tables {
  static constexpr int kMenus = 6, kItems = 5, kRecords = 30, kGallery = 4;
  std::array<int32_t, kRecords> text_off{};           // TextOff
  std::array<std::string, kMenus> titles;             // TBStrings
  std::array<short, kMenus> columns{};                // TBLOCX
  std::array<short, kMenus> counts{};                 // NumSelect
  std::array<std::array<std::string, kItems>, kMenus> items;  // SELStrings
  std::array<short, kGallery> item_pic{};             // ItemPic: menu 5's items to pictures
  IssueInfo issue;  // not the reader's: what the frame is checked against

  // The records the table lays out: entry 0 and every non-zero entry after it.
  int record_count() const;
  // The offset of the record's first byte.
  int64_t first(int record) const;
  // The offset of the record's closing end byte, or -1 for the last record.
  int64_t end(int record) const;
  // Bytes between the first byte and the closing end byte; -1 for the last record.
  int64_t span(int record) const;
  // The columns and rows of the largest menu box, frame included: what the main screen must
  // leave blank.
  int box_left() const, box_right() const, box_top() const, box_bottom() const;
};

// The tables of a manifest without errors; what does not fit them goes to errors.
Tables make_tables(const Manifest& manifest, std::vector<std::string>& errors);

// The tables of a manifest's text; false, with the reasons in errors (the manifest's own
// mistakes first), when it is wrong.
bool tables_from_text(const std::string& text, const std::string& manifest_path, Tables& tables,
                      std::vector<std::string>& errors);

// The tables of the manifest at manifest_path; false, with the reasons in errors, when it
// cannot be read or is wrong.
bool load_tables(const std::string& manifest_path, Tables& tables, std::vector<std::string>& errors);

// The tables as the reader's translation unit: TextOff, TBStrings, TBLOCX, NumSelect,
// SELStrings, LaunchTable and ItemPic.
std::string tables_source(const Tables& tables);

}  // namespace zibpack
