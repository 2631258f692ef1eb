// ans_fuzz.cpp - any bytes as an .ans screen of the manifest.
//
// The screen is what comes before the first Ctrl-Z and before any SAUCE parts, so it is a
// prefix of the file without a Ctrl-Z; a SAUCE record is only found in its 128 bytes at the
// end. Checking the screen as a record (its end bytes by line and column, iCE colours drawn
// on the ANSI driver) names the file in every message.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "ansi_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string contents(reinterpret_cast<const char*>(data), size);
  const zibpack::AnsiFile file = zibpack::read_ansi_file(contents);
  if (contents.compare(0, file.bytes.size(), file.bytes) != 0) std::abort();
  if (file.bytes.find('\x1a') != std::string::npos) std::abort();
  if (file.sauce && (size < 128 || contents.compare(size - 128, 5, "SAUCE") != 0)) std::abort();
  std::vector<std::string> errors, warnings;
  zibpack::check_ansi_screen(file, "s.ans", errors, warnings);
  for (const auto* list : {&errors, &warnings})
    for (const std::string& m : *list)
      if (m.rfind("s.ans: ", 0) != 0) std::abort();
  return 0;
}
