// check.cpp - a ZIB1.DAT read the way the reader reads it, record by record.
#include "check.h"

#include <algorithm>
#include <cctype>
#include <regex>
#include <cstdio>

#include "render.h"
#include "screen.h"

namespace zibpack {

namespace {

std::string hex(uint8_t b) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", b);
  return text;
}

std::string cell_name(int x, int y) {
  return "column " + std::to_string(x) + ", row " + std::to_string(y);
}

// A region of the screen that the reader draws over, and why it must be left black.
struct Region {
  std::string name;
  // Columns and rows count from 1, and both ends belong to the region.
  int left, top, right, bottom;
};

// The cells the reader draws over the main screen: the bar's titles and the largest menu box.
std::vector<Region> main_screen_regions(const Tables& tables) {
  std::vector<Region> regions;
  for (int m = 0; m < Tables::kMenus; ++m) {
    const int left = tables.columns[m];
    // The right end is inclusive, hence the - 1: a title of 6 characters at column 10 covers
    // columns 10 to 15.
    regions.push_back({"the menu bar title \"" + tables.titles[m] + "\"", left, 3,
                       left + static_cast<int>(tables.titles[m].size()) - 1, 3});
  }
  const int l = tables.box_left(), r = tables.box_right(), t = tables.box_top(),
            b = tables.box_bottom();
  regions.push_back({"the menu area (columns " + std::to_string(l) + "-" + std::to_string(r) +
                         ", rows " + std::to_string(t) + "-" + std::to_string(b) +
                         "), blanked on every menu switch",
                     l, t, r, b});
  return regions;
}

// These places are fixed, unlike the main screen's, which come from the tables. The names repeat
// the coordinates, so a change to one must be made to the other.
std::vector<Region> frame_regions() {
  return {
    {"the author (columns 15-34, row 3)", 15, 3, 34, 3},
    {"the title (columns 53-72, row 3)", 53, 3, 72, 3},
    {"the percentage (columns 76-78, row 3)", 76, 3, 78, 3},
    {"the text window (columns 4-75, rows 6-22), left as it is below a short article", 4, 6, 75,
     22},
    {"the scroll bar (column 79, rows 6-22)", 79, 6, 79, 22},
  };
}

// Reads one field: up to the first end byte or the end of the image. Returns where it
// stopped: the end byte's offset, or the image's size.
int64_t read_field(const std::string& image, int64_t from, std::string& field) {
  // The end byte itself is not consumed: a caller that reads on must start at the returned offset
  // + 1. A start equal to the image's size is allowed and leaves the field empty.
  int64_t i = from;
  while (i < static_cast<int64_t>(image.size()) && !is_end_byte(static_cast<uint8_t>(image[i])))
    field += image[i++];
  return i;
}

// A field for the table: bytes outside printable ASCII as '?', so nothing reaches the terminal
// as a control.
std::string printable(const std::string& field) {
  // Each byte is replaced by exactly one character, so lengths, and with them the table's columns,
  // stay as they are.
  std::string out = field;
  for (char& c : out)
    if (static_cast<uint8_t>(c) < 32 || static_cast<uint8_t>(c) > 126) c = '?';
  return out;
}

std::string trim_right(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

void check_field(const std::string& label, const char* name, const std::string& field,
                 std::vector<std::string>& problems) {
  // Only these first bytes are checked further down, because what lies beyond them is not shown.
  std::string kept = field.substr(0, std::min<size_t>(field.size(), kTitleCells));
  // Trailing spaces beyond the limit lose nothing and are not reported. The size is tested first,
  // as substr throws when its start lies past the end.
  if (field.size() > kTitleCells && trim_right(field.substr(kTitleCells)).size() > 0)
    problems.push_back(label + ": the " + name + " has more than 20 bytes; it shows as \"" +
                       printable(kept) + "\"");
  for (size_t i = 0; i < kept.size(); ++i) {
    auto b = static_cast<uint8_t>(kept[i]);
    if (b < 32)
      problems.push_back(label + ": the " + name + " holds byte " + std::to_string(b) +
                         " at position " + std::to_string(i + 1) +
                         (b == 7 || b == 8 || b == 10 || b == 13
                              ? ", a console control: its cell shows the frame"
                              : ", which shows as a symbol"));
  }
}

// The text field laid out as the reader lays it into its 300 lines of 72 columns.
void check_text(const std::string& label, const std::string& text, RecordInfo& info,
                std::vector<std::string>& problems) {
  // line counts finished lines from 0, and column the cells filled in the current one. raw counts
  // the characters since the last CR or LF and ignores wrapping, so it can pass 72 where column
  // cannot. The reported_ flags limit each kind of problem to one message per text.
  int line = 0, column = 0, raw = 0, widest = 0;
  bool reported_wide = false, reported_lf = false, reported_cr = false, reported_control = false;
  bool stopped = false, unended = false;  // unended: characters stored since the last line end
  for (size_t i = 0; i < text.size() && !stopped; ++i) {
    auto b = static_cast<uint8_t>(text[i]);
    if (b == '\r') {
      // A return at the very end of the text, or one on a line with nothing in it yet, has nothing
      // to overwrite.
      if (i + 1 < text.size() && text[i + 1] != '\n' && column > 0 && !reported_cr) {
        problems.push_back(
            label + ": line " + std::to_string(line + 1) +
            " has a carriage return without a line feed: what follows overwrites it");
        reported_cr = true;
      }
      column = 0;
      raw = 0;
    } else if (b == '\n') {
      // After a CR the column is 0, so a column above 0 here means the CR was missing. The column
      // is then kept as it is: in "ab" LF "cd" the second line starts at column 3.
      if (column > 0 && !reported_lf) {
        problems.push_back(label + ": line " + std::to_string(line + 1) +
                           " ends in a line feed without a carriage return: line " +
                           std::to_string(line + 2) + " starts at column " +
                           std::to_string(column + 1));
        reported_lf = true;
      }
      raw = 0;
      unended = false;
      // The reader stops at its 300th line end: only what follows it is lost.
      if (++line == kTextLines) {
        // Further line ends alone are no loss, so a text of exactly 300 ended lines passes even
        // with empty lines after it.
        stopped = text.find_first_not_of("\r\n", i + 1) != std::string::npos;
        break;
      }
    } else {
      if (b < 32 && !reported_control) {
        problems.push_back(label + ": line " + std::to_string(line + 1) + " holds byte " +
                           std::to_string(b) + ", which shows as a symbol");
        reported_control = true;
      }
      widest = std::max(widest, ++raw);
      // Equality with 73 catches the moment the line becomes too wide; widest goes on growing past
      // it.
      if (raw == kTextColumns + 1 && !reported_wide) {
        problems.push_back(label + ": line " + std::to_string(line + 1) +
                           " is wider than 72 characters: the viewer wraps it");
        reported_wide = true;
      }
      // The wrap waits for the next character: 72 characters fill a line without wrapping, and the
      // 73rd moves to the next line and becomes its first.
      if (column == kTextColumns) {
        column = 0;
        if (++line == kTextLines) {
          // Unlike at a line end, a character is in hand here that no longer has a line to go to,
          // so the text is certainly cut.
          stopped = true;
          break;
        }
      }
      ++column;
      unended = true;
    }
  }
  if (stopped)
    problems.push_back(label + ": the text has more than 300 lines; the reader stops at 300");
  else if (unended && line > 0)
    problems.push_back(label + ": the last line has no line end: the viewer does not show it");
  // An unended last line is not counted, except when it is the only one: "a" CR LF "b" gives 1
  // line, and so does "a" alone.
  info.lines = line == 0 ? 1 : line;
  info.widest = widest;
}

// The cast matters: tolower is undefined for negative values, which code page bytes above 127
// would be where char is signed.
std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The frame names the issue where the reader reads every article: its "issue N" and its season
// ("spring 1993") must be the manifest's.
void check_frame_issue(const std::string& label, const Grid& cells, const IssueInfo& issue,
                       std::vector<std::string>& problems) {
  // Both patterns are written in lower case and are matched against lowered rows. They are static
  // so that they are compiled only once.
  static const std::regex number_said(R"(issue\s*#?\s*(\d+))");
  static const std::regex season_said(R"((spring|summer|autumn|fall|winter)\s+(\d{4}))");
  for (int y = 1; y <= kScreenRows; ++y) {
    std::string row;
    // The low byte of a cell is its character. One character is added per column, so a match's
    // position + 1 is its column; words split over two rows are not found.
    for (int x = 1; x <= kScreenColumns; ++x) row += static_cast<char>(grid_cell(cells, x, y) & 0xFF);
    row = lower(row);
    std::smatch m;
    // Number 0 turns this test off. Only the first match in a row is compared, and as text, so
    // "issue 03" differs from 3.
    if (issue.number != 0 && std::regex_search(row, m, number_said) &&
        m[1].str() != std::to_string(issue.number))
      problems.push_back(label + ": says \"" + m[0].str() + "\" at " +
                         cell_name(static_cast<int>(m.position(0)) + 1, y) +
                         "; the manifest's issue is " + std::to_string(issue.number));
    // The whole matched text must agree with the manifest's season, inner spaces included: "spring
    // 1993" with two spaces is reported against "spring 1993".
    if (!issue.season.empty() && std::regex_search(row, m, season_said) &&
        m[0].str() != lower(issue.season))
      problems.push_back(label + ": says \"" + m[0].str() + "\" at " +
                         cell_name(static_cast<int>(m.position(0)) + 1, y) +
                         "; the manifest's season is \"" + issue.season + "\"");
  }
}

// Judges the record by its rendered result and not by its bytes: first what happened while it was
// drawn, then the cells that ended up drawn.
void check_screen(const std::string& label, int record, const std::string& bytes, RecordInfo& info,
                  const Tables& tables, std::vector<std::string>& problems) {
  Rendered r = render_screen(bytes);
  // The offset of the last byte that changed something, plus 1, is the length that does any work;
  // format_report sets it against the span.
  info.content = r.last_change + 1;
  if (!r.scrolls.empty())
    problems.push_back(label + ": scrolls the screen " + std::to_string(r.scrolls.size()) +
                       (r.scrolls.size() == 1 ? " time" : " times") + ", first at byte " +
                       std::to_string(r.scrolls.front()) +
                       " of the record (a line feed on row 25 or a write to column 80 of row "
                       "25): its layout moves off the cells the reader uses");
  if (!r.mode_sets.empty())
    problems.push_back(label + ": sets a video mode at byte " +
                       std::to_string(r.mode_sets.front()) +
                       " of the record: the screen is cleared or leaves text mode");
  if (!r.bells.empty())
    problems.push_back(label + ": rings the bell at byte " + std::to_string(r.bells.front()) +
                       " of the record, every time it is shown");
  // Only the first two records have cells that must stay black; for other screens the list is
  // empty and the loop below does nothing.
  auto regions =
      record == 1   ? main_screen_regions(tables)
      : record == 2 ? frame_regions()
                    : std::vector<Region>{};
  for (const Region& region : regions) {
    int count = 0, fx = 0, fy = 0;
    for (int y = region.top; y <= region.bottom; ++y)
      for (int x = region.left; x <= region.right; ++x)
        if (!cell_blank(grid_cell(r.cells, x, y)) && count++ == 0) {
          fx = x;
          fy = y;
        }
    if (count > 0)
      problems.push_back(label + ": draws on " + std::to_string(count) + " cell" +
                         (count == 1 ? "" : "s") + " of " + region.name + ", first at " +
                         cell_name(fx, fy));
  }
  if (record == 2) check_frame_issue(label, r.cells, tables.issue, problems);
  if (record == 2) {
    // These two cells sit directly above and below the scroll bar's rows 6-22. Here a blank cell
    // is the problem, the reverse of the regions above.
    for (int y : {5, 23})
      if (cell_blank(grid_cell(r.cells, 79, y)))
        problems.push_back(label + ": no " + (y == 5 ? "up" : "down") + " arrow at " +
                           cell_name(79, y) + ", where the viewer takes clicks for it");
  }
}

}  // namespace

// Each record is read from the start the tables give it and not from where the one before stopped,
// so a broken record does not shift the checks of those after it. Problems are collected in record
// order, and none of them ends the loop.
Report check_image(const std::string& image, const Tables& tables,
                   const std::vector<std::string>& origins) {
  Report report;
  if (image.empty()) {
    report.unusable = true;
    report.problems.push_back("the file is empty");
    return report;
  }
  const auto size = static_cast<int64_t>(image.size());
  const int count = tables.record_count();
  for (int n = 1; n <= count; ++n) {
    RecordInfo info;
    info.record = n;
    info.kind = record_kind(n);
    const std::string label =
        record_label(n, n <= static_cast<int>(origins.size()) ? origins[n - 1] : "");
    // A negative end marks a record without a fixed end. Otherwise end is the offset where the
    // record's end byte is expected.
    const int64_t first = tables.first(n), end = tables.end(n);
    info.span = tables.span(n);
    // A start exactly at the file's size passes this test; its fields are then read as empty.
    if (first > size) {
      info.present = false;
      report.problems.push_back(label + ": starts at byte " + std::to_string(first) +
                                ", beyond the end of the file (" + std::to_string(size) +
                                " bytes): the reader finds it empty");
      report.records.push_back(info);
      continue;
    }
    // Where the record stops when read as the reader reads it.
    int64_t stop = 0;
    std::string screen, title, author, text;
    if (info.kind == Kind::Screen) {
      stop = read_field(image, first, screen);
    } else {
      // An article is three fields in a row, each closed by an end byte that + 1 steps over. When
      // the file ends inside one, stop equals size and the later fields stay empty.
      stop = read_field(image, first, title);
      if (stop < size) stop = read_field(image, stop + 1, author);
      if (stop < size) stop = read_field(image, stop + 1, text);
    }
    // With no fixed end there is no span to check against, so the length actually read is
    // reported, without the end byte.
    if (end < 0) info.span = stop - first;
    // With an expected end of 500, a stop at 480 leaves 20 bytes unread. If the file itself is 480
    // bytes long it was cut short; otherwise a stray end byte stands at 480.
    if (end >= 0 && stop < end) {
      if (stop >= size)
        report.problems.push_back(label + ": the file ends inside it, at byte " +
                                  std::to_string(size) + ", " + std::to_string(end - size) +
                                  " bytes before its span ends");
      else
        report.problems.push_back(label + ": ends early: byte " +
                                  hex(static_cast<uint8_t>(image[stop])) + " at " +
                                  std::to_string(stop) + ", " + std::to_string(end - stop) +
                                  " bytes before its span ends; the rest is never read");
    } else if (end >= 0 && stop > end) {
      // The expected byte was not an end byte, so reading went on: with an end of 500 and a stop
      // at 530, 30 bytes beyond it were taken in as part of this record.
      report.problems.push_back(label + ": has no end byte at " + std::to_string(end) +
                                ", where its span ends: it runs " + std::to_string(stop - end) +
                                " bytes into record " + std::to_string(n + 1));
    } else if (end < 0 && stop < size && stop + 1 < size) {
      // For a record without a fixed end, an end byte as the file's last byte is fine, and so is
      // running to the end of the file without one.
      report.problems.push_back(label + ": ends early: byte " +
                                hex(static_cast<uint8_t>(image[stop])) + " at " +
                                std::to_string(stop) + " with " + std::to_string(size - stop - 1) +
                                " bytes after it that are never read");
    }
    if (info.kind == Kind::Screen) {
      check_screen(label, n, screen, info, tables, report.problems);
    } else {
      check_field(label, "title", title, report.problems);
      check_field(label, "author", author, report.problems);
      // Cut to the cells that are shown, and stored raw; format_report makes the text printable.
      info.title = trim_right(title.substr(0, std::min<size_t>(title.size(), kTitleCells)));
      info.author = trim_right(author.substr(0, std::min<size_t>(author.size(), kTitleCells)));
      // The 2 stands for the end bytes after the title and the author: a title of 10 bytes, an
      // author of 8 and a text of 1000 make 1020.
      info.content =
          static_cast<int64_t>(trim_right(title).size() + author.size() + text.size()) + 2;
      check_text(label, text, info, report.problems);
    }
    report.records.push_back(info);
  }
  return report;
}

// Builds the table first and the list of problems after it, as one string; nothing is printed
// here.
std::string format_report(const Report& report, const Tables& tables) {
  std::string out;
  char line[256];
  // An empty image has no records, so its report is the problem list without a table heading.
  if (!report.records.empty()) {
    std::snprintf(line, sizeof line, "%-4s %-8s %6s %5s  %-20s  %-20s %5s %6s\n", "rec", "kind",
                  "span", "fill", "title", "author", "lines", "widest");
    out += line;
  }
  for (const RecordInfo& r : report.records) {
    std::string fill = "-";
    // The dash stays for an absent record, for an empty span, which would divide by zero, and for
    // a record without a fixed end, whose span is only what was read. Otherwise the percentage is
    // rounded down: 1020 bytes in a span of 1200 give 85%.
    if (r.present && r.span > 0 && tables.end(r.record) >= 0)
      fill = std::to_string(r.content * 100 / r.span) + "%";
    // Screens have no title, author or line counts, so their rows stop after the fill column.
    if (r.kind == Kind::Screen)
      std::snprintf(line, sizeof line, "%-4d %-8s %6lld %5s\n", r.record, kind_name(r.kind),
                    static_cast<long long>(r.span), fill.c_str());
    else
      std::snprintf(line, sizeof line, "%-4d %-8s %6lld %5s  %-20s  %-20s %5d %6d\n", r.record,
                    kind_name(r.kind), static_cast<long long>(r.span), fill.c_str(),
                    printable(r.title).c_str(), printable(r.author).c_str(), r.lines, r.widest);
    out += line;
  }
  if (report.problems.empty()) {
    out += "no problems\n";
  } else {
    out += std::to_string(report.problems.size()) +
           (report.problems.size() == 1 ? " problem:\n" : " problems:\n");
    for (const std::string& p : report.problems) out += "  " + p + "\n";
  }
  return out;
}

}  // namespace zibpack
