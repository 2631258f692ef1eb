// Opening an item by name: the ITEMS.TXT as built, ZIB_OPEN, and the keys the
// platform types once the opening picture is over, run through the whole reader.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <iterator>

#include "open_item.h"
#include "reader_support.h"

using namespace reader_test;

namespace {

std::string built_items() {
  std::ifstream file(ZIB_ITEMS_FILE, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

struct OpenItem : testing::Test {
  void SetUp() override { reset_globals(); }
  void TearDown() override { unsetenv(zib::kOpenVariable); }
  // The reader from start-up with ZIB_OPEN=name; the pictures recorded, with what each saw of
  // ZIB_OPEN, the first giving status first_status.
  int run(zib::Headless& pc, const char* name, int first_status = 0) {
    cwd.write("ZIB1.DAT", standard_data().bytes());
    cwd.write(zib::kItemsFile, built_items());
    setenv(zib::kOpenVariable, name, 1);
    pc.on_spawn([&](const std::string& path, const std::vector<std::string>& argv) {
      launches.push_back({path, argv});
      child_saw_name = child_saw_name || getenv(zib::kOpenVariable);
      return launches.size() == 1 ? first_status : 0;
    });
    return run_reader();
  }
  TempCwd cwd;
  std::vector<Launch> launches;
  bool child_saw_name = false;
};

TEST_F(OpenItem, NamesFollowTheMenuTables) {
  const std::string items = built_items();
  struct Case {
    const char* name;
    int menu, item;
  } cases[] = {{"welcome", 1, 1},     {"instructions", 1, 2}, {"norton-6-01", 2, 1},
               {"c-vs-pascal", 3, 1}, {"vga-art-2", 5, 2},    {"withdraw", 6, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto place = zib::find_item(items, c.name);
    ASSERT_TRUE(place);
    EXPECT_EQ(place->menu, c.menu);
    EXPECT_EQ(place->item, c.item);
  }
  for (const char* unknown : {"", "Instructions", "instruction", "?-?-?-?-?", "notes"})
    EXPECT_FALSE(zib::find_item(items, unknown)) << unknown;
  // Every item of every menu has a name of its own.
  size_t lines = 0;
  for (const char c : items) lines += c == '\n';
  EXPECT_EQ(lines, 23u);
}

TEST_F(OpenItem, ArticleOpensAfterTheOpeningPicture) {
  struct Case {
    const char* name;
    int menu, item;
    const char* title;
  } cases[] = {{"instructions", 1, 2, "Title 4"}, {"coding-zib", 3, 2, "Title 13"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zib::Headless pc;
    reset_globals();
    launches.clear();
    EXPECT_EQ(run(pc, c.name), kExhausted);  // waiting in the article
    EXPECT_EQ(currentmenu, c.menu);
    EXPECT_EQ(currentselect, c.item);
    EXPECT_TRUE(screen_has(pc, c.title));
    EXPECT_EQ(launches.size(), 1u);
  }
  EXPECT_FALSE(child_saw_name);
}

TEST_F(OpenItem, PictureAndQuitItemsRunToo) {
  {
    zib::Headless pc;
    EXPECT_EQ(run(pc, "chrome-ant"), kExhausted);
    ASSERT_EQ(launches.size(), 2u);
    EXPECT_EQ(launches[1].path, "ZIB3.DAT");
    EXPECT_EQ(launches[1].argv.at(1), "1");
  }
  reset_globals();
  launches.clear();
  zib::Headless pc;
  EXPECT_EQ(run(pc, "withdraw"), 0);  // the reader quit: the closing picture, then the end
  ASSERT_EQ(launches.size(), 2u);
  EXPECT_EQ(launches[1].argv.at(1), "2");
}

TEST_F(OpenItem, NothingTypedForAnUnknownNameOrAMissingViewer) {
  {
    zib::Headless pc;
    EXPECT_EQ(run(pc, "no-such-item"), kExhausted);
    EXPECT_EQ(currentmenu, 1);
    EXPECT_EQ(currentselect, 1);
    EXPECT_FALSE(child_saw_name);
  }
  // The opening picture did not start: the reader's message waits for the user's own key.
  reset_globals();
  launches.clear();
  zib::Headless pc;
  EXPECT_EQ(run(pc, "instructions", -1), kExhausted);
  EXPECT_TRUE(screen_has(pc, "press any key to continue"));
  EXPECT_EQ(currentselect, 1);
}

}  // namespace
