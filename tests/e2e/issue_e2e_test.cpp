// The whole issue as a user meets it, in tmux at 80x25 and 120x40: the start from a shell, every
// menu and item, every article, every picture, the mouse everywhere it acts, every way out,
// missing files and a terminal that changes size. Screens are checked cell by cell, colours
// included, against the menu tables and against ZIB1.DAT itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "issue_e2e.h"

namespace issue_e2e {
namespace {

const char* const kTitles[6] = {"Notes", "Software Reviews", "Programming", "Art Talk", "VGA Art", "QUIT"};
constexpr int kTitleColumn[6] = {5, 14, 34, 50, 62, 73};
const std::vector<std::vector<std::string>> kItems = {
    {"Welcome !", "Instructions", "Greets", "Disclaimer"},
    {"Norton 6.01", "AnimaPaint 1.0", "Eco Quest", "Looking Ahead", "Games Outlook"},
    {"C vs. Pascal", "Coding ZIB"},
    {"VGA Controversy", "About the Dog", "3D Art and Animation"},
    {"Warped Reality", "? ? ? ? ?", "Chrome Ant", "AnimaPaint Demo"},
    {"Quit", "Exit", "Leave", "Bye", "Withdraw"},
};
// VGA Art's items: the viewer file and its picture argument.
const std::pair<const char*, const char*> kPictures[4] = {
    {"ZIB2.DAT", "3"}, {"ZIB3.DAT", "2"}, {"ZIB3.DAT", "1"}, {"ZIB3.DAT", "3"}};
constexpr int kShellRows = 4;  // the shell's lines and the row its cursor was on

struct Box {
  int x1, y1, x2, y2;
};
Box box_of(int menu) {
  size_t longest = 0;
  for (const auto& item : kItems[menu - 1]) longest = std::max(longest, item.size());
  const int half = static_cast<int>(longest / 2), n = static_cast<int>(kItems[menu - 1].size());
  return {38 - half, 12 - n, 42 + half, 14 + n};
}
int item_row(int menu, int item) { return box_of(menu).y1 + 2 * item; }
int item_column(int menu, int item) { return 40 - static_cast<int>(kItems[menu - 1][item - 1].size() / 2); }
int record_of(int menu, int item) {
  int record = 2 + item;
  for (int m = 1; m < menu; ++m) record += static_cast<int>(kItems[m - 1].size());
  return record;
}

std::string describe(const Cell& c) {
  return "'" + c.ch + "' " + std::to_string(vga_colour(c.fg)) + " on " + std::to_string(vga_colour(c.bg)) +
         (c.reverse ? " reversed" : "");
}

// A check of one PC cell: "" when it holds the glyph (empty: any) in VGA colours fg on bg.
std::string cell(const Pane& p, const Screen& s, int x, int y, const std::string& ch, int fg, int bg) {
  if (x == p.pointer_x() && y == p.pointer_y()) return "";  // the pointer inverts its cell
  const Cell c = p.pc(s, x, y);
  const bool blank = c.ch == " " && (ch.empty() || ch == " ");  // a blank shows no foreground
  if ((ch.empty() || c.ch == ch) && (blank || vga_colour(c.fg) == fg) && vga_colour(c.bg) == bg && !c.reverse) return "";
  return "cell " + std::to_string(x) + "," + std::to_string(y) + " is " + describe(c) + ", not '" + ch + "' " +
         std::to_string(fg) + " on " + std::to_string(bg);
}

std::string text_at(const Pane& p, const Screen& s, int x, int y, const std::string& text, int fg, int bg) {
  for (size_t i = 0; i < text.size(); ++i)
    if (auto e = cell(p, s, x + static_cast<int>(i), y, std::string(1, text[i]), fg, bg); !e.empty())
      return e + " (in '" + text + "')";
  return "";
}

// The main screen with menu m open and item i highlighted: the bar, the box and its items.
std::string menu_screen(const Pane& p, const Screen& s, int m, int i) {
  for (int t = 1; t <= 6; ++t)
    if (auto e = text_at(p, s, kTitleColumn[t - 1], 3, kTitles[t - 1], t == m ? 15 : 9, t == m ? 1 : 0); !e.empty())
      return "bar: " + e;
  const Box b = box_of(m);
  for (int x = b.x1; x <= b.x2; ++x) {
    if (auto e = cell(p, s, x, b.y1, "▄", 15, 0); !e.empty()) return "top: " + e;
    if (auto e = cell(p, s, x, b.y2, "▀", 8, 0); !e.empty()) return "bottom: " + e;
  }
  for (int y = b.y1 + 1; y < b.y2; ++y) {
    if (auto e = cell(p, s, b.x1, y, "▌", 15, 7); !e.empty()) return "left: " + e;
    if (auto e = cell(p, s, b.x2, y, "▐", 8, 7); !e.empty()) return "right: " + e;
  }
  for (int y = b.y1 + 1; y < b.y2; ++y) {
    const int item = (y - b.y1) % 2 == 0 ? (y - b.y1) / 2 : 0;
    for (int x = b.x1 + 1; x < b.x2; ++x) {
      std::string e;
      if (item && x >= item_column(m, item) &&
          x < item_column(m, item) + static_cast<int>(kItems[m - 1][item - 1].size())) {
        e = cell(p, s, x, y, std::string(1, kItems[m - 1][item - 1][x - item_column(m, item)]), item == i ? 11 : 8, 7);
      } else {
        const Cell c = p.pc(s, x, y);
        if (!(x == p.pointer_x() && y == p.pointer_y()) && (c.ch != " " || vga_colour(c.bg) != 7))
          e = "cell " + std::to_string(x) + "," + std::to_string(y) + " is " + describe(c) + ", not grey";
      }
      if (!e.empty()) return "box of menu " + std::to_string(m) + ": " + e;
    }
  }
  return "";
}

// The cells of box `old` outside box `now` are black blanks.
std::string erased(const Pane& p, const Screen& s, const Box& old, const Box& now) {
  for (int y = old.y1; y <= old.y2; ++y)
    for (int x = old.x1; x <= old.x2; ++x)
      if (x < now.x1 || x > now.x2 || y < now.y1 || y > now.y2)
        if (auto e = cell(p, s, x, y, " ", 7, 0); !e.empty()) return "old box: " + e;
  return "";
}

int percent_of(int line, int last) { return last > 17 && line == 17 ? 0 : line * 100 / last; }

// The article viewer on line `line` (the window's last line) showing `percent`.
std::string article_view(const Pane& p, const Screen& s, const Article& a, int line, int percent) {
  for (int i = 0; i < 20; ++i) {
    for (auto [field, x] : {std::pair{&a.title, 53}, std::pair{&a.author, 15}}) {
      const uint8_t b = (*field)[i];
      if (b == 7 || b == 8 || b == 10 || b == 13) continue;  // written as a console control
      if (auto e = cell(p, s, x + i, 3, glyph(b), b >= 'a' && b <= 'z' ? 5 : 13, 0); !e.empty())
        return "title/author: " + e;
    }
  }
  char number[8];
  std::snprintf(number, sizeof number, "%3d", percent);
  if (auto e = text_at(p, s, 76, 3, number, 15, 0); !e.empty()) return "percentage: " + e;
  const int thumb = 6 + 16 * percent / 100;
  for (int y = 6; y <= 22; ++y)
    if (auto e = cell(p, s, 79, y, y == thumb ? "█" : "░", 11, 0); !e.empty()) return "scroll bar: " + e;
  const int first = std::max(1, line - 16);
  for (int n = first; n <= line; ++n)
    for (int x = 0; x < 72; ++x)
      if (auto e = cell(p, s, 4 + x, 6 + n - first, glyph(a.lines[n - 1][x]), 9, 0); !e.empty())
        return "line " + std::to_string(n) + ": " + e;
  return "";
}
std::string article_at(const Pane& p, const Screen& s, const Article& a, int line) {
  return article_view(p, s, a, line, percent_of(line, a.lastline()));
}

// The last line the article viewer shows, found from its text; 0 when it shows none.
int shown_line(const Pane& p, const Screen& s, const Article& a) {
  for (int line = std::min(17, a.lastline()); line <= a.lastline(); ++line) {
    bool same = true;
    for (int n = std::max(1, line - 16); same && n <= line; ++n)
      for (int x = 0; same && x < 72; ++x)
        if (!(4 + x == p.pointer_x() && 6 + n - std::max(1, line - 16) == p.pointer_y()))
          same = p.pc(s, 4 + x, 6 + n - std::max(1, line - 16)).ch == glyph(a.lines[n - 1][x]);
    if (same) return line;
  }
  return 0;
}

// Waits until the article view settles on a line that satisfies `want`; gives that line.
int settle(const Pane& p, const Article& a, const std::function<bool(int)>& want, const std::string& what) {
  int line = 0;
  p.expect(
      [&](const Screen& s) -> std::string {
        line = shown_line(p, s, a);
        if (!line || !want(line)) return "shows line " + std::to_string(line);
        return article_at(p, s, a, line);
      },
      what);
  return line;
}

std::string data_file() { return std::string(ZIB_ISSUE_DIR) + "/ZIB1.DAT"; }

std::string picture_of(const Pane& p, const std::string& file, const std::string& number) {
  const auto args = p.viewer();
  if (args.size() != 4) return "no viewer running";
  const std::string want = file + " " + number + " " + ZIB_LAUNCH_TOKEN + " 1";
  const std::string got = args[0].substr(args[0].rfind('/') + 1) + " " + args[1] + " " + args[2] + " " + args[3];
  if (got != want) return "viewer runs as '" + got + "', not '" + want + "'";
  return "";
}

// The screen first: it costs one tmux call, the viewer's process several.
std::string picture(const Pane& p, const Screen& s, const std::string& file, const std::string& number) {
  if (s.picture_cells() < 1000) return "only " + std::to_string(s.picture_cells()) + " cells of picture";
  return picture_of(p, file, number);
}

// The PC column where the shell's text starts in row r, 0 when it is not there.
int known_column(const Pane& p, const Screen& s, int row) {
  const std::string line = p.pc_text(s, 1, row, 80);
  const size_t at = line.find("KNOWN");
  return at == std::string::npos ? 0 : static_cast<int>(at) + 1;
}

enum class By { key, click };

// A click that is held until its effect shows. The reader polls the button state, as programs
// did with the mouse driver, so a press and its release that reach it in one read (when it is
// busy in a pause, or the machine is loaded) are never seen.
void click(Pane& p, int x, int y, const std::function<std::string(const Screen&)>& effect, const std::string& what,
           int button = 0) {
  p.press(x, y, button);
  p.expect(effect, what);
  p.release(x, y, button);
}
// A click that should change nothing: held long enough to be seen.
void idle_click(Pane& p, int x, int y) {
  p.press(x, y);
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  p.release(x, y);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
}

// From the shell to the main menu: the shell's lines wiped off to the right, the opening picture,
// then the main screen with Notes open.
void start(Pane& p, By dismiss = By::key) {
  bool moved = false, gone = false;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    const Screen s = p.screen();
    if (picture(p, s, "ZIB2.DAT", "1").empty()) break;
    for (int r = 1; r <= 3; ++r) moved |= known_column(p, s, r) > 1;
    gone |= moved && !known_column(p, s, 1);
    ASSERT_LT(std::chrono::steady_clock::now(), end) << "no opening picture\n" << s.dump();
  }
  EXPECT_TRUE(moved) << "the shell's screen was not seen moving off to the right";
  EXPECT_TRUE(gone) << "the shell's screen was not seen wiped";
  if (dismiss == By::key) {
    p.keys("Space");
  } else {
    p.press(10, 10);
    p.expect([&](const Screen&) { return p.viewer().empty() ? "" : "viewer"; }, "a click ends the opening picture");
    p.release(10, 10);
  }
  p.expect([&](const Screen& s) { return menu_screen(p, s, 1, 1); }, "the main screen after the opening picture");
}

// From the exit on: the screen scrolled away, the closing picture, the shell's screen wiped back
// in, status 0, the terminal as the shell had it.
void finish(Pane& p, int menu, By dismiss = By::key) {
  bool scrolled = false;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    const Screen s = p.screen();
    if (picture(p, s, "ZIB2.DAT", "2").empty()) break;
    // Any item of the open menu seen above its own row.
    for (int i = 1; i <= static_cast<int>(kItems[menu - 1].size()); ++i) {
      const std::string& item = kItems[menu - 1][i - 1];
      for (int y = 1; y < item_row(menu, i); ++y)
        scrolled |= p.pc_text(s, item_column(menu, i), y, static_cast<int>(item.size())) == item;
    }
    ASSERT_LT(std::chrono::steady_clock::now(), end) << "no closing picture\n" << s.dump();
  }
  EXPECT_TRUE(scrolled) << "the menu was not seen scrolling up";
  if (dismiss == By::key) {
    p.keys("Enter");
  } else {
    p.press(40, 12);
    p.expect([&](const Screen&) { return p.viewer().empty() ? "" : "viewer"; }, "a click ends the closing picture");
    p.release(40, 12);
  }
  bool sliding = false;
  const auto end2 = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!p.ended()) {
    const Screen s = p.screen();
    for (int r = 1; r <= 3 && !p.ended(); ++r) sliding |= known_column(p, s, r) > 1;
    ASSERT_LT(std::chrono::steady_clock::now(), end2) << "the reader did not end\n" << s.dump();
  }
  EXPECT_TRUE(sliding) << "the shell's screen was not seen sliding back in";
  EXPECT_EQ(p.status(), "0");
  const Screen s = p.screen();
  for (int r = 0; r < 3; ++r) EXPECT_EQ(s.text(1, r + 1, static_cast<int>(kShellLines[r].size())), kShellLines[r]);
  EXPECT_EQ(s.at(1, 2).fg, 1) << "the red line is red again";
  EXPECT_EQ(s.at(1, 1).fg, -1);
  EXPECT_EQ(s.text(1, kShellRows, 5), "     ") << "nothing left where the cursor was";
  EXPECT_EQ(p.modes(), "alt=0 mouse=0000 cursor=1");
}

