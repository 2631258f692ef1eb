// dos_prompt.cpp - the DOS prompt screen of the pixel hosts.
#include "dos_prompt.h"

#include <algorithm>
#include <vector>

namespace zib::pixel {
namespace {

// Turns a Unix folder into a DOS drive path and draws the prompt screens that show it. The path is
// built name by name, each forced into 8.3 form, and then shortened if the prompt would grow too
// long. One screen is made before a program starts; the other function edits the cells and cursor
// that the program left behind.
constexpr uint16_t kBlank = 0x0720;
constexpr size_t kMaxPath = 64;  // DOS's longest path, drive and root included

bool dos_name_character(char c) {
  if (c >= 'A' && c <= 'Z') return true;
  if (c >= '0' && c <= '9') return true;
  static constexpr std::string_view kAllowed = "!#$%&'()-@^_`{}~";
  return kAllowed.find(c) != std::string_view::npos;
}

// One name in 8.3 form. Leading dots go (DOS names cannot start with one); the last dot
// separates the extension.
std::string short_name(std::string_view name) {
  // Set by whatever loses or replaces a character; turning lower case into capitals does not
  // count.
  bool changed = false;
  while (!name.empty() && name.front() == '.') {
    name.remove_prefix(1);
    changed = true;
  }
  const size_t dot = name.rfind('.');
  std::string_view base = name.substr(0, dot);
  std::string_view extension = dot == std::string_view::npos ? "" : name.substr(dot + 1);
  auto clean = [&](std::string_view part) {
    std::string out;
    for (char c : part) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      if (c == '.' || c == ' ') {  // inner dots and spaces have no place in a DOS name
        changed = true;
        continue;
      }
      if (!dos_name_character(c)) {
        c = '_';
        changed = true;
      }
      out += c;
    }
    return out;
  };
  std::string b = clean(base), e = clean(extension);
  if (b.empty()) {
    b = "_";
    changed = true;
  }
  if (e.size() > 3) {
    e.resize(3);
    changed = true;
  }
  if (b.size() > 8) {
    changed = true;
  }
  // One "~1" marks a change in either part, so "notes.markdown" becomes "NOTES~1.MAR" though only
  // its extension was cut.
  if (changed) b = b.substr(0, 6) + "~1";
  return e.empty() ? b : b + "." + e;
}

}  // namespace

std::string dos_drive_path(std::string_view folder) {
  std::vector<std::string> names;
  size_t start = 0;
  // With <= an empty folder or a trailing slash gives one last empty name, which is skipped.
  while (start <= folder.size()) {
    size_t end = folder.find('/', start);
    if (end == std::string_view::npos) end = folder.size();
    const std::string_view name = folder.substr(start, end - start);
    if (name == "..") {
      // At the root ".." has nothing to remove and is ignored.
      if (!names.empty()) names.pop_back();
    } else if (!name.empty() && name != ".") {
      names.push_back(short_name(name));
    }
    start = end + 1;
  }
  std::string path = "C:";
  for (const auto& n : names) path += "\\" + n;
  if (names.empty()) path += "\\";
  // The extra 1 is the ">" that follows the path in the prompt.
  if (path.size() + 1 <= kMaxPath) return path;
  // Too long for DOS: the last names that fit behind an ellipsis.
  std::string tail;
  for (auto it = names.rbegin(); it != names.rend(); ++it) {
    const std::string candidate = "\\" + *it + tail;
    // The tail may reach 56 characters, which with the 6 of "C:\..." makes a path of at most 62.
    // Whole names are added from the last backwards.
    if (7 + candidate.size() + 1 > kMaxPath && !tail.empty()) break;
    tail = candidate;
  }
  return "C:\\..." + tail.substr(0, kMaxPath - 8);
}

namespace {

void write_row(DosPromptScreen& screen, int row, std::string_view text) {
  for (int x = 0; x < kColumns && x < static_cast<int>(text.size()); ++x) {
    uint8_t c = static_cast<uint8_t>(text[x]);
    if (c < 0x20 || c > 0x7E) c = '?';
    screen.cells[(row - 1) * kColumns + x] = static_cast<uint16_t>(0x0700 | c);
  }
}

}  // namespace

DosPromptScreen dos_prompt_screen(std::string_view drive_path, std::string_view command) {
  DosPromptScreen screen;
  screen.cells.fill(kBlank);
  write_row(screen, 1, std::string(drive_path) + ">" + std::string(command));
  screen.cursor_x = 1;
  screen.cursor_y = 2;
  return screen;
}

void dos_prompt_after(DosPromptScreen& screen, std::string_view drive_path) {
  int row = std::clamp(screen.cursor_y, 1, kRows);
  // Output that stopped partway along a row keeps that row, and the prompt goes below it.
  if (screen.cursor_x > 1) ++row;
  if (row > kRows) {
    // Copying forwards is sound for these overlapping ranges because the destination starts before
    // the source.
    std::copy(screen.cells.begin() + kColumns, screen.cells.end(), screen.cells.begin());
    std::fill(screen.cells.end() - kColumns, screen.cells.end(), kBlank);
    row = kRows;
  }
  const std::string prompt = std::string(drive_path) + ">";
  write_row(screen, row, prompt);
  // "C:\ZIB>" has 7 characters, which puts the cursor in column 8; a prompt that fills the row
  // leaves it in the last column.
  screen.cursor_x = std::min<int>(static_cast<int>(prompt.size()) + 1, kColumns);
  screen.cursor_y = row;
}

}  // namespace zib::pixel
