// zibpack: ZIB1.DAT laid out at the reader's offsets and read back by the reader itself,
// build errors that name their record, screens compiled and padded without a visible change,
// and check on damaged files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "ansi_file.h"
#include "check.h"
#include "convert.h"
#include "conio.h"
#include "layout.h"
#include "reader_support.h"
#include "render.h"
#include "screen.h"
#include "show.h"
#include "sources.h"
#include "whole_file.h"

using namespace zibpack;

namespace {

// The source folder comes in as a macro from the build, so the path holds even while a test has
// moved the current folder with TempCwd.
const std::string kManifest = std::string(ZIB_TEST_SOURCE_DIR) + "/content/manifest";

// The shipped issue's tables, as its manifest lays them out.
const Tables& shipped() {
  // Loaded once, on the first call, and shared by the tests from then on as a const reference. A
  // test that needs other tables takes a copy, as the 300-line case does with roomy.
  static const Tables tables = [] {
    Tables t;
    std::vector<std::string> errors;
    // The streamed part runs only when the expectation fails, so errors.front() is not reached
    // while the list is empty. The same holds for the other uses of front() and warnings[0] behind
    // << in these tests.
    EXPECT_TRUE(load_tables(kManifest, t, errors)) << errors.front();
    return t;
  }();
  return tables;
}

// A small issue: two screens and fourteen short articles.
std::vector<RecordSource> small_issue() {
  // Record n ends up at index n - 1, and the damage tables below rely on that when they pick
  // records[c.record - 1].
  std::vector<RecordSource> records;
  for (int n = 1; n <= shipped().record_count(); ++n) {
    RecordSource r;
    r.record = n;
    // The kind decides which of screen or article is filled. Record 2 also needs byte 0x1E at
    // column 79, row 5 and 0x1F at column 79, row 23, because build_image refuses a frame without
    // its arrows and the fixture would then fail before a test's own damage is seen.
    r.kind = record_kind(n);
    r.origin = "fixture " + std::to_string(n);
    if (r.kind == Kind::Screen)  // the frame with its two arrows
      r.screen = "\x1b[2J\x1b[1;33mScreen " + std::to_string(n) +
                 (n == 2 ? "\x1b[5;79H\x1e\x1b[23;79H\x1f" : "");
    else
      r.article = {"Title " + std::to_string(n), "Author " + std::to_string(n), "one\ntwo\n"};
    records.push_back(r);
  }
  return records;
}

// Lays the records out with the shipped offsets. A failure here does not stop the calling test:
// build_image leaves the image empty on an error, so the caller goes on with an empty string.
std::string built(const std::vector<RecordSource>& records) {
  Layout layout = build_image(records, shipped());
  EXPECT_TRUE(layout.errors.empty()) << layout.errors.front();
  return layout.image;
}

std::string real_issue() {
  Sources sources = load_sources(kManifest);
  EXPECT_TRUE(sources.errors.empty()) << sources.errors.front();
  return built(sources.records);
}

// Looks for a part of the message rather than the whole, so an expected text can stop before a
// count's plural or a detail that does not matter to the case.
bool has_problem(const Report& report, const std::string& part) {
  for (const std::string& p : report.problems)
    if (p.find(part) != std::string::npos) return true;
  return false;
}

std::string all_problems(const Report& report) {
  std::string all;
  for (const std::string& p : report.problems) all += p + "\n";
  return all;
}

// An offset in the table is the place of the end byte before a record, not of its first byte.
// Record 2 has offset 751, so first(2) is 752, end(2) is the next offset 1681, and its span is
// 1681 - 752 = 929 bytes.
TEST(ZibpackLayout, EveryRecordStartsAfterItsOffsetAndEndsAtTheNext) {
  const std::string image = built(small_issue());
  // Record 1 has offset 0, so the file must open with an end byte that closes no record. Without
  // it the first screen would start one byte early.
  EXPECT_EQ(static_cast<uint8_t>(image[0]), kEndByte);
  for (int n = 1; n <= shipped().record_count(); ++n) {
    SCOPED_TRACE(n);
    const int64_t first = shipped().first(n);
    ASSERT_LT(first, static_cast<int64_t>(image.size()));
    if (record_kind(n) == Kind::Screen)
      EXPECT_EQ(image.substr(first, 4), "\x1b[2J");
    else
      EXPECT_EQ(image.substr(first, 6), "Title ");
    // The only end bytes of an article lie after its title and author and at its end.
    int64_t end = n < shipped().record_count() ? shipped().end(n) : static_cast<int64_t>(image.size()) - 1;
    // The last record has no next offset, so its end is taken as the final byte of the image. The
    // loop stops before the closing end byte, which is why an article counts 2 here, for title and
    // author, and the third is tested on its own.
    int ends = 0;
    for (int64_t i = first; i < end; ++i) ends += is_end_byte(static_cast<uint8_t>(image[i]));
    EXPECT_EQ(ends, record_kind(n) == Kind::Screen ? 0 : 2);
    EXPECT_EQ(static_cast<uint8_t>(image[end]), kEndByte);
  }
  EXPECT_TRUE(check_image(image, shipped()).problems.empty()) << all_problems(check_image(image, shipped()));
}

// The real issue as the reader reads it: every title, author and line of the article sources,
// and every cell of the screen sources.
TEST(ZibpackRoundTrip, TheReaderGetsTheSourcesBack) {
  Sources sources = load_sources(kManifest);
  ASSERT_TRUE(sources.errors.empty()) << sources.errors.front();
  // The data file is written under the plain name ZIB1.DAT in a temporary current folder, where
  // the reader opens it. This has to be in place before the first call of ShowAscii or
  // ReadInArticle.
  reader_test::TempCwd cwd;
  cwd.write("ZIB1.DAT", built(sources.records));
  zib::Headless pc;
  for (const RecordSource& source : sources.records) {
    SCOPED_TRACE(source.origin);
    // The reader's functions take no argument: this global tells both ShowAscii and ReadInArticle
    // which record to fetch, so it must be set first.
    article = static_cast<short>(source.record);
    if (source.kind == Kind::Screen) {
      std::string text;
      // read_file returns an empty string on success and the reason otherwise, so comparing with
      // "" both checks the call and prints what went wrong.
      ASSERT_EQ(read_file(std::string(ZIB_TEST_SOURCE_DIR) + "/content/" + source.origin,
                          zibtool::kSourceLimit, text),
                "");
      std::vector<std::string> errors;
      std::optional<Grid> grid = parse_screen_source(text, errors);
      ASSERT_TRUE(grid);
      // The text mode is set again for each screen record, so that cells a record does not draw
      // cannot be left over from the one before.
      textmode(C80);
      ShowAscii();
      // Cells are compared by look, not by value: compiling a screen may choose other bytes as
      // long as the picture stays the same.
      for (int y = 1; y <= kScreenRows; ++y)
        for (int x = 1; x <= kScreenColumns; ++x)
          ASSERT_TRUE(cells_look_alike(pc.cell(x, y), grid_cell(*grid, x, y)))
              << "column " << x << ", row " << y << ": " << std::hex << pc.cell(x, y) << " for "
              << grid_cell(*grid, x, y);
      continue;
    }
    ReadInArticle();
    const Article& a = source.article;
    // Title and Author are fixed fields of 20 bytes filled up with spaces, so they are read by
    // length and not as C strings. The subtraction needs a title of at most 20 bytes; a longer one
    // is already an error in load_sources, which the assertion at the top excludes.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(Title), 20),
              a.title + std::string(20 - a.title.size(), ' '));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(Author), 20),
              a.author + std::string(20 - a.author.size(), ' '));
    std::vector<std::string> lines;
    // Cuts the text at its line feeds. For "one\ntwo\n" the cuts are at 3 and 7, then the search
    // from 8 finds nothing and the loop ends with two lines. A piece after the last line feed
    // would not be counted, so the text has to end in one.
    for (size_t at = 0, next; (next = a.text.find('\n', at)) != std::string::npos; at = next + 1)
      lines.push_back(a.text.substr(at, next - at));
    // This one is an ASSERT because the loop below indexes Buffer with the source's line count; a
    // differing count would compare rows that the article did not fill.
    ASSERT_EQ(lastline, static_cast<short>(lines.size()));
    for (size_t i = 0; i < lines.size(); ++i)
      EXPECT_EQ(std::string(reinterpret_cast<char*>(Buffer[i]), 72),
                lines[i] + std::string(72 - lines[i].size(), ' '))
          << "line " << i + 1;
  }
}

