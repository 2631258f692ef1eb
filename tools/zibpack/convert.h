// convert.h - screens from one source form to the other: an ANSI editor's .ans to the
// readable .scr grids, and back.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zibpack {

// The .scr source of the cells an .ans file draws on the reader's cleared screen (its SAUCE
// title and author, when it has them, in the heading). Nothing, with the reasons in errors,
// when the screen scrolls, sets a video mode or uses more colours than a palette has keys.
std::optional<std::string> ans_to_scr(const std::string& ans, const std::string& name,
                                      std::vector<std::string>& errors);

// An .ans file that draws the cells of a .scr source: the cheapest bytes, line feeds as CR LF
// (as ANSI editors write them), then Ctrl-Z and a SAUCE record of 80x25 characters.
std::optional<std::string> scr_to_ans(const std::string& scr, const std::string& name,
                                      std::vector<std::string>& errors);

}  // namespace zibpack