const Geometry kGeometries[] = {{80, 25}, {120, 40}};
std::string geometry_name(const Geometry& g) { return std::to_string(g.width) + "x" + std::to_string(g.height); }

// ---- every menu and item by keys ----

class Menus : public ::testing::TestWithParam<Geometry> {};

TEST_P(Menus, EveryMenuAndItemByKeys) {
  Pane p(GetParam());
  start(p);
  // Right round the bar and back to Notes, then Left round it the other way.
  for (const char* key : {"Right", "Left"}) {
    int m = 1;
    for (int step = 0; step < 6; ++step) {
      const int next = key[0] == 'R' ? m % 6 + 1 : (m + 4) % 6 + 1;
      p.keys(key);
      p.expect(
          [&](const Screen& s) {
            if (auto e = menu_screen(p, s, next, 1); !e.empty()) return e;
            return erased(p, s, box_of(m), box_of(next));
          },
          std::string(key) + " to menu " + std::to_string(next));
      m = next;
    }
  }
  // Down through every item of every menu and round to item 1; Up round to the last item.
  for (int m = 1; m <= 6; ++m) {
    const int n = static_cast<int>(kItems[m - 1].size());
    if (m > 1) {
      p.keys("Right");
      p.expect([&](const Screen& s) { return menu_screen(p, s, m, 1); }, "menu " + std::to_string(m));
    }
    for (int i = 2; i <= n + 1; ++i) {
      p.keys("Down");
      const int want = i > n ? 1 : i;
      p.expect([&](const Screen& s) { return menu_screen(p, s, m, want); }, "Down to item " + std::to_string(want));
    }
    p.keys("Up");
    p.expect([&](const Screen& s) { return menu_screen(p, s, m, n); }, "Up from item 1 to the last");
    p.keys("Up");
    p.expect([&](const Screen& s) { return menu_screen(p, s, m, n > 1 ? n - 1 : 1); }, "Up");
  }
  // Keys the menus ignore, then a key they do not, to see nothing happened in between.
  p.keys("a Tab F1 Home End PPage BSpace Down");
  p.expect([&](const Screen& s) { return menu_screen(p, s, 6, 5); }, "ignored keys");
  p.keys("Escape");
  finish(p, 6);
}

