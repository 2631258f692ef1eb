// whole_file.h - a tool's input read whole from a regular file of bounded size, and its output
// written whole or not at all.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

namespace zibtool {

// An open descriptor, closed when it goes.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { reset(); }
  int get() const { return fd_; }
  // Closes now; false when the close reports a failed write.
  bool reset() {
    const int fd = fd_;
    fd_ = -1;
    return fd < 0 || ::close(fd) == 0;
  }

 private:
  int fd_;
};

// The most a tool reads from a file of each use: a manifest is a few lines; a source is one
// record (an article of 300 lines, a screen even as an ANSI editor saves it); a data file is
// the records; a PNG is one picture of at most 640x400 with what editors add to it.
constexpr uint64_t kManifestLimit = 64 << 10;
constexpr uint64_t kSourceLimit = 1 << 20;
constexpr uint64_t kDataFileLimit = 1 << 20;
constexpr uint64_t kPngLimit = 8 << 20;

inline std::string size_text(uint64_t bytes) {
  if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MB";
  if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes >> 10) + " KB";
  return std::to_string(bytes) + " bytes";
}

// Reads the regular file at path, up to limit bytes, into contents. A device, FIFO, socket or
// folder is refused without reading from it (opened without blocking, so a FIFO with no writer
// does not hang), and so is a file past the limit, however it grows while it is read. Returns
// the empty string, or why the file was refused ("is not a regular file", ...), to follow the
// file's name in a message.
inline std::string read_whole(const std::string& path, uint64_t limit, std::string& contents) {
  Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (file.get() < 0) return std::string("cannot be read: ") + std::strerror(errno);
  struct stat info {};
  if (::fstat(file.get(), &info) != 0)
    return std::string("cannot be read: ") + std::strerror(errno);
  if (!S_ISREG(info.st_mode)) return "is not a regular file";
  const std::string too_large = "is larger than " + size_text(limit) + ", too large for its use";
  if (static_cast<uint64_t>(info.st_size) > limit) return too_large;
  std::string bytes(static_cast<size_t>(info.st_size), '\0');
  size_t have = 0;
  for (;;) {
    if (have == bytes.size()) {
      if (have > limit) return too_large;
      bytes.resize(have + 4096);  // the file grew since fstat: read on, to the limit
    }
    const ssize_t n = ::read(file.get(), bytes.data() + have, bytes.size() - have);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::string("cannot be read: ") + std::strerror(errno);
    if (n == 0) break;
    have += static_cast<size_t>(n);
  }
  if (have > limit) return too_large;
  bytes.resize(have);
  contents = std::move(bytes);
  return {};
}

// Writes bytes to path whole or not at all: into a temporary file of a unique name beside it,
// created exclusively (so neither a planted file nor a symbolic link is ever written through),
// then renamed over path. On failure the temporary file is removed and path is left as it was.
// The new file gets the usual mode (0666 less the umask).
inline bool write_whole(const std::string& path, const std::string& bytes) {
  const std::filesystem::path target(path);
  const std::filesystem::path folder = target.parent_path().empty() ? "." : target.parent_path();
  std::string name = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
  Descriptor out(::mkostemp(name.data(), O_CLOEXEC));
  if (out.get() < 0) return false;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  bool ok = ::fchmod(out.get(), 0666 & ~mask) == 0;
  for (size_t done = 0; ok && done < bytes.size();) {
    const ssize_t n = ::write(out.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  ok = out.reset() && ok;
  ok = ok && ::rename(name.c_str(), path.c_str()) == 0;
  if (!ok) ::unlink(name.c_str());
  return ok;
}

}  // namespace zibtool
