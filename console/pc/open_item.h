// open_item.h - opening an item of the issue by name (`zib --open NAME`, the web page's
// address): the keys a reader would type, typed by the platform after the opening picture.
//
// The issue folder holds ITEMS.TXT (tools/zibitems), one line per menu item: name, menu,
// item, menu title, item text, tab-separated. ZIB_OPEN names the item; the first program's
// first child (the reader's opening picture) is the moment: when it returns, Right to the
// item's menu, Down to the item and Enter go into the BIOS keyboard buffer. The program
// itself is unchanged and reads them as typed keys.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "machine.h"

namespace zib {

constexpr const char* kOpenVariable = "ZIB_OPEN";     // the item's name
constexpr const char* kItemsFile = "ITEMS.TXT";       // in the current directory

struct ItemPlace {
  int menu = 1;  // 1-based, as the reader counts
  int item = 1;
};

// The place of the item called name in the text of ITEMS.TXT; nullopt when no line has it.
std::optional<ItemPlace> find_item(std::string_view items, std::string_view name);

// What a reader types at the main menu (menu 1, item 1 highlighted) to run the item.
std::vector<KeyStroke> keys_to_item(ItemPlace place);

// Called by spawnl around each child program. Before the first: ZIB_OPEN read (and taken out
// of the environment, so no child sees it) and looked up in ITEMS.TXT; after it returned
// (started: it ran, whatever its status), the keys typed into the keyboard buffer.
void open_item_before_child(Machine& machine);
void open_item_after_child(Machine& machine, bool started);

}  // namespace zib
