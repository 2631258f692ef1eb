// open_item.cpp - the item named by ZIB_OPEN, typed as keys after the first child program.
#include "open_item.h"

#include <cstdlib>
#include <algorithm>
#include <fstream>
#include <iterator>

namespace zib {

namespace {

// The tab-separated fields of one line.
std::vector<std::string_view> fields(std::string_view line) {
  // The fields are views into the caller's text, so that text must outlive them. Empty fields are
  // kept: "a\t\tb" gives "a", "" and "b", and an empty line gives one empty field.
  std::vector<std::string_view> out;
  for (;;) {
    const size_t tab = line.find('\t');
    out.push_back(line.substr(0, tab));
    if (tab == std::string_view::npos) return out;
    line.remove_prefix(tab + 1);
  }
}

// Accepts one or two decimal digits and nothing else, so "07" gives 7 while "+3" and "3 " are
// refused. The length limit keeps n below 100, so it cannot overflow.
std::optional<int> number(std::string_view text, int low, int high) {
  if (text.empty() || text.size() > 2) return std::nullopt;
  int n = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  if (n < low || n > high) return std::nullopt;
  return n;
}

}  // namespace

// The first line with this exact name and valid numbers wins; a line with the name but a bad menu
// or item is passed over and the search goes on.
std::optional<ItemPlace> find_item(std::string_view items, std::string_view name) {
  if (name.empty()) return std::nullopt;
  while (!items.empty()) {
    const size_t end = items.find('\n');
    std::string_view line = items.substr(0, end);
    // The last line may lack a newline. npos + 1 would wrap to 0, remove nothing and loop forever.
    items.remove_prefix(end == std::string_view::npos ? items.size() : end + 1);
    // The file is read in binary, so a CR stays on the line; left there, it would make a last
    // field such as "3\r" fail as a number.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const auto f = fields(line);
    if (f.size() < 3 || f[0] != name) continue;
    const auto menu = number(f[1], 1, 6);
    const auto item = number(f[2], 1, 5);
    if (menu && item) return ItemPlace{*menu, *item};
  }
  return std::nullopt;
}

// Menu 3, item 2 gives Right, Right, Down, Enter; menu 1, item 1 gives Enter alone.
std::vector<KeyStroke> keys_to_item(ItemPlace place) {
  constexpr KeyStroke kRight{0, 0x4D}, kDown{0, 0x50}, kEnter{'\r', 0x1C};
  std::vector<KeyStroke> keys(static_cast<size_t>(std::max(0, place.menu - 1)), kRight);
  keys.insert(keys.end(), static_cast<size_t>(std::max(0, place.item - 1)), kDown);
  keys.push_back(kEnter);
  return keys;
}

void open_item_before_child(Machine& machine) {
  // The counter goes up on every call, so later children return here even when the first found no
  // variable.
  if (machine.children++ != 0) return;
  const char* value = std::getenv(kOpenVariable);
  if (!value) return;
  // Copied before unsetenv, which may invalidate the pointer getenv returned.
  const std::string name = value;
  unsetenv(kOpenVariable);
  std::ifstream file(kItemsFile, std::ios::binary);
  // A file that cannot be opened reads as empty text, in which find_item finds nothing.
  const std::string items{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  if (const auto place = find_item(items, name)) machine.open_keys = keys_to_item(*place);
}

void open_item_after_child(Machine& machine, bool started) {
  // A child that did not start leaves the program at its error message, which waits for a
  // key of the user's own.
  if (started)
    for (const KeyStroke key : machine.open_keys) machine.key_stroke(key);
  // Cleared whether or not the child started, so a later child's return does not type the keys
  // again.
  machine.open_keys.clear();
}

}  // namespace zib
