// new_issue.cpp - zibpack new DIR.
#include "new_issue.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <vector>

#include "picture.h"
#include "sources.h"
#include "whole_file.h"

namespace fs = std::filesystem;

namespace zibpack {

namespace {

// Both arguments go into shell commands that start with a cd to source_dir, so dir has to be
// absolute to still name the same folder there. The build folder is called after the last part of
// dir: "/tmp/spring" gives "build-spring". A trailing slash would leave that part empty, which is
// why new_issue passes its cleaned target and not the text the user typed.
std::string readme(const std::string& dir, const std::string& source_dir) {
  const std::string build = "build-" + fs::path(dir).filename().string();
  return "# A new issue of ZIB\n"
         "\n"
         "This folder holds everything of one issue: what the reader shows (ZIB1.DAT) and the\n"
         "six pictures of the two viewers (ZIB2.DAT, ZIB3.DAT). It began as a copy of an issue;\n"
         "change what you like and build it.\n"
         "\n"
         "- `manifest`: the issue's number, season and title (`issue N`, `season \"...\"`,\n"
         "  `title \"...\"`: change them first, and the article frame's text to match), the\n"
         "  records of ZIB1.DAT in order with their room in bytes (`screen PATH\n"
         "  span N`, `article PATH span N item \"TEXT\"`), the six menus of the bar and their\n"
         "  items, then the pictures (`picture SLOT FILE.png`, SLOT A1-A3 or B1-B3). Comments say\n"
         "  which record and picture the reader shows where.\n"
         "- `screens/`: the main screen and the article frame, as `.scr` text (a grid of\n"
         "  characters and one of colours) or as `.ans` from an ANSI editor (SAUCE is fine).\n"
         "- `articles/`: one text file an article: `Title:` and `Author:` (20 characters at\n"
         "  most), an empty line, the text in lines of at most 72 characters, in UTF-8: ASCII\n"
         "  and the code page 437 glyphs (e.g. \u2550 to underline a heading).\n"
         "- `pictures/`: 320x200 PNG files (640x400 is halved). An indexed PNG keeps its\n"
         "  palette; a true-colour one is reduced to 256 colours (add `nodither` to its line to\n"
         "  turn dithering off). No transparency.\n"
         "\n"
         "Build and read it (from the source tree):\n"
         "\n"
         "    cd " +
         source_dir +
         "\n"
         "    cmake -S . -B " +
         build + " -DZIB_CONTENT=" + dir +
         " -DZIB_WEB=OFF -DZIB_TESTS=OFF\n"
         "    cmake --build " +
         build +
         " -j\n"
         "    " +
         build + "/tools/zibpack/zibpack check " + build +
         "/issue/ZIB1.DAT\n"
         "    cd " +
         build +
         "/issue && ./ZIBMAIN\n"
         "\n"
         "To read it as you write, rebuilt and started again on every change, at an item:\n"
         "\n"
         "    " +
         build + "/tools/zibpack/zibpack preview --watch " + dir +
         " welcome\n"
         "\n"
         "To see a picture as the viewer will show it before building:\n"
         "\n"
         "    " +
         build + "/tools/picpng/picpng " + dir +
         "/pictures/mine.png /tmp/as-shown.png --screen\n"
         "\n"
         "A mistake in any file stops the build with the file, the line (or pixel) and what is\n"
         "allowed; the issue folder of the build is left as it was.\n"
         "\n"
         "The copied articles, screens and pictures are under CC BY 4.0 (content/LICENSE in the\n"
         "source tree): what you keep of them needs that credit; what you make is yours.\n";
}

// Where a source of the model goes in the new folder: its own path (the model's sources were
// refused unless they stay inside the model's folder).
std::string placed(const std::string& origin) {
  // Normalising makes one spelling of a path, so "./articles/../screens/main.scr" is placed at
  // "screens/main.scr". The copy step and the manifest rewrite both call this, which keeps the new
  // manifest's paths equal to where the files really went.
  return fs::path(origin).lexically_normal().generic_string();
}

}  // namespace

int new_issue(const std::string& dir, const std::string& model, const std::string& source_dir) {
  std::error_code ec;
  fs::path target = fs::absolute(dir, ec).lexically_normal();
  if (!target.has_filename()) target = target.parent_path();  // "DIR/" names DIR
  // A folder that exists but is empty is accepted; a plain file or a folder with anything in it is
  // refused before a byte is written.
  if (fs::exists(target, ec) && !(fs::is_directory(target, ec) && fs::is_empty(target, ec))) {
    std::fprintf(stderr, "zibpack: %s exists and is not an empty folder\n", dir.c_str());
    return 1;
  }
  const fs::path model_manifest = fs::path(model) / "manifest";
  std::string manifest;
  // The raw text is kept because the new manifest is made from it line by line, comments and blank
  // lines included.
  if (std::string why = read_file(model_manifest.string(), zibtool::kManifestLimit, manifest);
      !why.empty()) {
    std::fprintf(stderr, "zibpack: %s\n", why.c_str());
    return 1;
  }
  // The sources of the model first, so that a broken model leaves no folder behind.
  Sources sources = load_sources(model_manifest.string());
  // Picture lines have a reader of their own. Its errors join those of the records, so one run
  // reports the mistakes of both before giving up.
  zibpic::PictureList pictures = zibpic::read_picture_lines(manifest, model_manifest.string());
  sources.errors.insert(sources.errors.end(), pictures.errors.begin(), pictures.errors.end());
  for (const std::string& e : sources.errors) std::fprintf(stderr, "zibpack: %s\n", e.c_str());
  if (!sources.errors.empty()) return 1;

  // libimagequant's sums run in OpenMP threads; one thread draws the pictures as the build does.
  setenv("OMP_NUM_THREADS", "1", 0);
  // This makes the target folder too. Drawn pictures are written straight into pictures/ with no
  // folder made for them at that point, so it must exist even when the model names no PNG there.
  fs::create_directories(target / "pictures", ec);
  if (ec) {
    std::fprintf(stderr, "zibpack: cannot make %s: %s\n", dir.c_str(), ec.message().c_str());
    return 1;
  }
  for (const RecordSource& r : sources.records) {
    const fs::path to = target / placed(r.origin);
    fs::create_directories(to.parent_path(), ec);
    // Overwriting lets two lines that name one source copy it twice without an error. copy_file
    // sets ec afresh, so a subfolder that could not be made shows up here as a failed copy.
    fs::copy_file(fs::path(model) / r.origin, to, fs::copy_options::overwrite_existing, ec);
    if (ec) {
      std::fprintf(stderr, "zibpack: cannot copy %s: %s\n", r.origin.c_str(), ec.message().c_str());
      return 1;
    }
  }

  // The manifest: record lines with their paths in the new folder, picture lines each pointed
  // at a PNG of its own, the rest as it is.
  std::ostringstream out;
  std::istringstream in(manifest);
  std::string line;
  std::vector<bool> written(6);
  // Returns what follows the slot on the new picture line, a path with perhaps an option after it,
  // or an empty string on failure. A PNG is copied under its own path, a generator named on the
  // line is drawn into pictures/, and a slot with no line at all gets the generator belonging to
  // that slot.
  auto picture_png = [&](char set, int number) -> std::string {
    for (const zibpic::PictureLine& p : pictures.lines) {
      if (p.set != set || p.number != number) continue;
      if (p.png) {
        const std::string path = placed(p.source);
        const fs::path to = target / path;
        fs::create_directories(to.parent_path(), ec);
        fs::copy_file(fs::path(model) / p.source, to, fs::copy_options::overwrite_existing, ec);
        if (ec) return {};
        // The manifest line is rebuilt from its parts, so the option has to be added again or the
        // copy would be dithered where the model was not.
        return path + (p.dither ? "" : " nodither");
      }
      const std::string path = "pictures/" + p.source + ".png";
      return zibpic::write_png((target / path).string(), zibpic::make_generated(p.source)) ? path
                                                                                           : "";
    }
    // Reached only when no picture line of the model matched this set and number.
    const std::string name(zibpic::generator_name(set, number));
    const std::string path = "pictures/" + name + ".png";
    return zibpic::write_png((target / path).string(), zibpic::make_picture(set, number)) ? path
                                                                                          : "";
  };
  auto picture_line = [&](char set, int number) -> bool {
    const std::string png = picture_png(set, number);
    if (png.empty()) {
      std::fprintf(stderr, "zibpack: cannot write picture %c%d into %s\n", set, number,
                   dir.c_str());
      return false;
    }
    out << "picture " << set << number << " " << png << "\n";
    // The slots run A1, A2, A3, B1, B2, B3 as 0 to 5: B2 gives 1 * 3 + 2 - 1 = 4. The mark is set
    // only once the picture and its line are written.
    written[(set - 'A') * 3 + number - 1] = true;
    return true;
  };
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string kind, slot;
    // A blank line leaves both words empty and a comment line gives a kind that matches nothing
    // below, so both are copied unchanged.
    words >> kind >> slot;
    if (kind == "screen" || kind == "article") {
      // The path moved into the new folder; the span and item stay as they are.
      const std::string path = placed(slot);
      // The search starts after the keyword, since a short path could also occur inside it: in
      // "article a span 900" the path "a" is found at 8, not at 0. Replacing just that stretch
      // keeps the spacing, span and item text as written.
      const size_t at = line.find(slot, line.find(kind) + kind.size());
      out << line.replace(at, slot.size(), path) << "\n";
      continue;
    }
    if (kind != "picture") {
      out << line << "\n";
      continue;
    }
    // The model's line is dropped and a new one takes its place, so the pictures keep their
    // position among the other lines. Splitting the slot by character relies on read_picture_lines
    // having reported no errors: "B2" becomes set 'B' and number 2.
    if (!picture_line(slot[0], slot[1] - '0')) return 1;
  }
  // Slots the model left out are added at the end, so the new manifest names all six. This undoes
  // the numbering above: i = 4 gives 'A' + 1 = 'B' and 4 % 3 + 1 = 2.
  for (int i = 0; i < 6; i++)
    if (!written[i] && !picture_line(static_cast<char>('A' + i / 3), i % 3 + 1)) return 1;
  // The manifest comes after the files it names, so a copy or drawing that fails earlier leaves a
  // folder without one. The README is tried only when the manifest was written.
  if (!zibtool::write_whole((target / "manifest").string(), out.str()) ||
      !zibtool::write_whole((target / "README.md").string(), readme(target.string(), source_dir))) {
    std::fprintf(stderr, "zibpack: cannot write into %s\n", dir.c_str());
    return 1;
  }
  std::printf("zibpack: a new issue in %s (%zu records, 6 pictures); see its README.md\n",
              target.c_str(), sources.records.size());
  return 0;
}

}  // namespace zibpack