INSTANTIATE_TEST_SUITE_P(Issue, Menus, ::testing::ValuesIn(kGeometries),
                         [](const auto& info) { return geometry_name(info.param); });

// ---- every article by keys ----

class Articles : public ::testing::TestWithParam<Geometry> {};

TEST_P(Articles, EveryArticleOpenedScrolledToItsEndAndLeft) {
  Pane p(GetParam());
  start(p);
  const char* const leave[3] = {"Escape", "Enter", "Space"};
  int left = 0;
  for (int m = 1; m <= 4; ++m) {
    for (int i = 1; i <= static_cast<int>(kItems[m - 1].size()); ++i) {
      const Article a = read_article(data_file(), record_of(m, i));
      const int last = a.lastline(), top = std::min(17, last);
      SCOPED_TRACE(kItems[m - 1][i - 1] + " (" + std::to_string(last) + " lines)");
      // From the item before: Down within a menu, Right to the next menu's first item.
      if (m > 1 || i > 1) {
        p.keys(i == 1 ? "Right" : "Down");
        p.expect([&](const Screen& s) { return menu_screen(p, s, m, i); }, "to the item");
      }
      p.keys("Enter");
      p.expect([&](const Screen& s) { return article_view(p, s, a, top, last > 17 ? 0 : 100); }, "opened");
      if (last > 17) {
        const int page = std::min(34, last);
        p.keys("Down");
        p.expect([&](const Screen& s) { return article_at(p, s, a, 18); }, "Down");
        p.keys("Up NPage");
        p.expect([&](const Screen& s) { return article_at(p, s, a, std::min(33, last)); }, "PgDn");
        p.keys("Down");
        p.expect([&](const Screen& s) { return article_at(p, s, a, page); }, "Down");
        p.keys("PPage");
        p.expect([&](const Screen& s) { return article_at(p, s, a, std::max(17, page - 16)); }, "PgUp");
      }
      p.keys("End");
      p.expect([&](const Screen& s) { return article_view(p, s, a, last, 100); }, "End");
      p.keys("Down NPage Up");  // nothing below the end; an article of 17 lines or fewer never moves
      p.expect([&](const Screen& s) { return article_view(p, s, a, last > 17 ? last - 1 : last, last > 17 ? percent_of(last - 1, last) : 100); },
               "Down and PgDn at the end, then Up");
      p.keys("Home");
      p.expect([&](const Screen& s) { return article_view(p, s, a, top, last > 17 ? 0 : 100); }, "Home");
      p.keys("Up PPage End");
      p.expect([&](const Screen& s) { return article_view(p, s, a, last, 100); }, "End again");
      p.keys(leave[left++ % 3]);
      p.expect([&](const Screen& s) { return menu_screen(p, s, m, i); }, "back at the same item");
    }
  }
  p.keys("Escape");
  finish(p, 4);
}

