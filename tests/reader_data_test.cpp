// ZIB1.DAT: records found by the offset table, fields and text laid into the article memory,
// every quirk of a damaged or odd file, screen records through the console, and a missing file.
#include <gtest/gtest.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <utility>
#include <vector>

#include "conio.h"
#include "dos.h"
#include "reader_support.h"

using namespace reader_test;

namespace {

struct DataFileTest : testing::Test {
  void SetUp() override { reset_globals(); }
  TempCwd cwd;
};

std::string field(const unsigned char* bytes) {
  return std::string((const char*)bytes, 20);
}
std::string line(int n) {
  return std::string((const char*)Buffer[n - 1], 72);
}
std::string padded(const std::string& s, size_t n) {
  return s + std::string(n - s.size(), ' ');
}

struct ArticleCase {
  const char* name;
  std::string record;  // record 3's bytes: title, 0xFA, author, 0xFA, text
  std::string title, author;
  int lastline;
  std::vector<std::pair<int, std::string>> lines;  // line number, its start
};

const std::string FA = "\xFA", FF = "\xFF";

TEST_F(DataFileTest, ReadInArticleLaysOutFieldsAndText) {
  const ArticleCase cases[] = {
      {"plain",
       "Hello" + FA + "Me" + FA + "ab\r\ncd\r\n",
       "Hello",
       "Me",
       2,
       {{1, "ab"}, {2, "cd"}}},
      {"long title keeps 20, author follows",
       "ABCDEFGHIJKLMNOPQRSTUVWXY" + FA + "Au" + FA + "x\r\n",
       "ABCDEFGHIJKLMNOPQRST",
       "Au",
       1,
       {{1, "x"}}},
      {"CR and LF in the title are kept",
       "a\r\nb" + FA + "c\td" + FA + "t\r\n",
       "a\r\nb",
       "c\td",
       1,
       {}},
      {"0xFF ends a field",
       "T" + FF + "A" + FF + "one\r\ntwo\r\n" + FF + "more\r\n",
       "T",
       "A",
       2,
       {{2, "two"}}},
      {"72 characters and CR LF: one line",
       "t" + FA + "a" + FA + std::string(72, 'z') + "\r\nnext\r\n",
       "t",
       "a",
       2,
       {{1, std::string(72, 'z')}, {2, "next"}}},
      {"the 73rd character wraps",
       "t" + FA + "a" + FA + std::string(72, 'z') + "W\r\n",
       "t",
       "a",
       2,
       {{2, "W"}}},
      {"LF alone keeps the column",
       "t" + FA + "a" + FA + "ab\ncd\r\n",
       "t",
       "a",
       2,
       {{1, "ab"}, {2, "  cd"}}},
      {"CR alone overwrites", "t" + FA + "a" + FA + "abcd\rxy\r\n", "t", "a", 1, {{1, "xycd"}}},
      {"control bytes are characters",
       "t" + FA + "a" + FA + "\t\x01\x1B[0m\x7F\r\n",
       "t",
       "a",
       1,
       {{1, "\t\x01\x1B[0m\x7F"}}},
      {"empty text", "t" + FA + "a" + FA, "t", "a", 1, {{1, ""}}},
      {"short text without a line end", "t" + FA + "a" + FA + "only", "t", "a", 1, {{1, "only"}}},
      {"last line without a line end is not counted",
       "t" + FA + "a" + FA + "one\r\ntwo",
       "t",
       "a",
       1,
       {{1, "one"}, {2, "two"}}},
      {"file ends in the title", "Trunc", "Trunc", "", 1, {}},
  };
  for (const ArticleCase& c : cases) {
    SCOPED_TRACE(c.name);
    zib::Headless pc;
    reset_globals();
    DataFile data;
    data.record(3, c.record);
    if (std::string(c.name) == "file ends in the title") data.truncate(TextOff[2] + 1 + 5);
    cwd.write("ZIB1.DAT", data.bytes());
    memset(Buffer, 'Q', sizeof Buffer);  // nothing of an earlier article survives
    article = 3;
    ReadInArticle();
    EXPECT_EQ(field(Title), padded(c.title, 20));
    EXPECT_EQ(field(Author), padded(c.author, 20));
    EXPECT_EQ(lastline, c.lastline);
    for (const auto& [n, start] : c.lines) EXPECT_EQ(line(n), padded(start, 72)) << "line " << n;
    EXPECT_EQ(line(300), std::string(72, ' '));
  }
}

TEST_F(DataFileTest, ThreeHundredLineEndsStopReadingAndNothingSpills) {
  struct Case {
    const char* name;
    std::string text;
  } cases[] = {
      {"line feeds", std::string(310, '\n') + "late"},
      {"wraps", std::string(72 * 305, 'w')},
      {"lines of text",
       [] {
         std::string t;
         for (int i = 1; i <= 320; ++i) t += "L" + std::to_string(i) + "\r\n";
         return t;
       }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zib::Headless pc;
    reset_globals();
    DataFile data;
    data.article(16, "t", "a", c.text);
    cwd.write("ZIB1.DAT", data.bytes());
    article = 16;
    ReadInArticle();
    EXPECT_EQ(lastline, 300);
  }
  EXPECT_EQ(line(300).substr(0, 5), "L300 ");
  EXPECT_EQ(line(1).substr(0, 3), "L1 ");
}

TEST_F(DataFileTest, RecordBeyondTheEndOfTheFileIsEmpty) {
  zib::Headless pc;
  DataFile data;
  data.record(1, "MAIN");
  data.truncate(600);
  cwd.write("ZIB1.DAT", data.bytes());
  article = 14;
  ReadInArticle();
  EXPECT_EQ(lastline, 1);
  EXPECT_EQ(field(Title), std::string(20, ' '));
  textmode(C80);
  article = 2;
  ShowAscii();
  EXPECT_EQ(pc.row_text(1), std::string(80, ' '));
}

TEST_F(DataFileTest, UnusedEntriesReadFromByteOne) {
  zib::Headless pc;
  DataFile data;
  data.record(1, "HEAD");
  std::string file = data.bytes();
  file[0] = 'Z';  // byte 0 is never read
  cwd.write("ZIB1.DAT", file);
  textmode(C80);
  for (int n : {1, 17, 30}) {
    article = n;
    ShowAscii();
    EXPECT_EQ(text_at(pc, 1, 1, 5), "HEAD ") << n;
  }
}

TEST_F(DataFileTest, ScreenRecordGoesThroughTheAnsiDriverAndStopsAtItsEnd) {
  zib::Headless pc;
  DataFile data;
  data.record(1, "\x1B[1;33;44mYB\x1B[0m\r\n\x1B[5;10HX" + FF + "not shown");
  cwd.write("ZIB1.DAT", data.bytes());
  textmode(C80);
  gotoxy(30, 20);
  cprintf("old");
  textcolor(YELLOW);
  article = 1;
  ShowAscii();
  EXPECT_EQ(pc.cell(1, 1), 0x1E59);  // 'Y' bright yellow on blue
  EXPECT_EQ(pc.cell(10, 5) & 0xFF, 'X');
  EXPECT_FALSE(screen_has(pc, "not shown"));
  EXPECT_FALSE(screen_has(pc, "old"));  // the screen was cleared first
  // After the record the console is grey on black and the ANSI attributes are reset.
  cprintf("c");
  EXPECT_EQ(pc.attribute(pc.cursor_x() - 1, pc.cursor_y()), 0x07);
  printf("s");
  EXPECT_EQ(pc.attribute(pc.cursor_x() - 1, pc.cursor_y()), 0x07);
}

TEST_F(DataFileTest, MissingFileReportsEachTryAndGoesOn) {
  zib::Headless pc;
  textmode(C80);
  article = 1;
  ShowAscii();
  EXPECT_EQ(text_at(pc, 1, 1, 36), "ERROR: ZIB1.DAT data file not found!");
  EXPECT_EQ(pc.row_text(2), std::string(80, ' '));
  // the console colours are left white on black
  gotoxy(1, 10);
  cprintf("w");
  EXPECT_EQ(pc.attribute(1, 10), 0x0F);

  memset(Title, 'Q', 20);
  article = 5;
  ReadInArticle();
  EXPECT_EQ(lastline, 1);
  EXPECT_EQ(field(Title), std::string(20, ' '));
  EXPECT_EQ(text_at(pc, 2, 10, 36), "ERROR: ZIB1.DAT data file not found!");  // at the cursor

  // the file appears: the next record shown reads it
  DataFile data;
  data.record(1, "BACK");
  cwd.write("ZIB1.DAT", data.bytes());
  article = 1;
  ShowAscii();
  EXPECT_EQ(text_at(pc, 1, 1, 4), "BACK");
}

// Only a regular file is a data file: a FIFO (opening it would wait for a writer), a device
// that never ends and a directory are each reported as a file that cannot be opened.
TEST_F(DataFileTest, AnythingButARegularFileCountsAsMissing) {
  const std::string name = cwd.path() + "/ZIB1.DAT";
  const std::vector<std::pair<const char*, std::function<int()>>> kinds = {
      {"fifo", [&] { return mkfifo(name.c_str(), 0644); }},
      {"device", [&] { return symlink("/dev/zero", name.c_str()); }},
      {"directory", [&] { return mkdir(name.c_str(), 0755); }},
  };
  for (const auto& [kind, make] : kinds) {
    SCOPED_TRACE(kind);
    ASSERT_EQ(make(), 0);
    zib::Headless pc;
    textmode(C80);
    article = 1;
    ShowAscii();
    EXPECT_EQ(text_at(pc, 1, 1, 36), "ERROR: ZIB1.DAT data file not found!");
    article = 3;
    memset(Title, 'Q', 20);
    ReadInArticle();
    EXPECT_EQ(lastline, 1);
    EXPECT_EQ(field(Title), std::string(20, ' '));
    remove(name.c_str());
  }
}

// A data file that grows while a record is read is read to the size it had when opened.
TEST_F(DataFileTest, ReadingEndsAtTheSizeTheFileHadWhenOpened) {
  cwd.write("GROWS", "0123456789");
  FILE* file = dos_fopen("GROWS", "rb");
  ASSERT_NE(file, nullptr);
  FILE* writer = fopen("GROWS", "ab");
  fputs("more and more", writer);
  fclose(writer);
  fseek(file, 4L, SEEK_SET);
  std::string read;
  for (int c; (c = fgetc(file)) != EOF;) read += static_cast<char>(c);
  EXPECT_EQ(read, "456789");
  fseek(file, 100L, SEEK_SET);  // beyond the end: the end at once
  EXPECT_EQ(fgetc(file), EOF);
  fclose(file);
  EXPECT_EQ(dos_fopen("GROWS", "wb"), nullptr);  // reading only
}

TEST_F(DataFileTest, ClearBufferBlanksTheArticleMemory) {
  memset(Buffer, 'x', sizeof Buffer);
  memset(Title, 'x', 20);
  memset(Author, 'x', 20);
  lastline = 7;
  ClearBuffer();
  EXPECT_EQ(lastline, 0);
  EXPECT_EQ(field(Author), std::string(20, ' '));
  EXPECT_EQ(line(1), std::string(72, ' '));
  EXPECT_EQ(line(300), std::string(72, ' '));
}

}  // namespace
