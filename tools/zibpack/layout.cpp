// layout.cpp - the records of ZIB1.DAT at the reader's offsets, each padded to its span.
#include "layout.h"

#include <array>
#include <cstdio>

#include "check.h"
#include "manifest.h"

namespace zibpack {

// Builds the data file in memory: each source is searched for bytes that would end its record
// early, padded to the span the tables give and appended with a closing byte. Offsets come from
// lengths alone, so padding has to hit a span exactly or the records after it would shift. Errors
// are gathered across the records, and just an image without them goes on to check_image; with an
// error from either stage the image comes back empty.
Kind record_kind(int record) {
  return record <= 2 ? Kind::Screen : Kind::Article;
}

const char* kind_name(Kind kind) {
  return kind == Kind::Screen ? "screen" : "article";
}

std::string record_label(int record, const std::string& origin) {
  std::string label = "record " + std::to_string(record);
  if (!origin.empty()) label += " (" + origin + ")";
  return label;
}

// The text gets no closing byte here, as build_image appends it; the size of this result is
// therefore what is compared with a span.
std::string article_bytes(const Article& article) {
  std::string bytes = article.title;
  bytes += static_cast<char>(kEndByte);
  bytes += article.author;
  bytes += static_cast<char>(kEndByte);
  for (char c : article.text) {
    if (c == '\n') bytes += '\r';
    bytes += c;
  }
  return bytes;
}

std::optional<std::string> pad_article(const Article& article, int64_t span) {
  std::string bytes = article_bytes(article);
  // A negative span is what Tables::span gives for the last record, which has no fixed room and so
  // takes no padding.
  if (span < 0) return bytes;
  if (static_cast<int64_t>(bytes.size()) > span) return std::nullopt;
  // The spaces go in just before the title's end byte. A title of 5 bytes, an author of 3 and a
  // text of 10 without line ends make 20 with the two end bytes; a span of 24 puts 4 spaces at
  // index 5.
  bytes.insert(article.title.size(), static_cast<size_t>(span) - bytes.size(), ' ');
  return bytes;
}

std::optional<std::string> pad_screen(const std::string& screen, int64_t span) {
  if (span < 0) return screen;
  if (static_cast<int64_t>(screen.size()) > span) return std::nullopt;
  size_t missing = static_cast<size_t>(span) - screen.size();
  std::string bytes = screen;
  if (missing == 0) return bytes;
  if (missing >= 4) {
    // Whole resets of 4 bytes; the remainder as leading zeros of the first, so no sequence
    // grows beyond 7 bytes.
    size_t resets = missing / 4, extra = missing % 4;
    // With 10 bytes missing, resets is 2 and extra is 2: this one is ESC [ 000 m, 6 bytes, and the
    // loop adds one more of 4.
    bytes += "\x1b[" + std::string(1 + extra, '0') + "m";
    for (size_t i = 1; i < resets; ++i) bytes += "\x1b[0m";
    return bytes;
  }
  // Too few bytes for a sequence of its own: leading zeros in the last numeric parameter
  // list leave its value as it was.
  size_t digits = std::string::npos;
  // Later matches overwrite earlier ones, so the last sequence wins. With 2 bytes missing, ESC [
  // 1;33 m becomes ESC [ 001;33 m.
  for (size_t i = 0; i + 2 < bytes.size(); ++i)
    if (bytes[i] == '\x1b' && bytes[i + 1] == '[' && bytes[i + 2] >= '0' && bytes[i + 2] <= '9')
      digits = i + 2;
  if (digits == std::string::npos) return std::nullopt;
  bytes.insert(digits, missing, '0');
  return bytes;
}

namespace {

// Where a forbidden byte lies, or -1.
int64_t find_end_byte(const std::string& bytes) {
  for (size_t i = 0; i < bytes.size(); ++i)
    if (is_end_byte(static_cast<uint8_t>(bytes[i]))) return static_cast<int64_t>(i);
  return -1;
}

std::string hex_byte(uint8_t b) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", b);
  return text;
}

// A forbidden byte in an article's fields, told by field, line and column.
std::optional<std::string> article_end_byte(const Article& article) {
  struct Field {
    const char* name;
    const std::string& bytes;
  };
  for (const Field& field : {Field{"title", article.title}, Field{"author", article.author},
                             Field{"text", article.text}}) {
    int64_t at = find_end_byte(field.bytes);
    if (at < 0) continue;
    int line = 1, column = 1;
    // Counts up to the offending byte, so line and column both start from 1; title and author
    // report the column alone, as a position.
    for (int64_t i = 0; i < at; ++i) {
      if (field.bytes[i] == '\n') {
        ++line;
        column = 1;
      } else {
        ++column;
      }
    }
    std::string where = std::string(field.name);
    if (field.name == std::string("text"))
      where += " line " + std::to_string(line) + ", column " + std::to_string(column);
    else
      where += " position " + std::to_string(column);
    return "byte " + hex_byte(static_cast<uint8_t>(field.bytes[at])) + " in the " + where +
           ": it ends a record and cannot stand inside one";
  }
  return std::nullopt;
}

}  // namespace