INSTANTIATE_TEST_SUITE_P(Issue, Articles, ::testing::ValuesIn(kGeometries),
                         [](const auto& info) { return geometry_name(info.param); });


// ---- the pictures of VGA Art, each ended by a key and by a click ----

class Pictures : public ::testing::TestWithParam<Geometry> {};

TEST_P(Pictures, EachShownAndEndedByAKeyAndByAClick) {
  Pane p(GetParam());
  start(p, By::click);
  p.keys("Left Left");
  p.expect([&](const Screen& s) { return menu_screen(p, s, 5, 1); }, "VGA Art");
  for (int i = 1; i <= 4; ++i) {
    SCOPED_TRACE(kItems[4][i - 1]);
    if (i > 1) p.keys("Down");
    p.expect([&](const Screen& s) { return menu_screen(p, s, 5, i); }, "the item");
    p.keys(i % 2 ? "Enter" : "Space");
    p.expect([&](const Screen& s) { return picture(p, s, kPictures[i - 1].first, kPictures[i - 1].second); },
             "the picture, by key");
    p.keys(i == 4 ? "Up" : "x");  // an extended key too: the reader gets its second code and ignores it
    p.expect([&](const Screen& s) { return p.viewer().empty() ? menu_screen(p, s, 5, i) : "viewer still runs"; },
             "a key ends the picture");
  }
  // By mouse: the pointer highlights the item, a press in the box runs it; the release that
  // follows reaches the viewer and leaves the picture up; the next click ends it.
  for (int i = 4; i >= 1; --i) {
    SCOPED_TRACE(kItems[4][i - 1]);
    const int row = item_row(5, i);
    p.motion(item_column(5, i) + 1, row);
    p.expect([&](const Screen& s) { return menu_screen(p, s, 5, i); }, "the pointer on the item");
    p.press(item_column(5, i) + 1, row);
    p.expect([&](const Screen& s) { return picture(p, s, kPictures[i - 1].first, kPictures[i - 1].second); },
             "the picture, by click");
    p.release(item_column(5, i) + 1, row);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(picture_of(p, kPictures[i - 1].first, kPictures[i - 1].second), "") << "the release ended it";
    p.press(10, 10);
    p.expect([&](const Screen&) { return p.viewer().empty() ? "" : "viewer still runs"; }, "a click ends the picture");
    p.release(10, 10);
    p.expect([&](const Screen& s) { return menu_screen(p, s, 5, i); }, "back at the item");
  }
  p.park();
  p.keys("Escape");
  finish(p, 5, By::click);
}

