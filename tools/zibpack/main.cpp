// zibpack - builds the magazine's data file ZIB1.DAT from its sources, checks an existing
// one, and shows any of its records in the terminal.
//
//   zibpack build MANIFEST OUT   the records of MANIFEST laid out into OUT
//   zibpack tables MANIFEST OUT  the reader's tables for MANIFEST, as a C++ source file
//   zibpack check FILE [MANIFEST]  table of records and every problem: exit 0 clean, 1
//                                problems, 2 unusable input
//   zibpack show N [FILE [MANIFEST]]  record N of FILE (ZIB1.DAT by default) on the PC screen
//   zibpack ans2scr IN.ans OUT.scr  an ANSI editor's screen as the readable grid source
//   zibpack scr2ans IN.scr OUT.ans  a grid source as an .ans file for an ANSI editor
//   zibpack preview [--watch] DIR [ITEM]  the issue of DIR built in a scratch build and read,
//                                at ITEM after the opening picture; --watch: again on a change
//   zibpack new DIR [FROM]       a starter issue folder, a copy of the issue folder FROM (by
//                                default the one this was built with)
// check and show find the records where MANIFEST lays them out, by default the manifest of the
// issue this was built with.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "check.h"
#include "convert.h"
#include "layout.h"
#include "new_issue.h"
#include "preview.h"
#include "show.h"
#include "sources.h"
#include "whole_file.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: zibpack build MANIFEST OUT\n"
               "       zibpack tables MANIFEST OUT.cpp\n"
               "       zibpack check FILE [MANIFEST]\n"
               "       zibpack show N [FILE [MANIFEST]]\n"
               "       zibpack ans2scr IN.ans OUT.scr\n"
               "       zibpack scr2ans IN.scr OUT.ans\n"
               "       zibpack preview [--watch] DIR [ITEM]\n"
               "       zibpack new DIR [FROM]\n");
  return 2;
}

int build(const std::string& manifest, const std::string& out) {
  zibpack::Sources sources = zibpack::load_sources(manifest);
  zibpack::Layout layout;
  if (sources.errors.empty()) layout = zibpack::build_image(sources.records, sources.tables);
  std::vector<std::string>& errors = sources.errors.empty() ? layout.errors : sources.errors;
  for (const std::string& w : sources.warnings)
    std::fprintf(stderr, "zibpack: warning: %s\n", w.c_str());
  for (const std::string& n : sources.notes) std::printf("zibpack: %s\n", n.c_str());
  for (const std::string& e : errors) std::fprintf(stderr, "zibpack: %s\n", e.c_str());
  if (!errors.empty()) return 1;
  if (!zibtool::write_whole(out, layout.image)) {
    std::fprintf(stderr, "zibpack: cannot write %s\n", out.c_str());
    return 1;
  }
  return 0;
}

// The tables of a manifest, or a message and false.
bool tables_of(const std::string& manifest, zibpack::Tables& tables) {
  std::vector<std::string> errors;
  if (zibpack::load_tables(manifest, tables, errors)) return true;
  for (const std::string& e : errors) std::fprintf(stderr, "zibpack: %s\n", e.c_str());
  return false;
}

int tables(const std::string& manifest, const std::string& out) {
  zibpack::Tables t;
  if (!tables_of(manifest, t)) return 1;
  // The same tables as before are left alone, so that the reader is not built again for them.
  const std::string source = zibpack::tables_source(t);
  std::string before;
  if (zibpack::read_file(out, zibtool::kSourceLimit, before).empty() && before == source) return 0;
  if (!zibtool::write_whole(out, source)) {
    std::fprintf(stderr, "zibpack: cannot write %s\n", out.c_str());
    return 1;
  }
  return 0;
}

// ans2scr and scr2ans: one screen source into the other.
int convert(const std::string& command, const std::string& in, const std::string& out) {
  std::string contents;
  if (std::string why = zibpack::read_file(in, zibtool::kSourceLimit, contents); !why.empty()) {
    std::fprintf(stderr, "zibpack: %s\n", why.c_str());
    return 2;
  }
  std::vector<std::string> errors;
  const std::string name = std::filesystem::path(in).filename().string();
  std::optional<std::string> made = command == "ans2scr" ? zibpack::ans_to_scr(contents, name, errors)
                                                         : zibpack::scr_to_ans(contents, name, errors);
  for (const std::string& e : errors) std::fprintf(stderr, "zibpack: %s\n", e.c_str());
  if (!made) return 1;
  if (!zibtool::write_whole(out, *made)) {
    std::fprintf(stderr, "zibpack: cannot write %s\n", out.c_str());
    return 1;
  }
  return 0;
}

int check(const std::string& path, const std::string& manifest) {
  zibpack::Tables t;
  if (!tables_of(manifest, t)) return 2;
  std::string image;
  if (std::string why = zibpack::read_file(path, zibtool::kDataFileLimit, image); !why.empty()) {
    std::fprintf(stderr, "zibpack: %s\n", why.c_str());
    return 2;
  }
  zibpack::Report report = zibpack::check_image(image, t);
  std::fputs(zibpack::format_report(report, t).c_str(), stdout);
  if (report.unusable) return 2;
  return report.problems.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  const std::string command = argv[1];
  const std::string built_with = std::string(ZIB_CONTENT_DIR) + "/manifest";
  if (command == "build" && argc == 4) return build(argv[2], argv[3]);
  if (command == "tables" && argc == 4) return tables(argv[2], argv[3]);
  if ((command == "ans2scr" || command == "scr2ans") && argc == 4)
    return convert(command, argv[2], argv[3]);
  if (command == "check" && (argc == 3 || argc == 4))
    return check(argv[2], argc == 4 ? argv[3] : built_with);
  if (command == "preview") {
    std::vector<std::string> words(argv + 2, argv + argc);
    const bool watch = !words.empty() && words[0] == "--watch";
    if (watch) words.erase(words.begin());
    if (words.empty() || words.size() > 2 || words[0].rfind("--", 0) == 0) return usage();
    return zibpack::preview(words[0], words.size() == 2 ? words[1] : "", watch, ZIB_SOURCE_DIR);
  }
  if (command == "new" && (argc == 3 || argc == 4))
    return zibpack::new_issue(argv[2], argc == 4 ? argv[3] : ZIB_CONTENT_DIR, ZIB_SOURCE_DIR);
  if (command == "show" && argc >= 3 && argc <= 5) {
    zibpack::Tables t;
    if (!tables_of(argc == 5 ? argv[4] : built_with, t)) return 2;
    char* end = nullptr;
    long record = std::strtol(argv[2], &end, 10);
    if (*end != '\0' || record < 1 || record > t.record_count()) {
      std::fprintf(stderr, "zibpack: no record %s; records are 1 to %d\n", argv[2],
                   t.record_count());
      return 2;
    }
    std::string image;
    const std::string path = argc >= 4 ? argv[3] : "ZIB1.DAT";
    if (std::string why = zibpack::read_file(path, zibtool::kDataFileLimit, image); !why.empty()) {
      std::fprintf(stderr, "zibpack: %s\n", why.c_str());
      return 2;
    }
    return zibpack::show_record(image, static_cast<int>(record), t);
  }
  return usage();
}