Layout build_image(const std::vector<RecordSource>& records, const Tables& tables) {
  Layout layout;
  const int count = tables.record_count();
  if (static_cast<int>(records.size()) != count) {
    layout.errors.push_back("the layout has " + std::to_string(count) + " records, " +
                            std::to_string(records.size()) + " given");
    // The loop below indexes records by the table's count, so a list of another length cannot go
    // further.
    return layout;
  }
  std::string image(1, static_cast<char>(kEndByte));  // byte 0: never read
  for (int n = 1; n <= count; ++n) {
    const RecordSource& source = records[n - 1];
    const std::string label = record_label(n, source.origin);
    if (source.kind != record_kind(n)) {
      layout.errors.push_back(label + ": is a " + kind_name(source.kind) + ", the layout wants a " +
                              kind_name(record_kind(n)));
      // A skipped record leaves the image too short for those after it, which does no harm because
      // an image with errors is thrown away; going on lets one run report them all.
      continue;
    }
    const int64_t span = tables.span(n);
    std::optional<std::string> bytes;
    size_t natural = 0;
    if (source.kind == Kind::Screen) {
      if (int64_t at = find_end_byte(source.screen); at >= 0) {
        layout.errors.push_back(
            label + ": byte " + hex_byte(static_cast<uint8_t>(source.screen[at])) + " at offset " +
            std::to_string(at) + " of the screen: it ends a record and cannot stand inside one");
        continue;
      }
      natural = source.screen.size();
      bytes = pad_screen(source.screen, span);
      // Tells the two failures of pad_screen apart: a screen that fits but got no padding is
      // reported here, one that is too long falls through to the message about its span.
      if (!bytes && static_cast<int64_t>(natural) <= span) {
        layout.errors.push_back(label + ": " + std::to_string(span - natural) +
                                " bytes short of its span and no sequence to pad it with");
        continue;
      }
    } else {
      if (auto problem = article_end_byte(source.article)) {
        layout.errors.push_back(label + ": " + *problem);
        continue;
      }
      natural = article_bytes(source.article).size();
      bytes = pad_article(source.article, span);
    }
    if (!bytes) {
      layout.errors.push_back(label + ": " + std::to_string(natural - span) +
                              " bytes over its span of " + std::to_string(span) + " bytes (" +
                              std::to_string(natural) +
                              " bytes); give it more room in the manifest: span " +
                              std::to_string(natural));
      continue;
    }
    image += *bytes;
    // The closing byte lands on the record's table entry: with a span of 10, record 1 fills
    // offsets 1 to 10 and this byte is at 11.
    image += static_cast<char>(kEndByte);
  }
  // What check finds in the file (a screen that scrolls or draws where the reader draws) is a
  // mistake of the sources too, named by their files.
  if (layout.errors.empty()) {
    std::vector<std::string> origins;
    for (const RecordSource& r : records) origins.push_back(r.origin);
    layout.errors = check_image(image, tables, origins).problems;
  }
  if (!layout.errors.empty()) image.clear();
  layout.image = std::move(image);
  return layout;
}

}  // namespace zibpack
