// zibpack - builds the magazine's data file ZIB1.DAT from its sources, checks an existing
// one, and shows any of its records in the terminal.
//
//   zibpack build MANIFEST OUT   the records of MANIFEST laid out into OUT
//   zibpack check FILE           table of records and every problem: exit 0 clean, 1 problems,
//                                2 unusable input
//   zibpack show N [FILE]        record N of FILE (ZIB1.DAT by default) on the PC screen
//   zibpack new DIR [FROM]       a starter issue folder, a copy of the issue folder FROM (by
//                                default the one this was built with)
#include <cstdio>
#include <cstring>
#include <string>

#include "check.h"
#include "layout.h"
#include "new_issue.h"
#include "show.h"
#include "sources.h"
#include "whole_file.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: zibpack build MANIFEST OUT\n"
               "       zibpack check FILE\n"
               "       zibpack show N [FILE]\n"
               "       zibpack new DIR [FROM]\n");
  return 2;
}

int build(const std::string& manifest, const std::string& out) {
  zibpack::Sources sources = zibpack::load_sources(manifest);
  zibpack::Layout layout;
  if (sources.errors.empty()) layout = zibpack::build_image(sources.records);
  std::vector<std::string>& errors = sources.errors.empty() ? layout.errors : sources.errors;
  for (const std::string& w : sources.warnings)
    std::fprintf(stderr, "zibpack: warning: %s\n", w.c_str());
  for (const std::string& e : errors) std::fprintf(stderr, "zibpack: %s\n", e.c_str());
  if (!errors.empty()) return 1;
  if (!zibtool::write_whole(out, layout.image)) {
    std::fprintf(stderr, "zibpack: cannot write %s\n", out.c_str());
    return 1;
  }
  // What check would say about the new file, so that a problem shows at build time.
  zibpack::Report report = zibpack::check_image(layout.image);
  for (const std::string& p : report.problems)
    std::fprintf(stderr, "zibpack: warning: %s\n", p.c_str());
  return 0;
}

int check(const std::string& path) {
  std::string image;
  if (std::string why = zibpack::read_file(path, zibtool::kDataFileLimit, image); !why.empty()) {
    std::fprintf(stderr, "zibpack: %s\n", why.c_str());
    return 2;
  }
  zibpack::Report report = zibpack::check_image(image);
  std::fputs(zibpack::format_report(report).c_str(), stdout);
  if (report.unusable) return 2;
  return report.problems.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  const std::string command = argv[1];
  if (command == "build" && argc == 4) return build(argv[2], argv[3]);
  if (command == "check" && argc == 3) return check(argv[2]);
  if (command == "new" && (argc == 3 || argc == 4))
    return zibpack::new_issue(argv[2], argc == 4 ? argv[3] : ZIB_CONTENT_DIR, ZIB_SOURCE_DIR);
  if (command == "show" && (argc == 3 || argc == 4)) {
    char* end = nullptr;
    long record = std::strtol(argv[2], &end, 10);
    if (*end != '\0' || record < 1 || record > zibpack::record_count()) {
      std::fprintf(stderr, "zibpack: no record %s; records are 1 to %d\n", argv[2],
                   zibpack::record_count());
      return 2;
    }
    std::string image;
    const std::string path = argc == 4 ? argv[3] : "ZIB1.DAT";
    if (std::string why = zibpack::read_file(path, zibtool::kDataFileLimit, image); !why.empty()) {
      std::fprintf(stderr, "zibpack: %s\n", why.c_str());
      return 2;
    }
    return zibpack::show_record(image, static_cast<int>(record));
  }
  return usage();
}
