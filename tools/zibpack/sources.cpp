// sources.cpp - the manifest, article sources and screen sources read and checked.
#include "sources.h"

#include <cstdio>
#include <filesystem>
#include <sstream>

#include "ansi_file.h"
#include "manifest.h"
#include "render.h"
#include "screen.h"
#include "cp437.h"
#include "source_path.h"
#include "whole_file.h"

namespace zibpack {

std::string read_file(const std::string& path, uint64_t limit, std::string& contents) {
  const std::string why = zibtool::read_whole(path, limit, contents);
  return why.empty() ? why : path + " " + why;
}

namespace {

std::string at(int line, int column) {
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

std::string hex(uint8_t b) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", b);
  return text;
}

bool ends_with(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

Article parse_article(const std::string& source, const std::string& label,
                      std::vector<std::string>& errors) {
  Article article;
  const size_t before = errors.size();
  // A byte-order mark, as some editors write it, and CR LF line ends are taken as they mean.
  std::string text;
  text.reserve(source.size());
  const size_t start = source.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
  for (size_t i = start; i < source.size(); ++i)
    if (!(source[i] == '\r' && i + 1 < source.size() && source[i + 1] == '\n')) text += source[i];

  // Bytes first: the end bytes, tabs and lone carriage returns, which no UTF-8 text needs.
  int line = 1, column = 1;
  for (char ch : text) {
    auto b = static_cast<uint8_t>(ch);
    if (b == '\n') {
      ++line;
      column = 1;
      continue;
    }
    if (b == 0xFA || b == 0xFF)
      errors.push_back(label + ": " + at(line, column) + ": byte " + hex(b) +
                       " ends a record and cannot stand inside one");
    else if (b == '\t')
      errors.push_back(label + ": " + at(line, column) + ": a tab; use spaces");
    else if (b == '\r')
      errors.push_back(label + ": " + at(line, column) +
                       ": a carriage return without a line feed; end lines with LF or CR LF");
    if ((b & 0xC0) != 0x80) ++column;
  }
  if (errors.size() != before) return article;

  // Then the characters: ASCII, and above it the code page 437 glyphs the viewer shows (line
  // characters to underline a heading, accented letters), each stored as its one byte. The
  // glyphs of bytes below 0x20 are left out: the reader would read 0x0A and 0x0D as line ends.
  // A character that cannot be stored keeps its column as '?', so that the checks of the lines
  // below still see their true lengths.
  std::string bytes;
  line = 1;
  column = 1;
  for (int32_t u : decode_utf8(text)) {
    if (u == '\n') {
      bytes += '\n';
      ++line;
      column = 1;
      continue;
    }
    const std::string place = label + ": " + at(line, column) + ": ";
    const int b = u < 0x80 ? u : zib::terminal::unicode_to_cp437(static_cast<char32_t>(u));
    char stored = '?';
    if (u < 0)
      errors.push_back(place + "not UTF-8");
    else if (u < 32 || u == 127)
      errors.push_back(place + "control character " + std::to_string(u) +
                       "; articles hold text");
    else if (u < 0x80)
      stored = static_cast<char>(u);
    else if (b < 0x80)
      errors.push_back(place + not_in_code_page(u));
    else if (b == 0xFA || b == 0xFF)
      errors.push_back(place +
                       (b == 0xFA ? "the middle dot (0xFA) ends a record and cannot stand inside "
                                    "one; use \u2219 (0xF9)"
                                  : "the no-break space (0xFF) ends a record and cannot stand "
                                    "inside one; use a space"));
    else
      stored = static_cast<char>(b);
    bytes += stored;
    ++column;
  }

  std::vector<std::string> lines;
  {
    std::string current;
    for (char ch : bytes) {
      if (ch == '\n') {
        lines.push_back(current);
        current.clear();
      } else {
        current += ch;
      }
    }
    if (!current.empty()) lines.push_back(current);  // a last line without LF counts too
  }
  auto field = [&](size_t index, const std::string& name, std::string& value) {
    const std::string prefix = name + ": ";
    if (index >= lines.size() || lines[index].rfind(prefix, 0) != 0) {
      errors.push_back(label + ": line " + std::to_string(index + 1) + " must be \"" + prefix +
                       "...\"");
      return;
    }
    value = lines[index].substr(prefix.size());
    if (value.empty())
      errors.push_back(label + ": line " + std::to_string(index + 1) + ": the " + name +
                       " is empty");
    if (value.size() > kTitleCells)
      errors.push_back(label + ": line " + std::to_string(index + 1) + ": the " + name + " has " +
                       std::to_string(value.size()) + " characters, the reader shows 20");
  };
  field(0, "Title", article.title);
  field(1, "Author", article.author);
  if (lines.size() < 3 || !lines[2].empty()) {
    errors.push_back(label + ": line 3 must be empty, the text follows it");
    return article;
  }
  for (size_t i = 3; i < lines.size(); ++i) {
    if (lines[i].size() > kTextColumns)
      errors.push_back(label + ": line " + std::to_string(i + 1) + " has " +
                       std::to_string(lines[i].size()) + " characters, at most 72 fit a line");
    article.text += lines[i] + "\n";  // every line ends: the reader leaves an unended one out
  }
  if (lines.size() <= 3) errors.push_back(label + ": the text is empty");
  return article;
}

std::string screen_bytes(const std::string& path, const std::string& contents,
                         const std::string& label, std::vector<std::string>& errors,
                         std::vector<std::string>* warnings) {
  // ANSI editors end their files with Ctrl-Z and a SAUCE block of metadata: not screen bytes.
  if (ends_with(path, ".ans")) {
    AnsiFile file = read_ansi_file(contents);
    std::vector<std::string> ignored;
    check_ansi_screen(file, label, errors, warnings ? *warnings : ignored);
    return file.bytes;
  }
  if (!ends_with(path, ".scr")) {
    errors.push_back(label + ": a screen source is a .scr or .ans file");
    return {};
  }
  std::vector<std::string> problems;
  std::optional<Grid> grid = parse_screen_source(contents, problems);
  std::string bytes;
  if (grid) bytes = compile_screen(*grid, problems);
  for (const std::string& p : problems) errors.push_back(label + ": " + p);
  return bytes;
}

std::string cheapest_screen(const std::string& bytes) {
  // A screen that scrolls, sets a mode or rings is left as drawn, for check to report.
  const Rendered shown = render_screen(bytes);
  if (!shown.scrolls.empty() || !shown.mode_sets.empty() || !shown.bells.empty()) return bytes;
  std::vector<std::string> errors;
  std::string compiled = compile_screen(shown.cells, errors);
  return errors.empty() && compiled.size() < bytes.size() ? compiled : bytes;
}

Sources load_sources(const std::string& manifest_path) {
  Sources sources;
  std::string text;
  if (std::string why = read_file(manifest_path, zibtool::kManifestLimit, text); !why.empty()) {
    sources.errors.push_back(why);
    return sources;
  }
  Manifest manifest = parse_manifest(text, manifest_path);
  sources.errors = manifest.errors;
  sources.tables = make_tables(manifest, sources.errors);
  const std::filesystem::path folder = std::filesystem::path(manifest_path).parent_path();
  for (const ManifestRecord& entry : manifest.records) {
    RecordSource record;
    record.record = static_cast<int>(sources.records.size()) + 1;
    record.kind = entry.kind;
    record.origin = entry.path;
    const std::string label = record_label(record.record, entry.path);
    const std::string where = manifest_path + ", line " + std::to_string(entry.line);
    std::string contents;
    const zibtool::SourcePath source = zibtool::resolve_source(folder, entry.path);
    std::string why;
    if (!source.error.empty()) {
      sources.errors.push_back(where + ": " + entry.path + ": " + source.error);
    } else if (why = read_file(source.path, zibtool::kSourceLimit, contents); !why.empty()) {
      sources.errors.push_back(label + ": " + why);
    } else if (record.kind == Kind::Screen) {
      record.screen = screen_bytes(entry.path, contents, label, sources.errors, &sources.warnings);
      if (ends_with(entry.path, ".ans")) {
        const size_t drawn = record.screen.size();
        record.screen = cheapest_screen(record.screen);
        if (record.screen.size() < drawn)
          sources.notes.push_back(label + ": " + std::to_string(drawn) + " bytes as drawn, " +
                                  std::to_string(record.screen.size()) + " as encoded (" +
                                  std::to_string(drawn - record.screen.size()) + " saved)");
      }
    } else {
      record.article = parse_article(contents, label, sources.errors);
    }
    sources.records.push_back(std::move(record));
  }
  return sources;
}

}  // namespace zibpack
