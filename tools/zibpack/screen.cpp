// screen.cpp - screen sources parsed into a grid, and the grid compiled into ANSI bytes.
#include "screen.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "cp437.h"

namespace zibpack {

namespace {

// Screens move both ways here: a text source becomes a grid of character and attribute cells, a
// grid becomes ANSI bytes, and a grid can be written back as source. Parsing first collects the
// sections, then fills the grid, so a palette may stand after the colours that use it. Compiling
// walks the cells in reading order while tracking the cursor and attribute the driver will have,
// which is what lets it send differences only. Problems are appended to the caller's list, and a
// function yields no result if it added one itself. The blank and UTF-8 helpers serve several of
// these steps.
constexpr uint8_t kDefaultAttribute = 0x07;

bool blank_character(uint8_t c) {
  return c == 0x20 || c == 0x00 || c == 0xFF;
}

// One trailing CR is dropped so that CR LF sources give the same rows as LF ones. A newline at the
// very end of the text adds no extra empty row.
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::string where(int line) {
  return "line " + std::to_string(line);
}

// An all-blank string must be answered before substr, which throws when its start is npos.
std::string trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
  return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

// UTF-8 to code points. Hand-written: the sources are small and we want the position of a
// bad sequence in the message, which the C library's converters do not give. -1 marks a byte
// that is not valid UTF-8.
std::vector<int32_t> decode_utf8(const std::string& text) {
  std::vector<int32_t> points;
  for (size_t i = 0; i < text.size();) {
    auto b = static_cast<uint8_t>(text[i]);
    // The leading bits give the length: 0xE2 >> 4 is 14, so three bytes. A continuation byte (0x80
    // to 0xBF) cannot start a character and gets 0.
    int length = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    // A sequence cut off by the end of the text is refused here, before the loop below could read
    // past it.
    if (length == 0 || i + length > text.size()) {
      points.push_back(-1);
      ++i;
      continue;
    }
    // The mask keeps the payload bits of the first byte. For E2 94 80 that is 2; adding 0x14 gives
    // 0x94 and adding 0 gives 0x2500.
    int32_t u = length == 1 ? b : b & (0x7F >> length);
    bool ok = true;
    for (int k = 1; k < length; ++k) {
      auto c = static_cast<uint8_t>(text[i + k]);
      if ((c & 0xC0) != 0x80) ok = false;
      u = (u << 6) | (c & 0x3F);
    }
    points.push_back(ok ? u : -1);
    // After a bad sequence only its first byte is skipped, so E2 41 42 yields -1, 'A', 'B' and the
    // good characters behind it survive.
    i += ok ? length : 1;
  }
  return points;
}

// Foreground, bold and blink bits are ignored, since a blank has nothing drawn in the foreground:
// 0x0F20 is blank, 0x1720 is not.
bool cell_blank(uint16_t cell) {
  return blank_character(cell & 0xFF) && ((cell >> 8) & 0x70) == 0;
}

bool cells_look_alike(uint16_t a, uint16_t b) {
  uint8_t ca = a & 0xFF, cb = b & 0xFF;
  if (blank_character(ca) && blank_character(cb)) return ((a >> 8) & 0x70) == ((b >> 8) & 0x70);
  return a == b;
}

namespace {

// What word processors put in that code page 437 lacks, and what to write instead.
const char* stand_in(int32_t u) {
  // A null result means there is no suggestion, and the message then ends without one.
  switch (u) {
    case 0x2018: case 0x2019: case 0x201A: case 0x201B: case 0x2032: return "'";
    case 0x201C: case 0x201D: case 0x201E: case 0x201F: case 0x2033: return "\"";
    case 0x2010: case 0x2011: case 0x2012: case 0x2013: case 0x2212: return "-";
    case 0x2014: case 0x2015: return "--";
    case 0x2026: return "...";
    case 0x2022: case 0x30FB: return "\u2219 (0xF9)";
    case 0x00A9: return "(c)";
    case 0x00AE: return "(R)";
    case 0x2122: return "TM";
    case 0x20AC: return "EUR";
    case 0x00D7: return "x";
    case 0x200B: case 0xFEFF: return "nothing (it is invisible)";
    case 0x2009: case 0x202F: case 0x2002: case 0x2003: return "a space";
    default: return nullptr;
  }
}

}  // namespace

std::string not_in_code_page(int32_t u) {
  // Sixteen bytes hold "U+", up to eight hex digits and the terminator. Callers sort out the -1 of
  // decode_utf8 before coming here.
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(u));
  std::string text = std::string(code) + " (";
  zib::terminal::append_utf8(text, static_cast<char32_t>(u));
  text += ") is not in code page 437";
  if (const char* instead = stand_in(u)) text += std::string("; use ") + instead;
  return text;
}

std::optional<Grid> parse_screen_source(const std::string& source,
                                        std::vector<std::string>& errors) {
  // The list may already hold problems from elsewhere, so success is judged by growth, not by
  // emptiness.
  const size_t errors_before = errors.size();
  std::vector<std::string> lines = split_lines(source);
  std::array<int, 128> palette;
  // -1 marks a key with no colour yet; the space is defined from the start, so a source need not
  // list it.
  palette.fill(-1);
  palette[' '] = kDefaultAttribute;
  std::vector<std::string> text_rows, colour_rows;
  int text_line = 0, colour_line = 0;
  enum class Section { None, Palette, Done } section = Section::None;

  for (size_t i = 0; i < lines.size(); ++i) {
    const int number = static_cast<int>(i) + 1;
    std::string line = trim(lines[i]);
    if (section == Section::Done) break;
    // Because this test comes before the palette branch, '#' cannot serve as a palette key.
    if (line.empty() || line[0] == '#') continue;
    if (line == "palette") {
      section = Section::Palette;
    } else if (line == "text" || line == "colours" || line == "colors") {
      // The line stored below is that of the first row, so adding y - 1 to it names row y in later
      // messages.
      std::vector<std::string>& rows = line == "text" ? text_rows : colour_rows;
      (line == "text" ? text_line : colour_line) = number + 1;
      // The last row sits at index i + 25 and must exist: a heading at index 10 needs at least 36
      // lines.
      if (i + kScreenRows >= lines.size()) {
        errors.push_back(where(number) + ": \"" + line + "\" must be followed by " +
                         std::to_string(kScreenRows) + " rows");
        return std::nullopt;
      }
      // Rows are copied from the untrimmed lines, because leading spaces are cells.
      rows.assign(lines.begin() + i + 1, lines.begin() + i + 1 + kScreenRows);
      // Together with the loop's own step this lands after the last row, so a row reading "end" or
      // starting with '#' stays picture content.
      i += kScreenRows;
      section = Section::None;
    } else if (line == "end") {
      section = Section::Done;
    } else if (section == Section::Palette) {
      // KEY AA [note]
      auto key = static_cast<unsigned char>(line[0]);
      std::string rest = trim(line.substr(1));
      // For "W 0F" the digits are 0 and 15, stored as 0x0F. Fewer than two characters give -1
      // instead of an index past the end.
      int hi = rest.size() >= 2 ? hex_digit(rest[0]) : -1,
          lo = rest.size() >= 2 ? hex_digit(rest[1]) : -1;
      if (key >= 128 || key == ' ' || hi < 0 || lo < 0 || (rest.size() > 2 && rest[2] != ' ')) {
        errors.push_back(where(number) +
                         ": a palette line is a key and two hex digits, e.g. \"W 0F\"");
        continue;
      }
      // A key defined twice takes its last value.
      palette[key] = hi * 16 + lo;
    } else {
      errors.push_back(where(number) + ": expected palette, text, colours or end");
    }
  }
  // Only the text is required; without colours the cells stay 07.
  if (text_rows.empty()) errors.push_back("no \"text\" section");
  if (errors.size() != errors_before) return std::nullopt;

  Grid grid;
  grid.fill(0x0720);
  std::array<size_t, kScreenRows> text_cells{};
  for (int y = 1; y <= kScreenRows; ++y) {
    std::vector<int32_t> points = decode_utf8(text_rows[y - 1]);
    // Code points are counted, not bytes: a line-drawing character takes three bytes but one cell.
    text_cells[y - 1] = points.size();
    if (points.size() > kScreenColumns)
      errors.push_back(where(text_line + y - 1) + ": text row " + std::to_string(y) + " has " +
                       std::to_string(points.size()) + " cells, at most 80");
    for (size_t x = 1; x <= std::min<size_t>(points.size(), kScreenColumns); ++x) {
      int32_t u = points[x - 1];
      int b = u < 0 ? -1 : zib::terminal::unicode_to_cp437(static_cast<char32_t>(u));
      std::string cell = "row " + std::to_string(y) + ", column " + std::to_string(x);
      if (b < 0) {
        errors.push_back(where(text_line + y - 1) + ": " + cell + ": " +
                         (u < 0 ? std::string("not UTF-8") : not_in_code_page(u)));
        continue;
      }
      // The compiler copies characters straight into the record, where either of these bytes would
      // end it early.
      if (b == 0xFA || b == 0xFF) {
        errors.push_back(where(text_line + y - 1) + ": " + cell + ": " +
                         (b == 0xFA ? "the middle dot (0xFA)" : "the no-break space (0xFF)") +
                         " ends a record and cannot stand inside one" +
                         (b == 0xFA ? "; use \u2219 (0xF9)" : "; use a space"));
        continue;
      }
      grid_cell(grid, static_cast<int>(x), y) = static_cast<uint16_t>(b | (kDefaultAttribute << 8));
    }
  }
  for (int y = 1; y <= kScreenRows && !colour_rows.empty(); ++y) {
    const std::string& row = colour_rows[y - 1];
    if (row.size() > kScreenColumns)
      errors.push_back(where(colour_line + y - 1) + ": colour row " + std::to_string(y) +
                       " has more than 80 keys");
    // A character left out of a text row moves every character after it off its colour: the
    // row must reach as far as its colours do (keys past it that are spaces leave it plain).
    const size_t coloured = row.find_last_not_of(' ') + 1;
    if (coloured > text_cells[y - 1] && row.size() <= kScreenColumns)
      errors.push_back(where(text_line + y - 1) + ": text row " + std::to_string(y) + " has " +
                       std::to_string(text_cells[y - 1]) + " cells and its colour row " +
                       std::to_string(coloured) +
                       " keys: its characters and colours do not line up; pad the text row "
                       "with spaces to the colour row's length");
    for (size_t x = 1; x <= std::min<size_t>(row.size(), kScreenColumns); ++x) {
      auto key = static_cast<unsigned char>(row[x - 1]);
      // Keys are single bytes, and the range test keeps those above 127 from indexing past the
      // palette.
      int attribute = key < 128 ? palette[key] : -1;
      if (attribute < 0) {
        errors.push_back(where(colour_line + y - 1) + ": row " + std::to_string(y) + ", column " +
                         std::to_string(x) + ": key '" + std::string(1, static_cast<char>(key)) +
                         "' is not in the palette");
        continue;
      }
      uint16_t& cell = grid_cell(grid, static_cast<int>(x), y);
      cell = static_cast<uint16_t>((cell & 0xFF) | (attribute << 8));
    }
  }
  if (errors.size() != errors_before) return std::nullopt;
  return grid;
}

namespace {

// IBM colour number (0-7) to ANSI colour number and back: the same swap of red and blue.
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

std::string csi(const std::string& parameters, char final) {
  return "\x1b[" + parameters + final;
}

std::string number(int n) {
  return std::to_string(n);
}

// The shortest SGR that takes the driver's attribute from `from` to `to`.
std::string sgr(int from, int to) {
  if (from == to) return "";
  // Lists what differs between base and the target. From 0x0F to 0x1F the addition is ESC[44m,
  // while a reset needs ESC[;1;44m because it starts over from 07.
  auto build = [&](int base, bool reset) {
    std::vector<std::string> p;
    if (reset) p.push_back("");  // an empty parameter is 0: "ESC[m", "ESC[;1m"
    if ((to & 0x08) && !(base & 0x08)) p.push_back("1");
    if ((to & 0x80) && !(base & 0x80)) p.push_back("5");
    if ((to & 0x07) != (base & 0x07)) p.push_back(number(30 + kAnsiColour[to & 0x07]));
    if (((to >> 4) & 0x07) != ((base >> 4) & 0x07))
      p.push_back(number(40 + kAnsiColour[(to >> 4) & 0x07]));
    std::string joined;
    for (size_t i = 0; i < p.size(); ++i) joined += (i ? ";" : "") + p[i];
    return csi(joined, 'm');
  };
  std::string reset = build(kDefaultAttribute, true);
  // Bold and blink can only be taken away by a reset.
  bool can_add = !((from & 0x08) && !(to & 0x08)) && !((from & 0x80) && !(to & 0x80));
  if (!can_add) return reset;
  std::string add = build(from, false);
  // A reset can win even when adding is possible: from 0x14 to 0x07 it is ESC[m against
  // ESC[37;40m.
  return add.size() <= reset.size() ? add : reset;
}

// A horizontal move on one row from x to tx over plain black cells.
std::string move_across(int x, int tx, int attribute) {
  if (tx == x) return "";
  if (tx < x) return csi(tx == x - 1 ? "" : number(x - tx), 'D');
  int k = tx - x;
  std::string forward = csi(k == 1 ? "" : number(k), 'C');
  // Spaces may replace the move only on background 0, or they would paint the skipped cells. Four
  // spaces equal ESC[4C and are used; for five, ESC[5C is shorter.
  if (((attribute >> 4) & 0x07) == 0 && k <= static_cast<int>(forward.size()))
    return std::string(static_cast<size_t>(k), ' ');
  return forward;
}

}  // namespace

std::string compile_screen(const Grid& grid, std::vector<std::string>& errors) {
  const size_t errors_before = errors.size();
  if (!cell_blank(grid_cell(grid, kScreenColumns, kScreenRows))) {
    errors.push_back(
        "the cell at column 80, row 25 cannot be written without scrolling the screen");
    return {};
  }
  for (int i = 0; i < kScreenColumns * kScreenRows; ++i) {
    uint8_t c = grid[i] & 0xFF;
    if (c == 7 || c == 8 || c == 9 || c == 10 || c == 13 || c == 27)
      errors.push_back("row " + std::to_string(i / kScreenColumns + 1) + ", column " +
                       std::to_string(i % kScreenColumns + 1) + ": character " + std::to_string(c) +
                       " is a console control and cannot be drawn through the console");
  }
  if (errors.size() != errors_before) return {};
  std::string out = csi("2", 'J');  // clears in the driver's attribute, cursor home
  // These mirror the driver's state after the bytes sent so far. Whatever is appended must update
  // them, or later moves and colours start from the wrong place.
  int x = 1, y = 1, attribute = kDefaultAttribute;
  for (int ty = 1; ty <= kScreenRows; ++ty) {
    for (int tx = 1; tx <= kScreenColumns; ++tx) {
      uint16_t cell = grid_cell(grid, tx, ty);
      if (cell_blank(cell)) continue;
      // Move: the cheapest of the ways to reach (tx, ty).
      if (ty != y || tx != x) {
        std::vector<std::string> ways;
        if (ty == y && tx > x) ways.push_back(move_across(x, tx, attribute));
        if (ty > y) {
          // The console turns each line feed into CR LF, so the move across starts from column 1;
          // the cursor-down sequence below keeps the column.
          ways.push_back(std::string(static_cast<size_t>(ty - y), '\n') +
                         move_across(1, tx, attribute));
          ways.push_back(csi(ty - y == 1 ? "" : number(ty - y), 'B') +
                         move_across(x, tx, attribute));
        }
        // This absolute move is always a candidate, so the list is never empty. Coordinates of 1
        // are left out: ESC[H, ESC[5H, ESC[;9H.
        ways.push_back(csi((ty == 1 ? "" : number(ty)) + (tx == 1 ? "" : ";" + number(tx)), 'H'));
        out += *std::min_element(
            ways.begin(), ways.end(),
            [](const std::string& a, const std::string& b) { return a.size() < b.size(); });
        x = tx;
        y = ty;
      }
      // Attribute: a blank character needs only its background; it keeps the foreground it
      // finds unless a reset is cheaper.
      int wanted = cell >> 8;
      if (blank_character(cell & 0xFF)) {
        // From 0x1E to a blank on background 4, keeping gives 0x4E for ESC[41m, one byte less than
        // going to 0x47 through a reset.
        int keep = (attribute & ~0x70) | (wanted & 0x70);
        int plain = (wanted & 0x70) | 0x07;
        wanted = sgr(attribute, keep).size() <= sgr(attribute, plain).size() ? keep : plain;
      }
      out += sgr(attribute, wanted);
      attribute = wanted;
      out += static_cast<char>(cell & 0xFF);
      if (++x > kScreenColumns) {  // the driver wraps at once after column 80
        x = 1;
        ++y;
      }
    }
  }
  return out;
}

std::optional<std::string> screen_source(const Grid& grid, const std::string& heading,
                                         std::string& why) {
  // Keys: a space for grey on black, then letters and digits, then other marks, in the order
  // the attributes first appear.
  static const std::string kKeys =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.:;,!?+*=/<>()[]{}~^&%$@_|-";
  std::array<int, 256> key_of;
  key_of.fill(-1);
  key_of[kDefaultAttribute] = ' ';
  std::string palette;
  size_t used = 0;
  for (uint16_t cell : grid) {
    const int attribute = cell >> 8;
    if (key_of[attribute] >= 0) continue;
    if (used == kKeys.size()) {
      why = "the screen has more than " + std::to_string(kKeys.size() + 1) +
            " colour combinations, more than a palette has keys";
      return std::nullopt;
    }
    // The key list has no '#', as the parser would take such a palette line for a comment.
    key_of[attribute] = kKeys[used++];
    char line[16];
    std::snprintf(line, sizeof line, "  %c  %02X\n", key_of[attribute], attribute);
    palette += line;
  }
  std::string text, colours;
  for (int y = 1; y <= kScreenRows; ++y) {
    std::string keys;
    for (int x = 1; x <= kScreenColumns; ++x) keys += static_cast<char>(key_of[grid_cell(grid, x, y) >> 8]);
    // Trailing spaces can go because the parser gives cells past the row's end 07 anyway.
    keys.erase(keys.find_last_not_of(' ') + 1);
    // The characters as far as the colours reach, then without trailing blanks.
    int last = static_cast<int>(keys.size());
    // Starting from the key count satisfies the parser's line-up check. With 10 keys and a last
    // visible character in column 30 the row gets 30 cells; with none beyond column 10 it gets 10.
    for (int x = kScreenColumns; x > last; --x) {
      const uint8_t c = grid_cell(grid, x, y) & 0xFF;
      if (c != ' ' && c != 0 && c != 0xFF) {
        last = x;
        break;
      }
    }
    std::string row;
    for (int x = 1; x <= last; ++x) {
      const uint8_t c = grid_cell(grid, x, y) & 0xFF;
      zib::terminal::append_utf8(row, c == 0 ? U' ' : zib::terminal::cp437_to_unicode(c));
    }
    // Even an empty row gets its line, since the parser takes exactly 25 lines after each heading.
    text += row + "\n";
    colours += keys + "\n";
  }
  return "# " + heading + "\n# Grid format: tools/zibpack/screen.h.\npalette\n" + palette +
         "text\n" + text + "colours\n" + colours + "end\n";
}

}  // namespace zibpack