TEST(ZibpackBuild, ErrorsNameTheRecordAndWhatIsWrong) {
  struct Case {
    const char* name;
    int record;
    std::function<void(RecordSource&)> damage;
    std::string message;
  };
  // The sizes follow from the spans. Record 1 has 750 bytes, so 751 is 1 over and 748 is 2 short,
  // with no escape sequence in it to stretch. Record 6 has 394: "Title 6" and "Author 6" take 7 +
  // 1 + 8 + 1 bytes with their end bytes, and 400 letters with CR LF take 402, together 419, which
  // is 25 over.
  const Case cases[] = {
      {"screen over its span", 1, [](RecordSource& r) { r.screen = std::string(751, 'x'); },
       "record 1 (fixture 1): 1 bytes over its span of 750 bytes"},
      {"article over its span", 6,
       [](RecordSource& r) { r.article.text = std::string(400, 'x') + "\n"; },
       "record 6 (fixture 6): 25 bytes over its span of 394 bytes"},
      {"0xFA in a screen", 2,
       [](RecordSource& r) {
         // The literal is split because a hex escape takes in as many hex digits as follow, and c
         // and d are hex digits. Joined up, it would no longer be the single byte 0xFA at offset
         // 2.
         r.screen =
             "ab\xFA"
             "cd";
       },
       "record 2 (fixture 2): byte 0xFA at offset 2 of the screen"},
      {"0xFF in an article's text", 9, [](RecordSource& r) { r.article.text = "one\ntw\xFFo\n"; },
       "record 9 (fixture 9): byte 0xFF in the text line 2, column 3"},
      {"a screen too short to pad and no sequence to pad with", 1,
       [](RecordSource& r) { r.screen = std::string(748, 'x'); },
       "record 1 (fixture 1): 2 bytes short"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<RecordSource> records = small_issue();
    c.damage(records[c.record - 1]);
    Layout layout = build_image(records, shipped());
    // Exactly one error: damage to one record must not bring up complaints about its neighbours,
    // whose places come from the table and not from the lengths before them.
    ASSERT_EQ(layout.errors.size(), 1u);
    EXPECT_NE(layout.errors[0].find(c.message), std::string::npos) << layout.errors[0];
    // One bad record empties the whole image, so there is no partly built file for a caller to
    // write out.
    EXPECT_TRUE(layout.image.empty());
  }
}

// Beyond ASCII an article takes the code page 437 glyphs, one byte and one column each: a
// heading underlined across the whole line fits, and an accent reaches the title.
TEST(ZibpackBuild, ArticlesTakeCodePage437Glyphs) {
  // Each of these glyphs is three bytes in UTF-8, so the line is 216 bytes long in the source and
  // 72 in the record. It passes only if the limit of 72 is measured in characters after
  // conversion.
  std::string underline;
  for (int i = 0; i < 72; ++i) underline += "\u2550";
  std::vector<std::string> errors;
  Article a =
      parse_article("Title: Caf\u00e9\nAuthor: A\n\nHEADING\n" + underline + "\n", "x", errors);
  ASSERT_TRUE(errors.empty()) << errors.front();
  EXPECT_EQ(a.title, "Caf\x82");
  EXPECT_EQ(a.text, "HEADING\n" + std::string(72, '\xCD') + "\n");
}

TEST(ZibpackBuild, SourceErrorsGiveFileLineAndColumn) {
  struct Case {
    const char* name;
    std::string source;
    std::string message;
  };
  const Case articles[] = {
      {"0xFA in the text", "Title: T\nAuthor: A\n\nab\xFA\n", "x: line 4, column 3: byte 0xFA"},
      {"a tab", "Title: T\nAuthor: A\n\n\tx\n", "x: line 4, column 1: a tab"},
      {"title over 20", "Title: 123456789012345678901\nAuthor: A\n\nx\n", "the Title has 21"},
      {"line over 72", "Title: T\nAuthor: A\n\n" + std::string(73, 'w') + "\n", "line 4 has 73"},
      {"no empty line", "Title: T\nAuthor: A\nx\n", "line 3 must be empty"},
      {"not in code page 437", "Title: T\nAuthor: A\n\n\u2550a\u20ac\n",
       "x: line 4, column 3: U+20AC (\u20ac) is not in code page 437; use EUR"},
      {"the middle dot", "Title: T\nAuthor: A\n\na\u00b7\n",
       "x: line 4, column 2: the middle dot (0xFA)"},
      {"a glyph of a control byte", "Title: T\nAuthor: A\n\n\u266a\n", "x: line 4, column 1"},
      {"broken UTF-8", "Title: T\nAuthor: A\n\n\xC3(\n", "x: line 4, column 1: not UTF-8"},
  };
  for (const Case& c : articles) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> errors;
    parse_article(c.source, "x", errors);
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors[0].find(c.message), std::string::npos) << errors[0];
  }
  // A raw ANSI screen ends at Ctrl-Z, before the SAUCE block that ANSI editors append.
  std::vector<std::string> none;
  // The bytes of an .ans source are taken as they stand, with the cut at Ctrl-Z, while the .scr
  // source further down is parsed as a grid of rows. The third argument is the name that the
  // messages open with.
  EXPECT_EQ(screen_bytes("s.ans",
                         "\x1b[1mHi\x1a"
                         "SAUCE00 art",
                         "s", none),
            "\x1b[1mHi");
  EXPECT_TRUE(none.empty());
  // A middle dot in a screen's grid is byte 0xFA.
  std::string screen = "text\n\xC2\xB7\n";
  for (int i = 1; i < kScreenRows; ++i) screen += "\n";
  std::vector<std::string> errors;
  screen_bytes("s.scr", screen, "record 1 (s.scr)", errors);
  ASSERT_FALSE(errors.empty());
  EXPECT_NE(errors[0].find("record 1 (s.scr): line 2: row 1, column 1: the middle dot (0xFA)"),
            std::string::npos)
      << errors[0];
}

