// manifest.cpp - the manifest's records and menus read and checked, and the reader's tables
// made and written from them.
#include "manifest.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <cstdio>
#include <limits>
#include <optional>

#include "screen.h"
#include "sources.h"
#include "cp437.h"
#include "whole_file.h"

namespace zibpack {

namespace {

// Turns a manifest's text into the tables the reader works from, and writes those tables as C++
// source. Each line is split into words and quoted strings, parse_manifest sorts them into records
// and menus, make_tables checks these against the reader's limits and works out the offsets, and
// tables_source prints the result. The order of lines carries meaning: a record's number is its
// place among the records, and an article or item joins the menu opened last. Menu text is code
// page 437 from parsing on, so its length in bytes is also its width in cells.
struct Token {
  std::string text;
  // Tells the keyword span from a text that reads "span", and lets an empty text still count as a
  // token.
  bool quoted = false;
};

// Words and double-quoted strings; false when a quote is not closed.
bool split(const std::string& line, std::vector<Token>& tokens) {
  size_t i = 0;
  while (i < line.size()) {
    // The carriage return counts as a blank, so a manifest with CR LF line ends reads the same as
    // one with LF.
    if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
      ++i;
    } else if (line[i] == '"') {
      // The next quote closes the text whatever stands before it; there is no escape, so a text
      // cannot hold a double quote.
      size_t close = line.find('"', i + 1);
      if (close == std::string::npos) return false;
      tokens.push_back({line.substr(i + 1, close - i - 1), true});
      i = close + 1;
    } else {
      // A quote ends a word too, so item"Quit" gives the same two tokens as with a space between
      // them.
      size_t stop = line.find_first_of(" \t\r\"", i);
      if (stop == std::string::npos) stop = line.size();
      tokens.push_back({line.substr(i, stop - i), false});
      i = stop;
    }
  }
  return true;
}

std::optional<int64_t> number(const std::string& word) {
  // Digits alone pass, so the result is never negative, and ten of them at most keep stoll from
  // overflowing. The value can still exceed 32 bits, up to 9999999999, so callers check or cap it
  // before narrowing.
  if (word.empty() || word.size() > 10 ||
      !std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  return std::stoll(word);
}

// Menu text as code page 437, or a reason it cannot be.
std::optional<std::string> cp437_text(const std::string& text, std::string& why) {
  if (text.empty()) {
    why = "is empty";
    return std::nullopt;
  }
  std::string bytes;
  for (int32_t u : decode_utf8(text)) {
    if (u < 0) {
      why = "is not UTF-8";
      return std::nullopt;
    }
    if (u < 32 || u == 127) {
      why = "holds a control character";
      return std::nullopt;
    }
    const int b = u < 0x80 ? u : zib::terminal::unicode_to_cp437(static_cast<char32_t>(u));
    // A character from 0x80 up has to map to a byte from 0x80 up; a lower result is taken to mean
    // that the code page lacks it.
    if (u >= 0x80 && b < 0x80) {
      why = "holds a character outside code page 437: " + not_in_code_page(u);
      return std::nullopt;
    }
    bytes += static_cast<char>(b);
  }
  return bytes;
}

// The reader's picture number of a slot: A1-A3 are 1-3, B1-B3 4-6.
int slot_picture(const std::string& slot) {
  // The result 0 stands for "not a slot", which works because real pictures start at 1.
  if (slot.size() != 2 || (slot[0] != 'A' && slot[0] != 'B') || slot[1] < '1' || slot[1] > '3')
    return 0;
  // B2 gives 3 + 2 = 5.
  return (slot[0] == 'A' ? 0 : 3) + (slot[1] - '0');
}

// Indexed by (picture - 1) / 3: pictures 1 to 3 use the first name, 4 to 6 the second.
constexpr const char* kViewerFile[2] = {"ZIB2.DAT", "ZIB3.DAT"};

// Text for a C++ string literal: quotes, backslashes and bytes outside printable ASCII as
// octal escapes.
std::string literal(const std::string& bytes) {
  std::string out = "\"";
  for (char c : bytes) {
    // Where char is signed, bytes from 0x80 up are negative; without the cast they would fail the
    // range test's intent and print as long octal numbers.
    auto b = static_cast<uint8_t>(c);
    if (b == '"' || b == '\\' || b < 32 || b > 126) {
      char escape[8];
      // Three digits each time, because an octal escape takes at most three: byte 0x82 followed by
      // the character 5 becomes \2025 and still reads as two characters. A shorter escape could
      // swallow a digit after it.
      std::snprintf(escape, sizeof escape, "\\%03o", b);
      out += escape;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace

Manifest parse_manifest(const std::string& text, const std::string& path) {
  Manifest m;
  m.path = path;
  size_t from = 0;
  int number_of_line = 0;
  // The test includes text.size() so that a last line without a line feed is read. A text that
  // ends in one yields an extra empty line, which is skipped like other blank lines.
  while (from <= text.size()) {
    size_t stop = text.find('\n', from);
    if (stop == std::string::npos) stop = text.size();
    const std::string line = text.substr(from, stop - from);
    from = stop + 1;
    ++number_of_line;
    const std::string where = path + ", line " + std::to_string(number_of_line) + ": ";
    std::vector<Token> t;
    if (!split(line, t)) {
      m.errors.push_back(where + "a quoted text is not closed");
      continue;
    }
    // Picture lines are accepted here without being read. A # starts a comment just at the head of
    // a line; further on it is an ordinary word.
    if (t.empty() || t[0].text[0] == '#' || t[0].text == "picture") continue;
    const std::string& kind = t[0].text;
    // Reports the problem itself and returns nothing, so callers put in a placeholder and carry on
    // without a second message.
    auto text_of = [&](const Token& token, const char* what) -> std::optional<std::string> {
      std::string why;
      std::optional<std::string> bytes = cp437_text(token.text, why);
      if (!bytes) m.errors.push_back(where + "the " + what + " " + why);
      return bytes;
    };
    if (kind == "screen" || kind == "article") {
      ManifestRecord record;
      record.line = number_of_line;
      record.kind = kind == "screen" ? Kind::Screen : Kind::Article;
      std::optional<std::string> item;
      bool good = t.size() >= 2 && !t[1].quoted;
      if (good) record.path = t[1].text;
      // Takes keyword and value in pairs, in either order. A span still below 0 and an empty item
      // mean "not given yet", so a repeated keyword falls to the last branch and makes the line
      // bad.
      for (size_t i = 2; good && i < t.size(); i += 2) {
        if (i + 1 >= t.size()) {
          good = false;
        } else if (t[i].text == "span" && !t[i].quoted && record.span < 0) {
          std::optional<int64_t> n = number(t[i + 1].text);
          if (!n || t[i + 1].quoted) {
            m.errors.push_back(where + "the span is a number of bytes, not \"" + t[i + 1].text +
                               "\"");
            good = false;
          } else {
            record.span = *n;
          }
        } else if (t[i].text == "item" && !t[i].quoted && record.kind == Kind::Article &&
                   t[i + 1].quoted && !item) {
          item = text_of(t[i + 1], "item");
          // The problem is already reported; an empty text marks the item as given, so the test
          // after the loop does not call the whole line malformed.
          if (!item) item = "";
        } else {
          good = false;
        }
      }
      if (good && record.kind == Kind::Article && !item) good = false;
      if (!good) {
        m.errors.push_back(where + (record.kind == Kind::Screen
                                        ? "expected \"screen PATH span N\""
                                        : "expected \"article PATH span N item \\\"TEXT\\\"\""));
        continue;
      }
      // Stored before the menu test below, so that an article in the wrong place still takes its
      // number and those after it keep theirs.
      m.records.push_back(record);
      if (record.kind == Kind::Article) {
        if (m.menus.empty() || m.menus.size() > 4) {
          m.errors.push_back(where + "an article is an item of menus 1 to 4: give it after their " +
                             "\"menu\" line");
          continue;
        }
        // The size after the push is the article's own record number, counted from 1: after two
        // screens the first article gets 3. The final 0 means no picture.
        m.menus.back().items.push_back(
            {number_of_line, *item, static_cast<int>(m.records.size()), 0});
      }
    } else if (kind == "issue") {
      std::optional<int64_t> n;
      if (t.size() == 2 && !t[1].quoted) n = number(t[1].text);
      // An issue number of 0 means that no issue line was read yet, which is why 0 is refused as a
      // value.
      if (!n || *n < 1 || *n > 9999 || m.issue.number != 0)
        m.errors.push_back(where + (m.issue.number != 0 ? "a second \"issue\" line"
                                                        : "expected \"issue N\", N from 1 to 9999"));
      else
        m.issue.number = static_cast<int>(*n);
    } else if (kind == "season" || kind == "title") {
      std::string& value = kind == "season" ? m.issue.season : m.issue.title;
      const bool plain = t.size() == 2 && t[1].quoted && !t[1].text.empty() &&
                         std::all_of(t[1].text.begin(), t[1].text.end(), [](char c) {
                           // The cast is needed because isalnum is undefined for negative values
                           // other than EOF, and a byte from 0x80 up can be one as a plain char.
                           return std::isalnum(static_cast<unsigned char>(c)) ||
                                  std::strchr(" .,:!?'()-", c) != nullptr;
                         });
      if (!plain || !value.empty())
        m.errors.push_back(where + (!value.empty()
                                        ? "a second \"" + kind + "\" line"
                                        : "expected " + kind + " \"TEXT\", of letters, digits, "
                                          "spaces and . , : ! ? ' ( ) - only"));
      else
        value = t[1].text;
    } else if (kind == "menu") {
      std::optional<int64_t> column;
      if (t.size() == 4 && t[1].quoted && t[2].text == "column" && !t[3].quoted)
        column = number(t[3].text);
      if (!column) {
        m.errors.push_back(where + "expected \"menu \\\"TITLE\\\" column N\"");
        continue;
      }
      std::optional<std::string> title = text_of(t[1], "title");
      ManifestMenu menu;
      menu.line = number_of_line;
      // A title that failed still opens its menu under a placeholder; otherwise the lines after it
      // would join the menu before and later menus would be miscounted.
      menu.title = title ? *title : "?";
      // The cap makes the narrowing fit an int, and 999 still lies far outside the 80 columns, so
      // make_tables refuses it: 5000000000 becomes 999.
      menu.column = static_cast<int>(std::min<int64_t>(*column, 999));
      m.menus.push_back(menu);
    } else if (kind == "item") {
      int picture = 0;
      bool good = (t.size() == 2 || t.size() == 4) && t[1].quoted;
      if (good && t.size() == 4) {
        picture = slot_picture(t[3].text);
        // A slot that is not A1 to A3 or B1 to B3 comes back as 0 and makes the line bad, so after
        // this test 0 can only mean that no picture was given.
        good = t[2].text == "picture" && !t[2].quoted && picture != 0;
      }
      if (!good) {
        m.errors.push_back(where +
                           "expected \"item \\\"TEXT\\\"\" (menu 6) or \"item \\\"TEXT\\\" picture "
                           "SLOT\" (menu 5), SLOT A1 to A3 or B1 to B3");
        continue;
      }
      // The count of menus so far is also the number of the one opened last, which the item would
      // join.
      const size_t menu = m.menus.size();
      if (menu != 5 && menu != 6) {
        m.errors.push_back(where + "an \"item\" line belongs to menu 5 (pictures) or 6 (quit); " +
                           "the items of menus 1 to 4 are their \"article\" lines");
        continue;
      }
      // Refuses both mismatches at once: an item of menu 5 without a picture and one of menu 6
      // with a picture.
      if ((menu == 5) != (picture != 0)) {
        m.errors.push_back(where + (menu == 5 ? "an item of menu 5 shows a picture: add picture SLOT"
                                              : "an item of menu 6 quits and shows no picture"));
        continue;
      }
      std::optional<std::string> item = text_of(t[1], "item");
      m.menus.back().items.push_back({number_of_line, item ? *item : "?", 0, picture});
    } else {
      m.errors.push_back(where + "unknown entry \"" + kind +
                         "\"; expected issue, season, title, screen, menu, article, item or "
                         "picture");
    }
  }
  return m;
}

int Tables::record_count() const {
  // Starts at 1 because the last record has no entry for its end. Each entry from 1 on that is not
  // 0 closes a record, so two such entries mean three records, and tables left empty count as one.
  int count = 1;
  while (count < kRecords && text_off[count] != 0) ++count;
  return count;
}

int64_t Tables::first(int record) const {
  return int64_t{text_off[record - 1]} + 1;
}

// The last record gives -1, as its end depends on the file's length and not on the tables.
int64_t Tables::end(int record) const {
  return record < record_count() ? text_off[record] : -1;
}

// Leaves out the closing byte: with entries 11 and 32, record 2 starts at 12 and has 32 - 12 = 20
// bytes. The -1 of the last record is passed on and means "no fixed room" to the padding
// functions.
int64_t Tables::span(int record) const {
  int64_t e = end(record);
  return e < 0 ? -1 : e - first(record);
}

namespace {
size_t widest_item(const Tables& t) {
  size_t widest = 0;
  for (int m = 0; m < Tables::kMenus; ++m)
    for (int i = 0; i < t.counts[m]; ++i) widest = std::max(widest, t.items[m][i].size());
  return widest;
}
int most_items(const Tables& t) {
  return *std::max_element(t.counts.begin(), t.counts.end());
}
}  // namespace

// As the reader's DrawMenu places its box: centred on column 40 and row 13.
int Tables::box_left() const {
  // The halves are whole numbers, so widths 74 and 75 both use 37 and give the edges 1 and 79. A
  // width of 76 would put the left edge at 0, which is why make_tables stops items at 75.
  return 38 - static_cast<int>(widest_item(*this) / 2);
}
int Tables::box_right() const {
  return 42 + static_cast<int>(widest_item(*this) / 2);
}
// Each further item moves the top up a row and the bottom down a row: one item spans rows 11 to
// 15, five span 7 to 19.
int Tables::box_top() const {
  return 11 - (most_items(*this) - 1);
}
int Tables::box_bottom() const {
  return 15 + (most_items(*this) - 1);
}

Tables make_tables(const Manifest& m, std::vector<std::string>& errors) {
  Tables t;
  // The parse errors are not copied into errors here; tables_from_text has done that before the
  // call.
  if (!m.errors.empty()) return t;  // a line that was not understood says enough
  // The list may already hold entries, so success is judged by whether it grew during this call,
  // not by its being empty.
  const size_t before = errors.size();
  const std::string& path = m.path;
  auto at = [&](int line) { return path + ", line " + std::to_string(line) + ": "; };

  if (m.issue.number == 0 || m.issue.season.empty() || m.issue.title.empty())
    errors.push_back(path + ": the issue's description is missing: add the lines issue N, " +
                     "season \"TEXT\" and title \"TEXT\"");
  t.issue = m.issue;

  // Records: the two screens, then the articles of menus 1 to 4.
  const int count = static_cast<int>(m.records.size());
  if (count > Tables::kRecords)
    errors.push_back(path + ": " + std::to_string(count) + " records; the reader's table holds " +
                     std::to_string(Tables::kRecords));
  for (int n = 1; n <= count; ++n) {
    const ManifestRecord& r = m.records[n - 1];
    if (r.kind != record_kind(n))
      errors.push_back(at(r.line) + "record " + std::to_string(n) + " must be " +
                       (record_kind(n) == Kind::Screen
                            ? "a screen: records 1 and 2 are the main screen and the article frame"
                            : "an article: only records 1 and 2 are screens"));
    // Each record but the last needs a span, since the offsets of those after it are sums of the
    // spans before them.
    if (n < count && r.span < 0)
      errors.push_back(at(r.line) + "record " + std::to_string(n) +
                       " needs its room in bytes: add \"span N\"");
    if (n < count && r.span == 0)
      errors.push_back(at(r.line) + "record " + std::to_string(n) + ": a span of 0 bytes");
    if (n == count && r.span >= 0)
      errors.push_back(at(r.line) + "the last record runs to the end of the file; it takes no "
                                    "span");
  }
  if (count < 3)
    errors.push_back(path + ": " + std::to_string(count) +
                     " records; the issue needs the two screens and at least one article");

  // Menus: six, their titles in order along row 3.
  if (m.menus.size() != Tables::kMenus)
    errors.push_back(path + ": " + std::to_string(m.menus.size()) +
                     " menus; the reader's bar has 6 (1-4 articles, 5 pictures, 6 quit)");
  int previous_end = 0;
  for (size_t i = 0; i < m.menus.size() && i < Tables::kMenus; ++i) {
    const ManifestMenu& menu = m.menus[i];
    const std::string name = "menu " + std::to_string(i + 1) + " (\"" + menu.title + "\")";
    // The title's last column: 4 characters from column 5 end at 8, so the next title may start at
    // 9.
    const int last = menu.column + static_cast<int>(menu.title.size()) - 1;
    if (menu.column < 1 || last > 80)
      errors.push_back(at(menu.line) + name + " runs from column " + std::to_string(menu.column) +
                       " to " + std::to_string(last) + "; row 3 has columns 1 to 80");
    else if (menu.column <= previous_end)
      errors.push_back(at(menu.line) + name + " starts at column " + std::to_string(menu.column) +
                       ", on or before the end of the title before it (column " +
                       std::to_string(previous_end) + ")");
    // Keeps the furthest end so far, so that a short title placed too early does not lower the
    // limit for the one after it.
    previous_end = std::max(previous_end, last);
    // Index 4 is menu 5, whose items also need an entry in the picture list and so have a limit of
    // their own.
    const size_t most = i == 4 ? Tables::kGallery : Tables::kItems;
    if (menu.items.empty() || menu.items.size() > most)
      errors.push_back(at(menu.line) + name + " has " + std::to_string(menu.items.size()) +
                       " items; a menu has 1 to " + std::to_string(most));
    for (const ManifestItem& item : menu.items)
      if (item.text.size() > 75)
        errors.push_back(at(item.line) + "the item has " + std::to_string(item.text.size()) +
                         " characters; the menu box fits 75");
    // Nothing is stored once an error was found, which keeps the copies below within the fixed
    // arrays, as an oversized menu was reported just above. The loop still runs on to check the
    // remaining menus.
    if (errors.size() != before) continue;
    t.titles[i] = menu.title;
    t.columns[i] = static_cast<short>(menu.column);
    t.counts[i] = static_cast<short>(menu.items.size());
    for (size_t s = 0; s < menu.items.size(); ++s) {
      t.items[i][s] = menu.items[s].text;
      if (i == 4) t.item_pic[s] = static_cast<short>(menu.items[s].picture);
    }
  }
  // Gives back empty tables rather than half-filled ones, and ensures that the offsets below are
  // summed from spans that are present and above 0.
  if (errors.size() != before) return Tables{};

  int64_t offset = 0;
  for (int n = 1; n < count; ++n) {
    // The 1 is for the closing byte, so entry n is where record n closes: spans of 10 and 20 give
    // 11 and then 11 + 21 = 32. The sum is 64 bits wide so that it can be compared with the 32-bit
    // limit before it is narrowed.
    offset += m.records[n - 1].span + 1;
    if (offset > std::numeric_limits<int32_t>::max()) {
      errors.push_back(at(m.records[n - 1].line) +
                       "the spans add up beyond the reader's 32-bit offsets");
      return Tables{};
    }
    t.text_off[n] = static_cast<int32_t>(offset);
  }
  return t;
}

bool tables_from_text(const std::string& text, const std::string& manifest_path, Tables& tables,
                      std::vector<std::string>& errors) {
  Manifest m = parse_manifest(text, manifest_path);
  errors.insert(errors.end(), m.errors.begin(), m.errors.end());
  // Measured after the parse errors went in, so it shows only what make_tables adds; the result
  // therefore has to test both lists. The tables are overwritten even on failure, with empty ones.
  const size_t before = errors.size();
  tables = make_tables(m, errors);
  return m.errors.empty() && errors.size() == before;
}

bool load_tables(const std::string& manifest_path, Tables& tables,
                 std::vector<std::string>& errors) {
  std::string text;
  // A reason that is not empty means the read failed, and tables is then left as the caller had
  // it.
  if (std::string why = read_file(manifest_path, zibtool::kManifestLimit, text); !why.empty()) {
    errors.push_back(why);
    return false;
  }
  return tables_from_text(text, manifest_path, tables, errors);
}

// The text depends on the tables alone and holds no date or path, so the tables command can
// compare it with the file already there and leave an equal one untouched.
std::string tables_source(const Tables& t) {
  std::string out;
  out += "// The reader's tables, made from the issue's manifest by zibpack tables at build time.\n";
  out += "#include \"zibmain.h\"\n\n";
  out += "const int32_t TextOff[30] = {";
  // The whole fixed table is written, ten entries to a row. Entries past the last used one must
  // stay 0, since that is what ends the count of records.
  for (int n = 0; n < Tables::kRecords; ++n)
    out += (n % 10 == 0 ? "\n    " : " ") + std::to_string(t.text_off[n]) + ",";
  out += "\n};\n\n";
  out += "const char* const TBStrings[6] = {";
  for (int m = 0; m < Tables::kMenus; ++m) out += (m ? ", " : "") + literal(t.titles[m]);
  out += "};\nconst short TBLOCX[6] = {";
  for (int m = 0; m < Tables::kMenus; ++m) out += (m ? ", " : "") + std::to_string(t.columns[m]);
  out += "};\nconst short NumSelect[6] = {";
  for (int m = 0; m < Tables::kMenus; ++m) out += (m ? ", " : "") + std::to_string(t.counts[m]);
  out += "};\nconst char* const SELStrings[6][5] = {\n";
  for (int m = 0; m < Tables::kMenus; ++m) {
    out += "    {";
    // Each row gets all its slots whatever the menu's item count; NumSelect says how many of them
    // are in use.
    for (int s = 0; s < Tables::kItems; ++s) out += (s ? ", " : "") + literal(t.items[m][s]);
    out += "},\n";
  }
  out += "};\n\n";
  out += "const char* const LaunchTable[6][2] = {\n";
  // Picture 5 gives file index 4 / 3 = 1, the second name, and the argument 4 % 3 + 1 = 2, its
  // place within that file.
  for (int p = 1; p <= 6; ++p)
    out += std::string("    {\"") + kViewerFile[(p - 1) / 3] + "\", \"" +
           std::to_string((p - 1) % 3 + 1) + "\"},\n";
  out += "};\nconst short ItemPic[4] = {";
  for (int s = 0; s < Tables::kGallery; ++s)
    out += (s ? ", " : "") + std::to_string(t.item_pic[s]);
  out += "};\n";
  return out;
}

}  // namespace zibpack
