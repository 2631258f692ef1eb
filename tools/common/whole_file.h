// whole_file.h - writing a tool's output file whole or not at all.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace zibtool {

// Writes beside the target and renames, so that a failed run leaves no half-written file.
inline bool write_whole(const std::string& path, const std::string& bytes) {
  const std::string temporary = path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()))) return false;
  }
  std::error_code ec;
  std::filesystem::rename(temporary, path, ec);
  return !ec;
}

}  // namespace zibtool