// A grid with every kind of cell: colours, bright and blinking foregrounds, coloured blanks,
// blanks of every kind, column 80 on rows 1 to 24, long and short gaps.
Grid busy_grid() {
  Grid grid;
  // A cell holds the character in its low byte and the attribute in its high byte, so 0x0720 is a
  // light grey blank on black.
  grid.fill(0x0720);
  uint32_t seed = 12345;
  // A generator with a fixed seed, so the grid is the same in each run and a failing cell can be
  // found again. The unsigned multiplication wraps by definition; bits 16 to 30 are used, giving 0
  // to 32767.
  auto next = [&] { return seed = seed * 1103515245 + 12345, (seed >> 16) & 0x7FFF; };
  // The loop leaves out the last cell, column 80 of row 25. Writing there scrolls the screen, and
  // compile_screen refuses a grid that has something in it.
  for (int i = 0; i < kScreenColumns * kScreenRows - 1; ++i) {
    // About two cells in three stay as the plain blank, which makes the gaps that the compiler has
    // to cross. A quarter of the rest become blanks with a random attribute, and the others get a
    // character from 0x20 to 0xEF, clear of the control bytes.
    if (next() % 3) continue;
    uint8_t c = static_cast<uint8_t>(next() % 4 == 0 ? ' ' : 0x20 + next() % 0xD0);
    if (c == 0xFA || c == 0xFF) c = '#';
    grid[i] = static_cast<uint16_t>(c | (next() & 0xFF) << 8);
  }
  return grid;
}

namespace {

// A SAUCE record as ANSI editors write it, with its comment block when there are comments.
std::string sauce(const std::vector<std::string>& comments, bool ice, int width = 80) {
  // The text is taken by value and resized, so a short one is filled with spaces and one longer
  // than its field is cut. Either way the offsets after it stay where they belong.
  auto field = [](std::string text, size_t size) {
    text.resize(size, ' ');
    return text;
  };
  std::string block;
  // No comments means no block at all, not an empty one: the record then starts at the first byte
  // of the result. With comments the block comes first, 5 bytes and then 64 for each line, so two
  // lines put 133 bytes before the record.
  if (!comments.empty()) {
    block = "COMNT";
    for (const std::string& c : comments) block += field(c, 64);
  }
  std::string record =
      "SAUCE00" + field("Main screen", 35) + field("Artist", 20) + field("Group", 20) + "19940301";
  // These bytes come from a count and from initializer lists because a string literal would end at
  // its first zero. The text fields before take 90 bytes, then 4, 2 and 8 follow, which puts the
  // comment count at offset 104, the flags at 105 and the font name up to 128, the full length of
  // a SAUCE record.
  record += std::string(4, '\0');                                         // file size
  record += std::string{'\x01', '\x01'};                                  // character, ANSi
  // The width is a two-byte number, low byte first, with the high byte fixed at zero, so this
  // helper can state widths up to 255.
  record += std::string{static_cast<char>(width), 0, 25, 0, 0, 0, 0, 0};  // columns, lines
  record += static_cast<char>(comments.size());
  record += static_cast<char>(ice ? 1 : 0);
  record += field("IBM VGA", 22);
  return block + record;
}

}  // namespace

TEST(ZibpackAnsi, EditorFilesLoseTheirSauceAndSayWhatTheReaderShowsOtherwise) {
  // The second piece is drawn with blink on, and " bright " with its two spaces is 8 characters
  // long. That is where the 8 cells with attribute bit 7 in the iCE message come from; "Hello" is
  // bold but does not blink.
  const std::string art = "\x1b[0;1;33mHello\r\n\x1b[5;44m bright \x1b[0m";
  struct Case {
    const char* name;
    std::string file;
    bool ice, comments;
    const char* warning;  // nullptr: none
  } cases[] = {
      {"plain bytes", art, false, false, nullptr},
      {"Ctrl-Z, no SAUCE", art + "\x1a" + "trailing junk", false, false, nullptr},
      {"SAUCE without Ctrl-Z", art + sauce({}, false), false, false, nullptr},
      {"SAUCE, no comments", art + "\x1a" + sauce({}, false), false, false, nullptr},
      {"SAUCE with comments", art + "\x1a" + sauce({"first line", "second"}, false), false, true,
       nullptr},
      {"iCE colours", art + "\x1a" + sauce({"x"}, true), true, true,
       "s.ans: drawn with iCE colours (SAUCE): 8 cell(s) have attribute bit 7"},
      {"comment count without its block", art + "\x1a" + sauce({}, false).replace(104, 1, "\x02"),
       false, false, "no comment block stands before it"},
      {"too wide", art + "\x1a" + sauce({}, false, 160), false, false,
       "drawn 160 columns wide (SAUCE); the screen has 80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const AnsiFile file = read_ansi_file(c.file);
    // Whatever follows the drawing, the same bytes must come out, also when the SAUCE record
    // stands there without a Ctrl-Z before it or claims comments that it does not have.
    EXPECT_EQ(file.bytes, art);
    // The first two cases carry no SAUCE record, so there are no fields to compare. The case with
    // a false comment count replaces the byte at offset 104 of the record: it keeps its other
    // fields and reads as having no comments.
    if (file.sauce) {
      EXPECT_EQ(file.sauce->title, "Main screen");
      EXPECT_EQ(file.sauce->author, "Artist");
      EXPECT_EQ(file.sauce->ice, c.ice);
      EXPECT_EQ(!file.sauce->comments.empty(), c.comments);
    }
    std::vector<std::string> errors, warnings;
    // A warning does not change the result: the bytes returned are the drawing in the warned cases
    // too, and the error list stays empty.
    EXPECT_EQ(screen_bytes("s.ans", c.file, "s.ans", errors, &warnings), art);
    EXPECT_TRUE(errors.empty());
    if (!c.warning) {
      EXPECT_TRUE(warnings.empty()) << warnings[0];
    } else {
      ASSERT_EQ(warnings.size(), 1u);
      EXPECT_NE(warnings[0].find(c.warning), std::string::npos) << warnings[0];
    }
  }
  // Comment lines come back without the spaces that filled them up to 64 characters.
  EXPECT_EQ(read_ansi_file(art + "\x1a" + sauce({"one", "two"}, false)).sauce->comments,
            (std::vector<std::string>{"one", "two"}));
  // iCE colours without a blinking cell rely on nothing.
  std::vector<std::string> errors, warnings;
  screen_bytes("s.ans", "\x1b[44m plain" + sauce({}, true), "s.ans", errors, &warnings);
  EXPECT_TRUE(warnings.empty());
  // The record's end bytes, by line and column of the file.
  screen_bytes("s.ans", "ab\r\n\x1b[1mc\xfa\x1a", "s.ans", errors, &warnings);
  // The count of one also shows that the iCE call before added no error to the same list. Columns
  // count bytes here, those of the escape sequence included: ESC, [, 1, m and c are 1 to 5, so
  // 0xFA is column 6.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("s.ans: line 2, column 6: byte 0xFA (the middle dot)"),
            std::string::npos)
      << errors[0];
}