INSTANTIATE_TEST_SUITE_P(Issue, Pictures, ::testing::ValuesIn(kGeometries),
                         [](const auto& info) { return geometry_name(info.param); });

// One keyboard buffer for the reader and the viewers it starts: a key typed before a viewer
// starts is the viewer's to read, and what a viewer leaves is the reader's again.
TEST(TypeAhead, KeysGoToWhoeverReadsTheBufferNext) {
  Pane p(kGeometries[0]);
  // Typed while the shell's screen is wiped away, before the opening picture's viewer runs:
  // the viewer takes it and the picture ends (kept by the reader, it would open Notes' item).
  p.expect([&](const Screen& s) { return known_column(p, s, 1) > 1 ? "" : "the wipe has not begun"; },
           "the wipe");
  p.keys("Space");
  p.expect([&](const Screen& s) { return menu_screen(p, s, 1, 1); },
           "the main screen: the Space typed during the wipe ended the opening picture");
  // Typed while a picture is up: the viewer ends on the first key and leaves the second, which
  // the reader then reads (Right: the next menu).
  p.keys("Left Left");
  p.expect([&](const Screen& s) { return menu_screen(p, s, 5, 1); }, "VGA Art");
  p.keys("Enter");
  p.expect([&](const Screen& s) { return picture(p, s, kPictures[0].first, kPictures[0].second); }, "the picture");
  p.keys("x Right");
  p.expect([&](const Screen& s) { return p.viewer().empty() ? menu_screen(p, s, 6, 1) : "viewer still runs"; },
           "QUIT: the key the viewer left reached the reader");
  p.keys("Escape");
  finish(p, 6, By::key);
}

// ---- the mouse on the bar, on items, in an article ----

class Mouse : public ::testing::TestWithParam<Geometry> {};

