// convert.cpp - .ans to .scr through the platform's ANSI driver, .scr to .ans through the
// screen compiler.
#include "convert.h"

#include "ansi_file.h"
#include "render.h"
#include "screen.h"

namespace zibpack {

// Turns a screen into its other source form in either direction, going by way of a grid of cells
// instead of rewriting one text as the other. One way, the ANSI bytes are drawn and the resulting
// cells written as source; the other way, the source is parsed to a grid, compiled to bytes and
// closed with a SAUCE record. Both put the given name before each problem they add and give
// nothing when errors holds an entry, even an earlier one, so callers pass an empty list.
std::optional<std::string> ans_to_scr(const std::string& ans, const std::string& name,
                                      std::vector<std::string>& errors) {
  const AnsiFile file = read_ansi_file(ans);
  const Rendered shown = render_screen(file.bytes);
  if (!shown.scrolls.empty())
    errors.push_back(name + ": scrolls the screen at byte " + std::to_string(shown.scrolls.front()) +
                     ": the reader would show it moved; keep it to 80x25");
  if (!shown.mode_sets.empty())
    errors.push_back(name + ": sets a video mode at byte " +
                     std::to_string(shown.mode_sets.front()));
  if (!errors.empty()) return std::nullopt;
  std::string heading = "Made by zibpack ans2scr from " + name;
  if (file.sauce && !file.sauce->title.empty())
    heading += ": \"" + file.sauce->title + "\"" +
               (file.sauce->author.empty() ? "" : " by " + file.sauce->author);
  std::string why;
  std::optional<std::string> source = screen_source(shown.cells, heading, why);
  if (!source) errors.push_back(name + ": " + why);
  return source;
}

std::optional<std::string> scr_to_ans(const std::string& scr, const std::string& name,
                                      std::vector<std::string>& errors) {
  std::vector<std::string> problems;
  std::optional<Grid> grid = parse_screen_source(scr, problems);
  std::string bytes;
  if (grid) bytes = compile_screen(*grid, problems);
  for (const std::string& p : problems) errors.push_back(name + ": " + p);
  if (!errors.empty()) return std::nullopt;
  std::string out;
  for (char c : bytes) {
    if (c == '\n') out += '\r';
    out += c;
  }
  // Ctrl-Z, then SAUCE: title, author, group, date, file size, data type 1 (character), file
  // type 1 (ANSi), 80 columns, 25 lines, no comments, no flags, the IBM VGA font.
  auto field = [](std::string text, size_t size) {
    // Cuts a long name as well as filling a short one, so the fields after it keep their offsets.
    text.resize(size, ' ');
    return text;
  };
  // Taken before Ctrl-Z goes in, so it counts the screen's bytes alone, added carriage returns
  // included.
  const auto size = static_cast<uint32_t>(out.size());
  out += '\x1a';
  out += "SAUCE00" + field(name, 35) + field("", 20) + field("", 20) + field("", 8);
  // Low byte first: a size of 0x1234 is written as 34 12 00 00.
  for (int i = 0; i < 4; ++i) out += static_cast<char>(size >> (8 * i) & 0xFF);
  out += std::string{'\x01', '\x01', 80, 0, 25, 0, 0, 0, 0, 0, 0, 0};
  out += field("IBM VGA", 22);
  return out;
}

}  // namespace zibpack
