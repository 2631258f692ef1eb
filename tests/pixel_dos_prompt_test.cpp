// The pixel hosts' DOS screen: the folder as a drive path, the prompt before and after.
#include <gtest/gtest.h>

#include <string>

#include "pixel/dos_prompt.h"

namespace zib::pixel {
namespace {

std::string row_text(const DosPromptScreen& s, int row) {
  std::string text;
  for (int x = 0; x < kColumns; ++x)
    text += static_cast<char>(s.cells[(row - 1) * kColumns + x] & 0xFF);
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

TEST(DosPrompt, DrivePaths) {
  const struct {
    const char* folder;
    const char* path;
  } cases[] = {
      {"/home/ann/zib", "C:\\HOME\\ANN\\ZIB"},
      {"/", "C:\\"},
      {"/usr//share/./zib/", "C:\\USR\\SHARE\\ZIB"},
      {"/a/b/../c", "C:\\A\\C"},
      {"/home/ann/.local/share/zib", "C:\\HOME\\ANN\\LOCAL~1\\SHARE\\ZIB"},
      {"/src/magazines/issue", "C:\\SRC\\MAGAZI~1\\ISSUE"},  // longer than 8
      {"/x/readme.text", "C:\\X\\README~1.TEX"},             // extension cut to 3
      {"/x/my dir/a+b", "C:\\X\\MYDIR~1\\A_B~1"},            // space dropped, '+' not allowed
      {"/x/\x1b[2J", "C:\\X\\__2J~1"},                       // no control reaches the screen
  };
  for (const auto& c : cases) EXPECT_EQ(dos_drive_path(c.folder), c.path) << c.folder;

  // Deeper than DOS allows: the last names after an ellipsis, within 64 characters.
  std::string deep;
  for (int i = 0; i < 20; ++i) deep += "/folder" + std::to_string(i);
  const std::string path = dos_drive_path(deep);
  EXPECT_LE(path.size(), 63u);
  EXPECT_EQ(path.rfind("C:\\...\\", 0), 0u) << path;
  EXPECT_TRUE(path.ends_with("\\FOLDER19")) << path;
}

TEST(DosPrompt, StartAndEnd) {
  DosPromptScreen s = dos_prompt_screen("C:\\ZIB", "ZIBMAIN");
  EXPECT_EQ(row_text(s, 1), "C:\\ZIB>ZIBMAIN");
  EXPECT_EQ(s.cells[0] >> 8, 0x07);
  EXPECT_EQ(row_text(s, 2), "");
  EXPECT_EQ(s.cursor_x, 1);
  EXPECT_EQ(s.cursor_y, 2);

  // A program that leaves the cursor at column 1 gets the prompt on that row ...
  dos_prompt_after(s, "C:\\ZIB");
  EXPECT_EQ(row_text(s, 2), "C:\\ZIB>");
  EXPECT_EQ(s.cursor_x, 8);
  EXPECT_EQ(s.cursor_y, 2);
  // ... elsewhere on the next row, and on the last row the screen scrolls up.
  s.cursor_y = kRows;
  s.cells[kRows * kColumns - 1] = 0x0741;
  dos_prompt_after(s, "C:\\ZIB");
  EXPECT_EQ(row_text(s, kRows), "C:\\ZIB>");
  EXPECT_EQ(row_text(s, kRows - 1), std::string(kColumns - 1, ' ') + "A");
  EXPECT_EQ(row_text(s, 1), "C:\\ZIB>");  // the first row scrolled away
}

TEST(DosPrompt, CommandKeptToOneRowOfPrintableText) {
  const DosPromptScreen s =
      dos_prompt_screen("C:\\ZIB", std::string("ZIB\x1b[31m") + std::string(100, 'x'));
  EXPECT_EQ(row_text(s, 1).substr(0, 13), "C:\\ZIB>ZIB?[3");
  EXPECT_EQ(row_text(s, 1).size(), static_cast<size_t>(kColumns));
  EXPECT_EQ(row_text(s, 2), "");
}

}  // namespace
}  // namespace zib::pixel