TEST(ZibpackScreen, CompiledScreenLooksLikeItsGridAndPaddingChangesNothing) {
  const Grid grid = busy_grid();
  std::vector<std::string> errors;
  const std::string bytes = compile_screen(grid, errors);
  ASSERT_TRUE(errors.empty());
  // The small numbers matter most, since one or two spare bytes leave little room for a filler
  // that draws nothing. They can be met here because the compiled screen has escape sequences in
  // it; the plain text of 748 letters in the build test has none and is refused.
  for (size_t missing : {0, 1, 2, 3, 4, 5, 7, 8, 300}) {
    SCOPED_TRACE(missing);
    std::optional<std::string> padded =
        pad_screen(bytes, static_cast<int64_t>(bytes.size() + missing));
    ASSERT_TRUE(padded);
    ASSERT_EQ(padded->size(), bytes.size() + missing);
    // Equal cells alone would not be enough: a filler could scroll the screen on the way, so the
    // list of scrolls must be empty as well.
    Rendered r = render_screen(*padded);
    EXPECT_TRUE(r.scrolls.empty());
    for (int i = 0; i < kScreenColumns * kScreenRows; ++i)
      ASSERT_TRUE(cells_look_alike(r.cells[i], grid[i]))
          << "cell " << i << ": " << std::hex << r.cells[i] << " for " << grid[i];
  }
  Grid corner = grid;
  // A letter in the last cell of the screen. The error list was empty until here, so the single
  // entry belongs to this call.
  grid_cell(corner, 80, 25) = 0x0741;
  compile_screen(corner, errors);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("column 80, row 25"), std::string::npos);
}

