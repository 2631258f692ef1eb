// source_path.h - a file named by an issue's manifest, kept inside the manifest's folder.
//
// An issue folder may come from someone else; its data file is then published. So a source is
// named relative to the folder and must stay in it: no absolute path, no "..", no symbolic
// link that leads out (one that stays inside is fine).
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

namespace zibtool {

struct SourcePath {
  std::string path;   // the file to read, with every link resolved; empty when refused
  std::string error;  // why the name was refused
};

inline SourcePath resolve_source(const std::filesystem::path& folder, const std::string& name) {
  namespace fs = std::filesystem;
  const fs::path given(name);
  if (given.is_absolute())
    return {{}, "an absolute path; a source is named relative to the manifest's folder"};
  for (const fs::path& part : given)
    if (part == "..")
      return {{}, "\"..\" leads out of the manifest's folder; a source lies inside it"};
  std::error_code ec;
  const fs::path root = fs::canonical(folder.empty() ? fs::path(".") : folder, ec);
  if (ec) return {{}, "the manifest's folder cannot be read: " + ec.message()};
  const fs::path resolved = fs::weakly_canonical(root / given, ec);
  if (ec) return {{}, "cannot be resolved: " + ec.message()};
  // Inside when root's components begin resolved's.
  auto r = resolved.begin();
  for (auto p = root.begin(); p != root.end(); ++p, ++r)
    if (r == resolved.end() || *r != *p)
      return {{}, "a symbolic link leads out of the manifest's folder; a source lies inside it"};
  return {resolved.string(), {}};
}

}  // namespace zibtool
