// charset.cpp - how buffer bytes are written for the terminal's locale.
#include "charset.h"

#include <cctype>

#include "cp437.h"

namespace zib::terminal {
namespace {

// A byte's 7-bit form: the VT100 line-drawing character that shows it (as acsc names them: 'q'
// a horizontal line, 'l' the upper left corner, 'a' the checker board...; 0 for none) and the
// ASCII stand-in when the terminal lacks that.
struct Narrow {
  char acs;
  const char* ascii;
};

constexpr Narrow kControls[32] = {
    {0, " "},   {0, "o"},   {0, "o"},   {0, "*"},   {'`', "*"}, {0, "*"},   {0, "*"},   {'~', "*"},
    {0, "#"},   {0, "o"},   {0, "#"},   {0, "o"},   {0, "o"},   {0, "d"},   {0, "d"},   {0, "*"},
    {'+', ">"}, {',', "<"}, {0, "|"},   {0, "!"},   {0, "P"},   {0, "S"},   {0, "_"},   {0, "|"},
    {'-', "^"}, {'.', "v"}, {'+', ">"}, {',', "<"}, {'m', "L"}, {0, "-"},   {'-', "^"}, {'.', "v"},
};

// 0x80-0xFF: letters without their accents, the lines of every box drawing character (double
// ones as single), blocks and shades, and the rest.
constexpr Narrow kHigh[128] = {
    // 0x80
    {0, "C"}, {0, "u"}, {0, "e"}, {0, "a"}, {0, "a"}, {0, "a"}, {0, "a"}, {0, "c"},
    {0, "e"}, {0, "e"}, {0, "e"}, {0, "i"}, {0, "i"}, {0, "i"}, {0, "A"}, {0, "A"},
    // 0x90
    {0, "E"}, {0, "a"}, {0, "A"}, {0, "o"}, {0, "o"}, {0, "o"}, {0, "u"}, {0, "u"},
    {0, "y"}, {0, "O"}, {0, "U"}, {0, "c"}, {'}', "L"}, {0, "Y"}, {0, "P"}, {0, "f"},
    // 0xA0
    {0, "a"}, {0, "i"}, {0, "o"}, {0, "u"}, {0, "n"}, {0, "N"}, {0, "a"}, {0, "o"},
    {0, "?"}, {0, "-"}, {0, "-"}, {0, "/"}, {0, "/"}, {0, "!"}, {0, "<"}, {0, ">"},
    // 0xB0: shades, then box drawing
    {'h', ":"}, {'a', "%"}, {'a', "#"}, {'x', "|"}, {'u', "+"}, {'u', "+"}, {'u', "+"}, {'k', "+"},
    {'k', "+"}, {'u', "+"}, {'x', "|"}, {'k', "+"}, {'j', "+"}, {'j', "+"}, {'j', "+"}, {'k', "+"},
    // 0xC0
    {'m', "+"}, {'v', "+"}, {'w', "+"}, {'t', "+"}, {'q', "-"}, {'n', "+"}, {'t', "+"}, {'t', "+"},
    {'m', "+"}, {'l', "+"}, {'v', "+"}, {'w', "+"}, {'t', "+"}, {'q', "-"}, {'n', "+"}, {'v', "+"},
    // 0xD0: box drawing, then blocks (the full block is written apart)
    {'v', "+"}, {'w', "+"}, {'w', "+"}, {'m', "+"}, {'m', "+"}, {'l', "+"}, {'l', "+"}, {'n', "+"},
    {'n', "+"}, {'j', "+"}, {'l', "+"}, {0, " "},   {'s', "_"}, {'x', "|"}, {'x', "|"}, {'o', "-"},
    // 0xE0
    {0, "a"}, {0, "B"}, {0, "G"}, {'{', "n"}, {0, "S"}, {0, "s"}, {0, "u"}, {0, "t"},
    {0, "F"}, {0, "O"}, {0, "O"}, {0, "d"}, {0, "8"}, {0, "f"}, {0, "e"}, {0, "n"},
    // 0xF0
    {0, "="}, {'g', "+"}, {'z', ">"}, {'y', "<"}, {0, "|"}, {0, "|"}, {0, "/"}, {0, "~"},
    {'f', "o"}, {'~', "."}, {0, "."}, {0, "v"}, {0, "n"}, {0, "2"}, {0, "#"}, {0, " "},
};

constexpr uint8_t kFullBlock = 0xDB;

bool names_utf8(const char* locale) {
  std::string lower;
  for (const char* p = locale; *p; ++p) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
  return lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos;
}

}  // namespace

bool utf8_locale(const char* lc_all, const char* lc_ctype, const char* lang) {
  for (const char* v : {lc_all, lc_ctype, lang})
    if (v && *v) return names_utf8(v);
  return false;
}

std::shared_ptr<const Charset> utf8_charset() {
  static const auto charset = [] {
    auto c = std::make_shared<Charset>();
    for (int b = 0; b < 256; ++b) append_utf8(c->text[b], cp437_to_unicode(static_cast<uint8_t>(b)));
    return std::shared_ptr<const Charset>(std::move(c));
  }();
  return charset;
}

std::shared_ptr<const Charset> ascii_charset(std::string_view acsc, std::string_view enter,
                                             std::string_view leave, std::string_view enable) {
  auto c = std::make_shared<Charset>();
  c->utf8 = false;
  c->enter = enter;
  c->leave = leave;
  c->enable = enable;
  const bool has_set = !enter.empty() && !leave.empty();
  // The terminal's character for VT100 line-drawing character a, 0 when it has none; only
  // printable ASCII is taken (no control, no byte of the C1 range).
  const auto line = [&](char a) -> char {
    if (!has_set || a == 0) return 0;
    for (size_t i = 0; i + 1 < acsc.size(); i += 2)
      if (acsc[i] == a && acsc[i + 1] > 0x20 && acsc[i + 1] < 0x7F) return acsc[i + 1];
    return 0;
  };
  for (int b = 0; b < 256; ++b) {
    const Narrow n = b < 32 ? kControls[b] : b >= 128 ? kHigh[b - 128] : Narrow{0, nullptr};
    if (b >= 32 && b < 127) {
      c->text[b] = std::string(1, static_cast<char>(b));
    } else if (b == 127) {
      c->text[b] = "^";
    } else if (b == kFullBlock) {
      c->text[b] = "\x1b[7m \x1b[27m";  // a space in reverse video is the block, exactly (the
                                        // presenter writes it in the colours themselves)
    } else if (const char t = line(n.acs); t != 0) {
      c->text[b] = std::string(1, t);
      c->line_set[b] = true;
    } else {
      c->text[b] = n.ascii;
    }
  }
  return c;
}

}  // namespace zib::terminal