TEST_P(Mouse, BarItemsAndScrollBar) {
  Pane p(GetParam());
  start(p);
  // Each title opens its menu; a click between titles or on the open menu's own title does not.
  for (int m : {2, 3, 4, 5, 6, 1}) {
    const int x = kTitleColumn[m - 1] + static_cast<int>(std::string(kTitles[m - 1]).size()) - 1;
    click(p, x, 3, [&](const Screen& s) { return menu_screen(p, s, m, 1); }, std::string("a click on ") + kTitles[m - 1]);
  }
  p.keys("Down");
  p.expect([&](const Screen& s) { return menu_screen(p, s, 1, 2); }, "Down");
  for (int x : {11, 5, 31, 80}) idle_click(p, x, 3);  // between titles, the own title, between, past the last
  p.keys("Down");
  p.expect([&](const Screen& s) { return menu_screen(p, s, 1, 3); }, "clicks that change nothing, then Down");
  // The pointer highlights the item whose row it reaches, from the frame columns too; on a blank
  // row or the bar it changes nothing.
  const Box notes = box_of(1);
  for (auto [x, item] : {std::pair{40, 1}, {notes.x2, 4}, {notes.x1, 2}, {45, 3}}) {
    p.motion(x, item_row(1, item));
    p.expect([&](const Screen& s) { return menu_screen(p, s, 1, item); }, "the pointer on item " + std::to_string(item));
  }
  p.motion(40, item_row(1, 3) + 1);
  p.motion(20, 3);
  p.keys("Up");
  p.expect([&](const Screen& s) { return menu_screen(p, s, 1, 2); }, "a blank row and the bar change nothing");

  // Programming: point at Coding ZIB, press on a blank row of the box: the highlighted item runs.
  click(p, kTitleColumn[2], 3, [&](const Screen& s) { return menu_screen(p, s, 3, 1); }, "Programming");
  p.motion(40, item_row(3, 2));
  p.expect([&](const Screen& s) { return menu_screen(p, s, 3, 2); }, "Coding ZIB under the pointer");
  const Article a = read_article(data_file(), record_of(3, 2));
  const int last = a.lastline();
  ASSERT_GT(last, 80) << "Coding ZIB is long enough to scroll by page and drag";
  click(p, 40, item_row(3, 2) - 1, [&](const Screen& s) { return article_at(p, s, a, 17); },
        "Coding ZIB opened by a click");

  // The arrows and the track act while the button is held (a line per pass on an arrow, a page
  // per pass and a pause of 100 ms on the track): each press is held until the view has moved.
  // A press and release that both fall into a pause are never seen, as with a polled driver.
  const auto hold = [&](int x, int y, const std::function<bool(int)>& want, const std::string& what) {
    p.press(x, y);
    settle(p, a, want, what);
    p.release(x, y);
    return settle(p, a, want, what + ", released");
  };
  const int down = hold(79, 23, [](int l) { return l > 17; }, "the down arrow");
  hold(79, 5, [&](int l) { return l < down; }, "the up arrow");
  p.keys("Home");
  p.expect([&](const Screen& s) { return article_at(p, s, a, 17); }, "Home");
  const int paged =
      hold(79, 20, [&](int l) { return l > 17 && ((l - 17) % 16 == 0 || l == last); }, "the track below the thumb");
  hold(79, 6, [&](int l) { return l < paged && (l == 17 || (paged - l) % 16 == 0); }, "the track above the thumb");
  // Dragging the thumb: the percentage follows the pointer's row.
  p.keys("Home");
  p.expect([&](const Screen& s) { return article_at(p, s, a, 17); }, "Home");
  p.press(79, 6);
  // Nothing shows that the drag has begun; the reader must see the press on the thumb before
  // the pointer moves, or it is a press on the track.
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  for (int row : {14, 7, 22, 10}) {
    p.motion(79, row, 0);
    int percent = row * 100 / 16 - 37, line = std::clamp(percent * last / 100, 17, last);
    if (line == 17) percent = 0;
    p.expect([&](const Screen& s) { return article_view(p, s, a, line, percent); }, "dragged to row " + std::to_string(row));
  }
  p.motion(60, 10, 0);  // the column does not matter while dragging
  p.motion(60, 18, 0);
  const int line18 = std::clamp((18 * 100 / 16 - 37) * last / 100, 17, last);
  p.expect([&](const Screen& s) { return article_view(p, s, a, line18, 18 * 100 / 16 - 37); }, "dragged along column 60");
  p.release(60, 18);
  // Clicks beside the scroll bar do nothing; a key after them shows where the view stands.
  for (auto [x, y] : {std::pair{79, 4}, {79, 24}, {78, 12}, {40, 12}, {80, 12}}) idle_click(p, x, y);
  p.keys("Down");
  p.expect([&](const Screen& s) { return article_at(p, s, a, line18 + 1); }, "clicks beside the bar, then Down");
  // The right button leaves, outside the menu box so that the held button opens nothing.
  click(p, 10, 20, [&](const Screen& s) { return menu_screen(p, s, 3, 2); }, "the right button leaves the article", 2);
  // A click in the QUIT box ends the reader.
  click(p, kTitleColumn[5], 3, [&](const Screen& s) { return menu_screen(p, s, 6, 1); }, "QUIT");
  p.motion(40, item_row(6, 4));
  p.expect([&](const Screen& s) { return menu_screen(p, s, 6, 4); }, "Bye under the pointer");
  click(p, 40, item_row(6, 4), [&](const Screen& s) { return menu_screen(p, s, 6, 4).empty() ? "menu still up" : ""; },
        "a click on Bye");
  finish(p, 6);
}

