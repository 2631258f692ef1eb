// zibitems: the list of the items by name, from the reader's own menu tables.
//
//   zibitems FILE     writes one line per menu item: name, menu, item, menu title, item text,
//                     separated by tabs, menus and items numbered from 1
//
// A name is the item's text lower-cased, each run of characters other than letters and digits
// made one '-', trimmed ("Norton 6.01" -> "norton-6-01"); an item whose text gives no name
// ("? ? ? ? ?") is named after its menu and number ("vga-art-2"). A name that another item
// took already gets the menu's name in front. `zib --open NAME` and the web page's addresses
// use these names; the platform looks them up in this file (console/pc/open_item.h).
#include <cstdio>
#include <set>
#include <string>

#include "zibmain.h"

namespace {

std::string slug(const std::string& text) {
  std::string name;
  bool gap = false;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    const bool keep = (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
                      (byte >= 'A' && byte <= 'Z');
    if (!keep) {
      gap = true;
      continue;
    }
    if (gap && !name.empty()) name += '-';
    gap = false;
    name += static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte - 'A' + 'a' : byte);
  }
  return name;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: zibitems FILE\n");
    return 2;
  }
  std::string out;
  std::set<std::string> taken;
  for (int m = 0; m < 6; ++m) {
    for (int s = 0; s < NumSelect[m]; ++s) {
      std::string name = slug(SELStrings[m][s]);
      if (name.empty()) name = slug(TBStrings[m]) + "-" + std::to_string(s + 1);
      if (taken.count(name)) name = slug(TBStrings[m]) + "-" + name;
      if (taken.count(name)) name += "-" + std::to_string(s + 1);
      taken.insert(name);
      out += name + "\t" + std::to_string(m + 1) + "\t" + std::to_string(s + 1) + "\t" +
             TBStrings[m] + "\t" + SELStrings[m][s] + "\n";
    }
  }
  FILE* file = std::fopen(argv[1], "wb");
  if (!file || std::fwrite(out.data(), 1, out.size(), file) != out.size() || std::fclose(file)) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