TEST(ZibpackCheck, ReportsEachProblemOfADamagedFile) {
  const std::string good = real_issue();
  struct Case {
    const char* name;
    std::function<std::string(std::string)> damage;
    std::vector<std::string> problems;
  };
  // Overwrites as many bytes as it is given and leaves the length alone, so the records after the
  // damage keep their offsets and the report stays about the one that was changed.
  auto put = [](std::string image, int64_t at, const std::string& bytes) {
    image.replace(static_cast<size_t>(at), bytes.size(), bytes);
    return image;
  };
  // Replaces a whole screen, padded to its span so that nothing of the old one is left behind. The
  // optional is read without a test, so the bytes passed in need an escape sequence that can be
  // stretched; that is why the cases end in ESC[0m.
  auto screen = [&](std::string image, int n, const std::string& bytes) {
    std::string padded = *pad_screen(bytes, shipped().span(n));
    return put(image, shipped().first(n), padded);
  };
  // The numbers come from the screen's geometry. From row 1, 24 line feeds reach row 25 and the
  // 25th scrolls once. The video mode is reported at its final letter: the bell is byte 0 and h is
  // byte 5. The text window is 72 columns by the 17 rows between the arrows, 6 to 22, so a blue
  // screen touches 1224 cells of it and 17 of the scroll bar.
  const Case cases[] = {
      {"truncated in record 5",
       [&](std::string image) { return image.substr(0, shipped().first(5) + 100); },
       {"record 5: the file ends inside it", "record 6: starts at byte 8299, beyond the end",
        "record 16: starts at byte"}},
      {"a stray 0xFA in record 7's text",
       [&](std::string image) { return put(image, shipped().first(7) + 500, "\xFA"); },
       {"record 7: ends early: byte 0xFA at " + std::to_string(shipped().first(7) + 500)}},
      {"record 3 without its end byte",
       [&](std::string image) { return put(image, shipped().end(3), "x"); },
       {"record 3: has no end byte at 2897"}},
      {"a main screen that scrolls",
       [&](std::string image) { return screen(image, 1, std::string(25, '\n') + "\x1b[0m"); },
       {"record 1: scrolls the screen 1 time"}},
      {"a frame that writes (80, 25)",
       [&](std::string image) { return screen(image, 2, "\x1b[25;80HX\x1b[0m"); },
       {"record 2: scrolls the screen"}},
      {"a main screen that rings and sets a video mode",
       [&](std::string image) { return screen(image, 1, "\a\x1b[=3h\x1b[0m"); },
       {"record 1: rings the bell at byte 0", "record 1: sets a video mode at byte 5"}},
      {"art in the menu area and on a title",
       [&](std::string image) { return screen(image, 1, "\x1b[10;30H\xDB\x1b[3;14HA\x1b[0m"); },
       {"record 1: draws on 1 cell of the menu area",
        "record 1: draws on 1 cell of the menu bar title \"Software Reviews\""}},
      {"a frame in blue all over",
       [&](std::string image) { return screen(image, 2, "\x1b[44m\x1b[2J\x1b[0m"); },
       {"record 2: draws on 1224 cells of the text window",
        "record 2: draws on 20 cells of the author", "record 2: draws on 20 cells of the title",
        "record 2: draws on 3 cells of the percentage",
        "record 2: draws on 17 cells of the scroll bar"}},
      {"a frame without arrows",
       [&](std::string image) { return screen(image, 2, "\x1b[0m"); },
       {"record 2: no up arrow at column 79, row 5",
        "record 2: no down arrow at column 79, row 23"}},
      {"a wide line, a long title, a line feed alone",
       [&](std::string image) {
         std::string text =
             "T23456789012345678901234\xFA"
             "A\xFA" +
             std::string(80, 'w') + "\r\nx\ny\r\n";
         // Spaces fill the record up to its span, so nothing of the old article shows through and
         // the end byte after it stays in place.
         return put(image, shipped().first(6), text + std::string(shipped().span(6) - text.size(), ' '));
       },
       {"record 6: the title has more than 20 bytes", "record 6: line 1 is wider than 72",
        "record 6: line 3 ends in a line feed without a carriage return"}},
      {"a last line without a line end",
       [&](std::string image) { return put(image, shipped().end(5) - 6, "\r\nend!"); },
       {"record 5: the last line has no line end"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Report report = check_image(c.damage(good), shipped());
    // Damage is reported as problems and leaves the file usable; it is the empty file at the end
    // that counts as unusable. The loop asks for the listed problems and lets others stand beside
    // them.
    EXPECT_FALSE(report.unusable);
    for (const std::string& p : c.problems)
      EXPECT_TRUE(has_problem(report, p)) << p << "\n" << all_problems(report);
  }
  EXPECT_TRUE(check_image(good, shipped()).problems.empty()) << all_problems(check_image(good, shipped()));
  EXPECT_TRUE(check_image("", shipped()).unusable);
}

// A scratch folder, removed with everything in it.
struct Scratch {
  std::filesystem::path dir;
  Scratch() {
    // mkdtemp writes the name it chose over the six X's, so it needs a string that may be changed,
    // not a constant or a temporary.
    std::string pattern = (std::filesystem::temp_directory_path() / "zibpack-XXXXXX").string();
    dir = mkdtemp(pattern.data());
  }
  // remove_all deletes symbolic links without following them. The tests here depend on that: one
  // of them puts a link to the root folder into its scratch folder.
  ~Scratch() { std::filesystem::remove_all(dir); }
  // Creates the folders on the way, so a name such as "m/manifest" works at once, and replaces a
  // file that is already there. The stream is a temporary that closes at the end of its statement,
  // so the bytes are written before the path is returned.
  std::string put(const std::string& name, const std::string& bytes) const {
    std::filesystem::create_directories((dir / name).parent_path());
    std::ofstream(dir / name, std::ios::binary) << bytes;
    return (dir / name).string();
  }
};

bool has_error(const std::vector<std::string>& errors, const std::string& part) {
  for (const std::string& e : errors)
    if (e.find(part) != std::string::npos) return true;
  return false;
}

// Inputs that are not files of their use's size: refused by name, without reading a device
// whole or waiting on a FIFO that nobody writes.
TEST(ZibpackInput, OnlyRegularFilesOfBoundedSize) {
  Scratch s;
  const std::string fifo = (s.dir / "pipe").string();
  // Opening a FIFO for reading waits until someone opens it for writing, and nobody does here. A
  // reader that opened it in the ordinary way would hang the test instead of failing it.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string big = s.put("big.dat", "");
  // The size is set without writing the contents. One byte over the limit is refused and exactly
  // the limit is read, so the two files pin down that the limit itself is allowed.
  std::filesystem::resize_file(big, zibtool::kDataFileLimit + 1);
  const std::string fits = s.put("fits.dat", "");
  std::filesystem::resize_file(fits, zibtool::kDataFileLimit);
  struct Case {
    std::string path;
    const char* message;  // after the path; nullptr when read
  } cases[] = {
      {"/dev/zero", "is not a regular file"},
      {fifo, "is not a regular file"},
      {s.dir.string(), "is not a regular file"},
      {big, "is larger than 1 MB, too large for its use"},
      {(s.dir / "none").string(), "cannot be read: No such file or directory"},
      {fits, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // The old value shows whether a refused read leaves the caller's string alone; it must be
    // unchanged after each failure.
    std::string contents = "old";
    const std::string why = read_file(c.path, zibtool::kDataFileLimit, contents);
    if (!c.message) {
      EXPECT_EQ(why, "");
      EXPECT_EQ(contents.size(), zibtool::kDataFileLimit);
    } else {
      EXPECT_EQ(why, c.path + " " + c.message);
      EXPECT_EQ(contents, "old");
    }
  }
  // A manifest and a source alike.
  EXPECT_TRUE(has_error(load_sources("/dev/zero").errors, "/dev/zero is not a regular file"));
  s.put("m/manifest", "screen pipe.scr\n");
  ASSERT_EQ(mkfifo((s.dir / "m" / "pipe.scr").c_str(), 0600), 0);
  EXPECT_TRUE(has_error(
      load_sources((s.dir / "m" / "manifest").string()).errors,
      "record 1 (pipe.scr): " + (s.dir / "m").string() + "/pipe.scr is not a regular file"));
}

// A manifest's sources stay in its folder: an issue folder from someone else cannot pull a file
// from outside into the data file.
TEST(ZibpackInput, SourcesStayInTheManifestsFolder) {
  Scratch s;
  // The same valid article stands inside and outside the issue folder, so a refusal can come only
  // from the path and not from what the file holds.
  const std::string article = "Title: T\nAuthor: A\n\ntext\n";
  const std::string secret = s.put("secret.txt", article);
  s.put("issue/articles/a.txt", article);
  // A link's relative target is resolved from the folder of the link, so this one leads from
  // issue/ up to secret.txt, while in.txt below stays inside. The link named root leads out in the
  // middle of a path, which a test of the last part alone would not notice.
  std::filesystem::create_symlink("../secret.txt", s.dir / "issue" / "out.txt");
  std::filesystem::create_symlink("/", s.dir / "issue" / "root");
  std::filesystem::create_symlink("articles/a.txt", s.dir / "issue" / "in.txt");
  struct Case {
    const char* path;
    const char* message;  // nullptr: read
  } cases[] = {
      {"../secret.txt", "\"..\" leads out of the manifest's folder"},
      {"articles/../../secret.txt", "\"..\" leads out"},
      {secret.c_str(), "an absolute path"},
      {"out.txt", "a symbolic link leads out of the manifest's folder"},
      {"root/etc/passwd", "a symbolic link leads out"},
      {"in.txt", nullptr},
      {"./articles/a.txt", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const std::string manifest = s.put(
        "issue/manifest", std::string("menu \"M\" column 1\narticle ") + c.path + " item \"I\"\n");
    const Sources sources = load_sources(manifest);
    if (c.message) {
      EXPECT_TRUE(has_error(sources.errors, manifest + ", line 2: " + c.path + ": " + c.message))
          << sources.errors.front();
    } else {
      ASSERT_EQ(sources.records.size(), 1u);
      EXPECT_EQ(sources.records[0].article.title, "T");
    }
  }
}

// The output goes through a temporary file of its own: a file or link planted where the
// temporary would go is left alone, and a failed write leaves nothing behind.
TEST(ZibpackOutput, WrittenWholeThroughAFileOfItsOwn) {
  Scratch s;
  const std::string victim = s.put("victim", "keep");
  const std::string out = (s.dir / "ZIB1.DAT").string();
  // A link planted at the obvious temporary name. Writing through it would replace "keep" in
  // victim, so the checks below read the victim first and then the output.
  std::filesystem::create_symlink(victim, out + ".tmp");
  ASSERT_TRUE(zibtool::write_whole(out, "new"));
  std::string contents;
  EXPECT_EQ(read_file(victim, 100, contents), "");
  EXPECT_EQ(contents, "keep");
  EXPECT_EQ(read_file(out, 100, contents), "");
  EXPECT_EQ(contents, "new");
  // The finished file must be readable by others, which does not come by itself when the temporary
  // was created for its owner alone.
  EXPECT_EQ((std::filesystem::status(out).permissions() & std::filesystem::perms::others_read),
            std::filesystem::perms::others_read);

  // Renaming over a folder fails: nothing is left beside it.
  std::filesystem::create_directory(s.dir / "folder");
  EXPECT_FALSE(zibtool::write_whole((s.dir / "folder").string(), "new"));
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(s.dir))
    names.push_back(entry.path().filename().string());
  // A directory is listed in no fixed order, so the names are sorted before comparing. The planted
  // ZIB1.DAT.tmp is still among them: neither the good write nor the failed one took it away.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"ZIB1.DAT", "ZIB1.DAT.tmp", "folder", "victim"}));
}

}  // namespace

// The manifest lays out the reader's tables. A small manifest of the same shape as the shipped
// one, changed line by line: every change that does not fit the tables is refused with the
// line and the reason.
std::string small_manifest() {
  return "screen main.scr span 750\n"
         "screen frame.scr span 929\n"
         "menu \"Notes\" column 5\n"
         "article a.txt span 100 item \"First\"\n"
         "menu \"Reviews\" column 14\n"
         "article b.txt span 100 item \"Second\"\n"
         "menu \"Code\" column 30\n"
         "article c.txt span 100 item \"Third\"\n"
         "menu \"Art\" column 40\n"
         "article d.txt item \"Fourth\"\n"
         "menu \"VGA Art\" column 62\n"
         "item \"Picture\" picture B2\n"
         "menu \"QUIT\" column 73\n"
         "item \"Quit\"\n"
         "picture A1 title\n"
         "issue 2\nseason \"Winter 1993\"\ntitle \"ZIB\"\n";
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return text.replace(at, from.size(), to);
}

TEST(ZibpackManifest, LaysOutTheTablesAndRefusesWhatDoesNotFit) {
  std::vector<std::string> errors;
  Manifest m = parse_manifest(small_manifest(), "m");
  Tables t = make_tables(m, errors);
  ASSERT_TRUE(m.errors.empty() && errors.empty()) << (m.errors.empty() ? errors : m.errors)[0];
  EXPECT_EQ(t.record_count(), 6);
  // Each record takes its span plus one end byte: 0 + 750 + 1 is 751, then 929 + 1 and three
  // articles of 100 + 1 lead to 1984 for the sixth. That one is the last and has no span of its
  // own, shown as -1.
  EXPECT_EQ(t.text_off[1], 751);
  EXPECT_EQ(t.text_off[5], 751 + 930 + 3 * 101);
  EXPECT_EQ(t.span(5), 100);
  EXPECT_EQ(t.span(6), -1);
  EXPECT_EQ(t.titles[1], "Reviews");
  EXPECT_EQ(t.counts[4], 1);
  EXPECT_EQ(t.item_pic[0], 5);  // B2 is the reader's picture 5
  EXPECT_EQ(t.issue.number, 2);
  EXPECT_EQ(t.issue.season, "Winter 1993");

  std::string five_items, six_items;
  for (int i = 0; i < 5; ++i) five_items += "item \"P\" picture A3\n";
  for (int i = 0; i < 6; ++i) six_items += "item \"Q\"\n";
  std::string many_records;
  // 25 more articles on top of the 4 articles and 2 screens make 31 records, one past the table.
  for (int i = 0; i < 25; ++i) many_records += "article x.txt span 10 item \"X\"\n";
  struct Case {
    const char* name;
    std::string manifest;
    std::string message;
  };
  const Case cases[] = {
      {"no span", replaced(small_manifest(), "a.txt span 100", "a.txt"),
       "m, line 4: record 3 needs its room in bytes"},
      {"a span on the last record", replaced(small_manifest(), "d.txt", "d.txt span 5"),
       "m, line 10: the last record runs to the end"},
      {"a span that is no number", replaced(small_manifest(), "span 100", "span lots"),
       "m, line 4: the span is a number of bytes, not \"lots\""},
      {"an article without its item", replaced(small_manifest(), " item \"First\"", ""),
       "m, line 4: expected \"article PATH span N item"},
      {"a screen among the articles",
       replaced(small_manifest(), "article b.txt span 100 item \"Second\"", "screen b.scr span 100"),
       "m, line 6: record 4 must be an article"},
      {"a title past column 80", replaced(small_manifest(), "column 73", "column 78"),
       "menu 6 (\"QUIT\") runs from column 78 to 81"},
      {"titles that overlap", replaced(small_manifest(), "column 14", "column 8"),
       "menu 2 (\"Reviews\") starts at column 8, on or before the end of the title before it"},
      {"seven menus", small_manifest() + "menu \"More\" column 78\n",
       "m: 7 menus; the reader's bar has 6"},
      {"five pictures", replaced(small_manifest(), "item \"Picture\" picture B2\n", five_items),
       "menu 5 (\"VGA Art\") has 5 items; a menu has 1 to 4"},
      {"six items", replaced(small_manifest(), "item \"Quit\"\n", six_items),
       "menu 6 (\"QUIT\") has 6 items; a menu has 1 to 5"},
      {"31 records", replaced(small_manifest(), "article d.txt", many_records + "article d.txt"),
       "m: 31 records; the reader's table holds 30"},
      {"an item too wide for the box",
       replaced(small_manifest(), "\"First\"", "\"" + std::string(76, 'w') + "\""),
       "m, line 4: the item has 76 characters; the menu box fits 75"},
      {"a picture item in the quit menu", replaced(small_manifest(), "\"Quit\"", "\"Quit\" picture A1"),
       "m, line 14: an item of menu 6 quits and shows no picture"},
      {"no such slot", replaced(small_manifest(), "picture B2", "picture C1"),
       "m, line 12: expected \"item \\\"TEXT\\\"\" (menu 6) or"},
      {"an article before the menus",
       replaced(small_manifest(), "menu \"Notes\" column 5\n", ""),
       "m, line 3: an article is an item of menus 1 to 4"},
      {"an unclosed quote", replaced(small_manifest(), "\"Code\"", "\"Code"),
       "m, line 7: a quoted text is not closed"},
      {"a character beyond code page 437", replaced(small_manifest(), "First", "\u20ac"),
       "m, line 4: the item holds a character outside code page 437: U+20AC (\u20ac) is not"},
      {"an unknown entry", small_manifest() + "colour red\n", "m, line 19: unknown entry \"colour\""},
      {"no issue number", replaced(small_manifest(), "issue 2\n", ""),
       "m: the issue's description is missing: add the lines issue N"},
      {"a title the page cannot take as it is", replaced(small_manifest(), "\"ZIB\"", "\"<b>ZIB\""),
       "m, line 18: expected title \"TEXT\", of letters, digits, spaces and"},
      {"two seasons", small_manifest() + "season \"Spring 1994\"\n", "m, line 19: a second \"season\" line"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> problems;
    Tables bad;
    EXPECT_FALSE(tables_from_text(c.manifest, "m", bad, problems));
    ASSERT_FALSE(problems.empty());
    // The first problem is the one compared, so the cause has to come before anything that follows
    // from it.
    EXPECT_NE(problems[0].find(c.message), std::string::npos) << problems[0];
  }
}

// The shipped manifest gives the reader the tables it always had, and the reader is built with
// the tables that zibpack makes from it.
TEST(ZibpackManifest, TheShippedIssueKeepsItsTables) {
  const Tables& t = shipped();
  const int32_t offsets[16] = {0,     751,   1681,  2897,  7162,  8298,  8693,  11721,
                               15213, 17634, 20746, 24959, 28876, 38351, 42881, 44066};
  // The table has room for 30 records and the issue uses 16; the entries after them must be zero.
  // The 16 are the two screens and the 4 + 5 + 2 + 3 articles of the first four menus.
  for (int n = 0; n < 30; ++n) EXPECT_EQ(t.text_off[n], n < 16 ? offsets[n] : 0) << n;
  const char* const titles[6] = {"Notes", "Software Reviews", "Programming",
                                 "Art Talk", "VGA Art", "QUIT"};
  const short columns[6] = {5, 14, 34, 50, 62, 73}, counts[6] = {4, 5, 2, 3, 4, 5};
  const char* const items[6][5] = {
      {"Welcome !", "Instructions", "Greets", "Disclaimer", ""},
      {"Norton 6.01", "AnimaPaint 1.0", "Eco Quest", "Looking Ahead", "Games Outlook"},
      {"C vs. Pascal", "Coding ZIB", "", "", ""},
      {"VGA Controversy", "About the Dog", "3D Art and Animation", "", ""},
      {"Warped Reality", "? ? ? ? ?", "Chrome Ant", "AnimaPaint Demo", ""},
      {"Quit", "Exit", "Leave", "Bye", "Withdraw"},
  };
  for (int m = 0; m < 6; ++m) {
    EXPECT_EQ(t.titles[m], titles[m]);
    EXPECT_EQ(t.columns[m], columns[m]);
    EXPECT_EQ(t.counts[m], counts[m]);
    // Unused places hold empty strings, and they are compared as well, so a menu cannot carry a
    // leftover item beyond its count.
    for (int s = 0; s < 5; ++s) EXPECT_EQ(t.items[m][s], items[m][s]);
  }
  const short item_pic[4] = {3, 5, 4, 6};  // items 2 and 3 crossed
  for (int s = 0; s < 4; ++s) EXPECT_EQ(t.item_pic[s], item_pic[s]);
  // Columns 28 to 52 are 25 wide, the 20 characters of "3D Art and Animation" and 5 more. A longer
  // item in the manifest moves these edges.
  EXPECT_EQ(t.box_left(), 28);
  EXPECT_EQ(t.box_right(), 52);
  EXPECT_EQ(t.box_top(), 7);
  EXPECT_EQ(t.box_bottom(), 19);
}

// The reader is built with the tables that zibpack makes from the manifest it was built with.
TEST(ZibpackManifest, TheReaderHoldsTheTablesOfItsManifest) {
  Tables t;
  std::vector<std::string> errors;
  // Loads from the content folder that the reader was built with, not through shipped(), so the
  // comparison stays a fair one when the two folders differ.
  ASSERT_TRUE(load_tables(std::string(ZIB_TEST_CONTENT_DIR) + "/manifest", t, errors))
      << errors.front();
  for (int n = 0; n < 30; ++n) EXPECT_EQ(TextOff[n], t.text_off[n]) << n;
  for (int m = 0; m < 6; ++m) {
    EXPECT_EQ(TBStrings[m], t.titles[m]);
    EXPECT_EQ(TBLOCX[m], t.columns[m]);
    EXPECT_EQ(NumSelect[m], t.counts[m]);
    for (int s = 0; s < 5; ++s) EXPECT_EQ(SELStrings[m][s], t.items[m][s]);
  }
  for (int s = 0; s < 4; ++s) EXPECT_EQ(ItemPic[s], t.item_pic[s]);
  // Pictures 0 to 2 lie in the first file and 3 to 5 in the second, each counted from 1 within its
  // file. Index 4 gives ZIB3.DAT and "2", which is slot B2, the reader's picture 5.
  for (int p = 0; p < 6; ++p) {
    EXPECT_STREQ(LaunchTable[p][0], p < 3 ? "ZIB2.DAT" : "ZIB3.DAT");
    EXPECT_EQ(LaunchTable[p][1], std::to_string(p % 3 + 1));
  }
}

// Sources as editors save them, and the messages a mistake gets: one table.
TEST(ZibpackBuild, ArticlesAsEditorsSaveThemAndWhatTheirMistakesSay) {
  const std::string plain = "Title: T\nAuthor: A\n\none\ntwo\n";
  std::vector<std::string> none;
  const Article expected = parse_article(plain, "x", none);
  ASSERT_TRUE(none.empty());
  struct Taken {
    const char* name;
    std::string source;
  };
  const Taken taken[] = {
      {"CR LF line ends", "Title: T\r\nAuthor: A\r\n\r\none\r\ntwo\r\n"},
      {"a byte-order mark", "\xEF\xBB\xBF" + plain},
  };
  for (const Taken& t : taken) {
    SCOPED_TRACE(t.name);
    std::vector<std::string> errors;
    const Article a = parse_article(t.source, "x", errors);
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(a.title, expected.title);
    EXPECT_EQ(a.text, expected.text);
  }
  struct Case {
    const char* name;
    std::string source;
    std::vector<std::string> messages;  // each among the errors, in this order
  };
  // A character outside the code page is reported where it stands and parsing goes on, so one run
  // shows the later mistakes too. Columns and lengths count characters: the closing quote is
  // column 8 although the opening one took three bytes, and a quote with 72 letters is 73
  // characters.
  const Case cases[] = {
      {"typographic quotes", "Title: T\nAuthor: A\n\nsay \u201chi\u201d\n",
       {"x: line 4, column 5: U+201C (\u201c) is not in code page 437; use \"",
        "x: line 4, column 8: U+201D (\u201d) is not in code page 437; use \""}},
      {"a dash and an ellipsis", "Title: T\nAuthor: A\n\na \u2014 b\u2026\n",
       {"U+2014 (\u2014) is not in code page 437; use --",
        "U+2026 (\u2026) is not in code page 437; use ..."}},
      {"a character error and a long line in one go",
       "Title: T\nAuthor: A\n\n\u2018x\n" + std::string(73, 'w') + "\n",
       {"x: line 4, column 1: U+2018", "x: line 5 has 73 characters, at most 72"}},
      {"a long line counted in characters, an error among them",
       "Title: T\nAuthor: A\n\n\u2019" + std::string(72, 'w') + "\n",
       {"line 4, column 1: U+2019", "x: line 4 has 73 characters"}},
      {"a lone carriage return", "Title: T\nAuthor: A\n\none\rtwo\n",
       {"x: line 4, column 4: a carriage return without a line feed"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> errors;
    parse_article(c.source, "x", errors);
    // The exact count matters: a bad character must not bring a second message about the same
    // place.
    ASSERT_EQ(errors.size(), c.messages.size()) << (errors.empty() ? "" : errors.front());
    for (size_t i = 0; i < c.messages.size(); ++i)
      EXPECT_NE(errors[i].find(c.messages[i]), std::string::npos) << errors[i];
  }
}

// The build refuses what check finds in the file, naming the source; a text of exactly 300
// lines is whole in the reader and passes, one more line is lost and fails.
TEST(ZibpackBuild, WhatCheckFindsStopsTheBuildWithTheFile) {
  struct Case {
    const char* name;
    int record;
    std::function<void(RecordSource&)> change;
    std::string message;  // "" for none
  };
  auto lines = [](int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += "x\n";
    return text;
  };
  // The columns in the messages can be counted from the strings. Text starts at column 2, so after
  // "ZIB " the word Issue is at 6, and after "issue 2, " the season is at 11. The first of these
  // also shows that capitals are not told apart. 91 letters from column 1 of row 25 run past
  // column 80 and scroll.
  const Case cases[] = {
      {"a line feed after row 25", 1,
       [](RecordSource& r) { r.screen = "\x1b[25;1Hbottom\n\nmore"; },
       "record 1 (fixture 1): scrolls the screen"},
      {"a row of 91 columns", 1,
       [](RecordSource& r) { r.screen = "\x1b[25;1H" + std::string(91, 'w'); },
       "record 1 (fixture 1): scrolls the screen"},
      {"the frame without its arrows", 2, [](RecordSource& r) { r.screen = "\x1b[2Jframe"; },
       "record 2 (fixture 2): no up arrow at column 79, row 5"},
      {"a frame of another issue", 2,
       [](RecordSource& r) { r.screen = "\x1b[1;2HZIB Issue 1\x1b[5;79H\x1e\x1b[23;79H\x1f"; },
       "record 2 (fixture 2): says \"issue 1\" at column 6, row 1; the manifest's issue is 2"},
      {"a frame of another season", 2,
       [](RecordSource& r) { r.screen = "\x1b[1;2Hissue 2, spring 1993\x1b[5;79H\x1e\x1b[23;79H\x1f"; },
       "record 2 (fixture 2): says \"spring 1993\" at column 11, row 1; the manifest's season is \"Winter 1993\""},
      {"exactly 300 lines", 9, [&](RecordSource& r) { r.article.text = lines(300); }, ""},
      {"301 lines", 9, [&](RecordSource& r) { r.article.text = lines(301); },
       "record 9 (fixture 9): the text has more than 300 lines"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<RecordSource> records = small_issue();
    c.change(records[c.record - 1]);
    Tables roomy = shipped();
    // Entry 9 is the offset of record 10 and so the end of record 9. Moving it and the ones after
    // it by 2000 widens record 9 from 2420 to 4420 bytes and leaves the spans of the later records
    // alone. The zeros after the last record stay zero.
    for (int n = 9; n < 30 && roomy.text_off[n] != 0; ++n) roomy.text_off[n] += 2000;
    // The issue is set here and not taken from the shipped manifest, so the expected messages
    // about issue 2 and Winter 1993 hold whatever that manifest says.
    roomy.issue = {2, "Winter 1993", "ZIB"};
    Layout layout = build_image(records, roomy);
    if (c.message.empty()) {
      EXPECT_TRUE(layout.errors.empty()) << layout.errors.front();
      continue;
    }
    ASSERT_FALSE(layout.errors.empty());
    EXPECT_NE(layout.errors[0].find(c.message), std::string::npos) << layout.errors[0];
    EXPECT_TRUE(layout.image.empty());
  }
}

// A text row cut short (an editor dropped a character or trailing coloured blanks) no longer
// lines up with its colours: refused with the row; trailing keys that are spaces are plain.
TEST(ZibpackScreen, TextRowsReachAsFarAsTheirColours) {
  // Builds a complete source in which the first row of text and of colours is the one under test.
  // The other 24 rows of both are empty, so an error about the number of rows cannot hide the one
  // looked for.
  auto source = [](const std::string& text_row, const std::string& colour_row) {
    std::string s = "palette\n  r  4F  red\ntext\n" + text_row + "\n";
    for (int i = 1; i < kScreenRows; ++i) s += "\n";
    s += "colours\n" + colour_row + "\n";
    for (int i = 1; i < kScreenRows; ++i) s += "\n";
    return s + "end\n";
  };
  std::vector<std::string> errors;
  EXPECT_TRUE(parse_screen_source(source("ab", "rr   "), errors));
  EXPECT_TRUE(errors.empty()) << errors.front();
  EXPECT_FALSE(parse_screen_source(source("ab", "rrr"), errors));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("text row 1 has 2 cells and its colour row 3 keys"), std::string::npos)
      << errors[0];
}

// zibpack show draws an article as the reader opens it: every cell of the screen alike, for a
// short article (the bar at 100) and a long one (at 0).
TEST(ZibpackShow, AnArticleLooksAsTheReaderOpensIt) {
  Sources sources = load_sources(kManifest);
  ASSERT_TRUE(sources.errors.empty()) << sources.errors.front();
  const std::string image = built(sources.records);
  reader_test::TempCwd cwd;
  cwd.write("ZIB1.DAT", image);
  // Copies the cells out row by row, since the headless screen is gone once its block ends.
  auto screen = [](const zib::Headless& pc) {
    std::vector<uint16_t> cells;
    for (int y = 1; y <= 25; ++y)
      for (int x = 1; x <= 80; ++x) cells.push_back(pc.cell(x, y));
    return cells;
  };
  struct Case {
    int record, menu, item;
  };
  // The first two records are screens, so item 4 of menu 1 is record 6 and item 2 is record 4.
  // Their spans of 394 and 4264 bytes give the short and the long article.
  for (const Case c : {Case{6, 1, 4}, Case{4, 1, 2}}) {
    SCOPED_TRACE(c.record);
    std::vector<uint16_t> shown, read;
    {
      zib::Headless pc;
      textmode(C80);
      // With no key scripted, the first wait for one throws ScriptExhausted. That is the moment
      // wanted: the article is drawn and nothing has been pressed. The reader's own ShowArticle is
      // stopped the same way, so both pictures are taken at the same point.
      EXPECT_THROW(show_record(image, c.record, shipped()), zib::ScriptExhausted);
      shown = screen(pc);
    }
    {
      // The reader keeps its state in globals, so it is put back to the start before the menu and
      // item are chosen; otherwise what ran before could show in the picture. Each half has its
      // own headless screen in its own block.
      reader_test::reset_globals();
      zib::Headless pc;
      textmode(C80);
      currentmenu = static_cast<short>(c.menu);
      currentselect = static_cast<short>(c.item);
      EXPECT_THROW(ShowArticle(), zib::ScriptExhausted);
      read = screen(pc);
    }
    for (size_t i = 0; i < shown.size(); ++i)
      ASSERT_EQ(shown[i], read[i]) << "column " << i % 80 + 1 << ", row " << i / 80 + 1;
  }
}

// An .ans screen as artists save it (every cell with its full colour sequence) goes into the
// file as the cheapest bytes that draw the same cells; one that scrolls stays as drawn for
// check to report. ans2scr and scr2ans carry the same cells both ways.
TEST(ZibpackAnsi, ScreensGoInCheapestAndConvertBothWays) {
  auto alike = [](const Grid& a, const Grid& b) {
    for (int i = 0; i < kScreenColumns * kScreenRows; ++i)
      if (!cells_look_alike(a[i], b[i])) return false;
    return true;
  };
  std::string drawn = "\x1b[0m\x1b[2J";
  // Draws 320 letters on 8 rows, in every second column, with a move and a full colour sequence
  // for each, about 20 bytes a letter. Most of that is not needed to draw the same cells, so less
  // than half the size can be asked for.
  for (int y = 1; y <= 24; y += 3)
    for (int x = 1; x <= 79; x += 2)
      drawn += "\x1b[" + std::to_string(y) + ";" + std::to_string(x) + "H\x1b[0;1;" +
               std::to_string(31 + (x + y) % 7) + ";4" + std::to_string(y % 8) + "m" +
               static_cast<char>('A' + x % 26);
  const std::string cheapest = cheapest_screen(drawn);
  EXPECT_LT(cheapest.size() * 2, drawn.size());
  EXPECT_TRUE(alike(render_screen(cheapest).cells, render_screen(drawn).cells));
  const std::string scrolls = "\x1b[25;1Hlast\n";
  // A drawing that scrolls comes back byte for byte.
  EXPECT_EQ(cheapest_screen(scrolls), scrolls);

  std::vector<std::string> errors;
  std::optional<std::string> scr = ans_to_scr(drawn + "\x1a" + sauce({}, false), "art.ans", errors);
  // A conversion that fails returns no value and leaves its reason in errors, so each result is
  // asserted before it is read.
  ASSERT_TRUE(scr) << errors.front();
  std::optional<Grid> grid = parse_screen_source(*scr, errors);
  ASSERT_TRUE(grid) << errors.front();
  const Rendered shown = render_screen(drawn);
  EXPECT_TRUE(alike(*grid, shown.cells));
  std::optional<std::string> ans = scr_to_ans(*scr, "art.scr", errors);
  ASSERT_TRUE(ans) << errors.front();
  // The way back writes a SAUCE record with the width of 80, so the drawing has to be taken out
  // with read_ansi_file before it is rendered.
  AnsiFile back = read_ansi_file(*ans);
  ASSERT_TRUE(back.sauce);
  EXPECT_EQ(back.sauce->width, 80);
  EXPECT_TRUE(alike(render_screen(back.bytes).cells, shown.cells));
  // A drawing that scrolls is refused here, unlike in cheapest_screen, which hands it back.
  EXPECT_FALSE(ans_to_scr(scrolls, "s.ans", errors));
}