INSTANTIATE_TEST_SUITE_P(Issue, Mouse, ::testing::ValuesIn(kGeometries),
                         [](const auto& info) { return geometry_name(info.param); });

// ---- every way out ----

struct Exit {
  int item;  // 0: Escape; 1-5: that item of QUIT
  By by;     // keys, or the pointer and a click
};
class Exits : public ::testing::TestWithParam<std::tuple<Geometry, Exit>> {};

TEST_P(Exits, ClosingPictureAndTheShellBack) {
  const auto [g, exit] = GetParam();
  Pane p(g);
  start(p, exit.item % 2 ? By::click : By::key);
  if (exit.item == 0) {
    p.keys("Right Right Escape");
    finish(p, 3, By::click);
    return;
  }
  p.keys("Left");
  p.expect([&](const Screen& s) { return menu_screen(p, s, 6, 1); }, "QUIT");
  if (exit.by == By::key) {
    // Down to the item, except the last, which Up reaches from item 1.
    std::string k = exit.item == 5 ? "Up" : "";
    for (int i = 1; i < exit.item && exit.item < 5; ++i) k += " Down";
    if (!k.empty()) p.keys(k);
    p.expect([&](const Screen& s) { return menu_screen(p, s, 6, exit.item); }, "the item");
    p.keys(exit.item % 2 ? "Enter" : "Space");
  } else {
    p.motion(38, item_row(6, exit.item));
    p.expect([&](const Screen& s) { return menu_screen(p, s, 6, exit.item); }, "the item under the pointer");
    click(p, 38, item_row(6, exit.item),
          [&](const Screen& s) { return menu_screen(p, s, 6, exit.item).empty() ? "menu still up" : ""; }, "the click");
  }
  finish(p, 6, exit.item % 2 ? By::key : By::click);
}

INSTANTIATE_TEST_SUITE_P(
    Issue, Exits,
    ::testing::Combine(::testing::ValuesIn(kGeometries),
                       ::testing::Values(Exit{0, By::key}, Exit{1, By::key}, Exit{2, By::click}, Exit{3, By::key},
                                         Exit{4, By::click}, Exit{5, By::key})),
    [](const auto& info) {
      const Exit e = std::get<1>(info.param);
      return geometry_name(std::get<0>(info.param)) + "_" +
             (e.item ? kItems[5][e.item - 1] + (e.by == By::key ? "ByKey" : "ByClick") : std::string("Escape"));
    });

// ---- missing files ----

// The messages go to standard output at the cursor and wrap at column 80 like any text there.
std::string shows(const Pane& p, const Screen& s, const std::string& text) {
  std::string all;
  for (int y = 1; y <= 25; ++y) all += p.pc_text(s, 1, y, 80);
  return all.find(text) != std::string::npos ? "" : "no '" + text + "' on the screen";
}

const char* const kNoViewer = "ERROR: ZIB2.DAT or ZIB3.DAT does not exist, or not enough memory!";
const char* const kNoData = "ERROR: ZIB1.DAT data file not found!";

TEST(Missing, DataFile) {
  Pane p({80, 25}, {{"ZIB1.DAT"}});
  start(p);
  EXPECT_EQ(p.pc_text(p.screen(), 1, 1, 36), kNoData);
  // An article reads as empty: one blank line at 100 %, blank title and author.
  p.keys("Right Enter");
  Article empty;
  empty.title.fill(' ');
  empty.author.fill(' ');
  empty.lines.resize(1);
  empty.lines[0].fill(' ');
  p.expect([&](const Screen& s) { return article_view(p, s, empty, 1, 100); }, "the empty article");
  p.expect([&](const Screen& s) { return shows(p, s, kNoData); }, "the message");
  p.keys("End Home Down NPage Escape");
  p.expect([&](const Screen& s) { return menu_screen(p, s, 2, 1); }, "back at the menu");
  p.keys("Escape");
  finish(p, 2);
}

