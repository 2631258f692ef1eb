// new_issue.h - zibpack new: a starter issue folder, copied from an issue's content.
#pragma once

#include <string>

namespace zibpack {

// Copies the issue of `model` (a content folder with its manifest) into the new folder `dir`:
// the manifest, every screen and article it names, and its pictures as PNG files (a
// generator's picture drawn into pictures/NAME.png and the manifest's line pointed at it), with
// a README of how to go on. `source_dir` is the tree the README tells to build with. Returns
// the exit status; messages go to stderr.
int new_issue(const std::string& dir, const std::string& model, const std::string& source_dir);

}  // namespace zibpack
