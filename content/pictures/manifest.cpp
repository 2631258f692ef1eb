// manifest.cpp - the picture lines of the manifest.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <sstream>

#include "picture.h"
#include "source_path.h"
#include "whole_file.h"

namespace zibpic {

namespace {

// The test looks at the name alone, in any letter case, so DOG.PNG counts as a PNG. A name under
// four characters leaves the tail empty and fails, since substr would throw if the subtraction
// wrapped round.
bool is_png(const std::string& source) {
  std::string tail = source.size() >= 4 ? source.substr(source.size() - 4) : "";
  // The lambda takes unsigned char because std::tolower is undefined for negative values, which a
  // plain char above 127 can be.
  std::transform(tail.begin(), tail.end(), tail.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return tail == ".png";
}

std::string known_generators() {
  std::string list;
  for (std::string_view name : generator_names())
    list += (list.empty() ? "" : ", ") + std::string(name);
  return list;
}

}  // namespace

PictureList read_picture_manifest(const std::string& manifest_path) {
  std::string manifest;
  if (std::string why = zibtool::read_whole(manifest_path, zibtool::kManifestLimit, manifest);
      !why.empty()) {
    PictureList refused;
    refused.errors.push_back(manifest_path + " " + why);
    return refused;
  }
  return read_picture_lines(manifest, manifest_path);
}

// Errors are collected rather than thrown, so one pass reports the faults of every picture line. A
// line with an error never enters list.lines.
PictureList read_picture_lines(const std::string& manifest, const std::string& manifest_path) {
  PictureList list;
  std::istringstream in(manifest);
  std::string text;
  int number = 0;
  while (std::getline(in, text)) {
    ++number;
    std::istringstream words(text);
    std::string kind, slot, source, option;
    words >> kind;
    if (kind != "picture") continue;
    const std::string where = manifest_path + ", line " + std::to_string(number) + ": ";
    words >> slot >> source;
    PictureLine line;
    line.line = number;
    // The length test comes first, so slot[0] and slot[1] exist when they are read; A10 fails on
    // length, A4 on its digit. A missing word leaves its string empty.
    if (slot.size() != 2 || (slot[0] != 'A' && slot[0] != 'B') || slot[1] < '1' || slot[1] > '3' ||
        source.empty()) {
      list.errors.push_back(where +
                            "expected \"picture SLOT SOURCE [nodither]\", SLOT A1 to A3 or B1 to "
                            "B3, SOURCE a .png file or a generator");
      continue;
    }
    line.set = slot[0];
    line.number = slot[1] - '0';
    line.source = source;
    // This must be set before the options are read, as nodither is accepted only for a PNG.
    line.png = is_png(source);
    bool bad = false;
    while (words >> option) {
      if (option == "nodither" && line.png) {
        line.dither = false;
      } else {
        list.errors.push_back(where + "unknown option \"" + option +
                              "\"; a PNG picture takes nodither, a generator none");
        bad = true;
      }
    }
    if (line.png) {
      // The resolved path serves only for this check. line.source stays as written, and
      // load_picture joins it to its folder again.
      const std::string folder = std::filesystem::path(manifest_path).parent_path().string();
      const zibtool::SourcePath png = zibtool::resolve_source(folder, source);
      if (!png.error.empty()) {
        list.errors.push_back(where + source + ": " + png.error);
        bad = true;
      }
    } else {
      const auto names = generator_names();
      if (std::find(names.begin(), names.end(), source) == names.end()) {
        list.errors.push_back(where + "\"" + source +
                              "\" is neither a .png file nor a generator (" + known_generators() +
                              ")");
        bad = true;
      }
    }
    for (const PictureLine& other : list.lines)
      if (other.set == line.set && other.number == line.number) {
        list.errors.push_back(where + "picture " + slot + " is already given on line " +
                              std::to_string(other.line));
        bad = true;
      }
    if (!bad) list.lines.push_back(line);
  }
  return list;
}

// The first matching line wins, and list.errors is not consulted, so a slot whose line was refused
// gets its built-in generator. Callers must check the errors themselves.
PngPicture load_picture(const PictureList& list, char set, int number, const std::string& folder) {
  for (const PictureLine& line : list.lines) {
    if (line.set != set || line.number != number) continue;
    if (line.png)
      return read_png((std::filesystem::path(folder) / line.source).string(), line.dither);
    return {make_generated(line.source), {}};
  }
  return {make_picture(set, number), {}};
}

}  // namespace zibpic