TEST(Missing, SecondViewer) {
  Pane p({80, 25}, {{"ZIB3.DAT"}});
  start(p);
  p.keys("Left Left Enter");
  p.expect([&](const Screen& s) { return picture(p, s, "ZIB2.DAT", "3"); }, "Warped Reality still shows");
  p.keys("Space");
  p.expect([&](const Screen& s) { return menu_screen(p, s, 5, 1); }, "back at the menu");
  for (int i = 2; i <= 4; ++i) {
    p.keys("Down Enter");
    p.expect([&](const Screen& s) { return shows(p, s, kNoViewer); }, "the message for item " + std::to_string(i));
    p.expect([&](const Screen& s) { return shows(p, s, "press any key to continue"); }, "the prompt");
    p.keys("Home");  // an extended key: one code ends the wait, the other reaches the menu and does nothing
    p.expect([&](const Screen& s) { return menu_screen(p, s, 5, i); }, "back at the item");
  }
  p.keys("Escape");
  finish(p, 5);
}

TEST(Missing, BothViewers) {
  Pane p({80, 25}, {{"ZIB2.DAT", "ZIB3.DAT"}});
  p.expect([&](const Screen& s) { return shows(p, s, kNoViewer); }, "the message instead of the opening picture");
  p.expect([&](const Screen& s) { return shows(p, s, "press any key to continue"); }, "the prompt");
  p.keys("Enter");
  p.expect([&](const Screen& s) { return menu_screen(p, s, 1, 1); }, "the main menu");
  p.keys("Left Left Enter");
  p.expect([&](const Screen& s) { return shows(p, s, kNoViewer); }, "the message for Warped Reality");
  p.keys("Space");
  p.expect([&](const Screen& s) { return menu_screen(p, s, 5, 1); }, "back at the menu");
  p.keys("Escape");
  p.expect([&](const Screen& s) { return shows(p, s, kNoViewer); }, "the message instead of the closing picture");
  p.keys("Space");
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!p.ended()) {
    ASSERT_LT(std::chrono::steady_clock::now(), end) << "the reader did not end";
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(p.status(), "0");
  const Screen s = p.screen();
  for (int r = 0; r < 3; ++r) EXPECT_EQ(s.text(1, r + 1, static_cast<int>(kShellLines[r].size())), kShellLines[r]);
  EXPECT_EQ(p.modes(), "alt=0 mouse=0000 cursor=1");
}

// ---- a terminal that changes size ----

const char* const kTooSmall = "Please make this terminal at least 80x24";

TEST(Resize, TooSmallThenGrows) {
  Pane p({70, 20});
  p.expect([&](const Screen& s) { return s.text(1, 1, 40) == kTooSmall ? "" : "no notice"; }, "the notice");
  p.expect([&](const Screen&) { return picture_of(p, "ZIB2.DAT", "1"); }, "the opening picture's viewer runs");
  p.resize({80, 25});
  p.expect([&](const Screen& s) { return picture(p, s, "ZIB2.DAT", "1"); }, "the picture once the terminal grew");
  p.keys("Space");
  p.expect([&](const Screen& s) { return menu_screen(p, s, 1, 1); }, "the main menu");
  p.resize({79, 25});
  p.expect([&](const Screen& s) { return s.text(1, 1, 40) == kTooSmall ? "" : "no notice"; }, "one column short");
  p.keys("Right");  // the reader goes on while it cannot be seen
  p.resize({100, 30});
  p.expect([&](const Screen& s) { return menu_screen(p, s, 2, 1); }, "Software Reviews at 100x30");
  p.keys("Escape");
  finish(p, 2);
}

TEST(Resize, InTheMiddleOfAnArticle) {
  Pane p({80, 25});
  start(p);
  p.keys("Right Right Down Enter");
  const Article a = read_article(data_file(), record_of(3, 2));
  p.expect([&](const Screen& s) { return article_at(p, s, a, 17); }, "Coding ZIB");
  p.keys("NPage NPage");
  p.expect([&](const Screen& s) { return article_at(p, s, a, 49); }, "two pages down");
  p.resize({120, 40});
  p.expect([&](const Screen& s) { return article_at(p, s, a, 49); }, "the same place at 120x40");
  p.keys("Down");
  p.expect([&](const Screen& s) { return article_at(p, s, a, 50); }, "Down at 120x40");
  p.press(79, 23);  // the mouse at the new place
  settle(p, a, [](int l) { return l > 50; }, "the down arrow at 120x40");
  p.release(79, 23);
  const int line = settle(p, a, [](int l) { return l > 50; }, "the down arrow released");
  p.resize({80, 25});
  p.expect([&](const Screen& s) { return article_at(p, s, a, line); }, "back at 80x25");
  p.keys("End");
  p.expect([&](const Screen& s) { return article_view(p, s, a, a.lastline(), 100); }, "End");
  p.keys("Escape");
  p.expect([&](const Screen& s) { return menu_screen(p, s, 3, 2); }, "the menu");
  p.keys("Escape");
  finish(p, 3);
}

}  // namespace
}  // namespace issue_e2e
