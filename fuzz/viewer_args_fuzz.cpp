// viewer_args_fuzz.cpp - the picture viewer's command line: any argument strings.
//
// The input is split at NUL bytes into up to six arguments after the program name. The viewer
// runs whole on a headless PC with one key waiting (so an accepted command line shows its
// picture and ends). It must accept exactly four arguments with a picture number of 1 to 3
// (read as the DOS runtime's atoi reads it, in 16 bits) and the launch token, end with 0 and
// text mode then; and otherwise end with 1, the message on standard output and the display
// untouched.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "headless/headless.h"

int ZibViewMain(int argc, char** argv);

namespace {

// The picture number as the viewer must read it: blanks, a sign, digits, low 16 bits.
int16_t picture_number(const std::string& s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  uint16_t value = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
    value = static_cast<uint16_t>(value * 10 + (s[i] - '0'));
  if (negative) value = static_cast<uint16_t>(-value);
  return static_cast<int16_t>(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> args{"ZIB2.DAT"};
  std::string current;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      if (args.size() == 6) break;
      args.push_back(current);
      current.clear();
    } else {
      current.push_back(static_cast<char>(data[i]));
    }
  }
  if (args.size() < 7) args.push_back(current);
  if (size == 0) args.pop_back();
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(args.size());

  const int16_t n = argc == 4 ? picture_number(args[1]) : 0;
  const bool accept = argc == 4 && n >= 1 && n <= 3 && args[2] == ZIB_LAUNCH_TOKEN;

  zib::HeadlessOptions options;
  options.mouse = size % 2;
  options.idle_limit_ms = 200;
  zib::Headless pc(options);
  pc.key(' ');
  int status = -1;
  try {
    status = ZibViewMain(argc, argv.data());
  } catch (const zib::ScriptExhausted&) {
    std::abort();  // an accepted command line must end on the one key
  }
  if (accept) {
    if (status != 0 || pc.video_mode() != 3) std::abort();
  } else {
    if (status != 1 || pc.real_stdout() != "\n\nBad parameters!\n\n" || pc.presents() != 0)
      std::abort();
  }
  return 0;
}
