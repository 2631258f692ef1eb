// keyboard_handover.cpp - the keyboard buffer handed to a child and back (keyboard_handover.h).
#include "keyboard_handover.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "program_start.h"

namespace zib {
namespace {

// Accepts upper-case digits only, the form encode_keys writes; a lower-case letter gives -1 like
// any other character.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "PID:rest" from our own parent: rest; nullptr otherwise.
const char* from_parent(const char* value) {
  if (!value) return nullptr;
  const char* colon = std::strchr(value, ':');
  if (!colon) return nullptr;
  const std::string mark(value, colon);
  return marked_by_parent(mark.c_str()) ? colon + 1 : nullptr;
}

}  // namespace

// Character first, then scan code, high digit first: character 0 with scan 0x48 becomes "0048". No
// keys give an empty string.
std::string encode_keys(const std::vector<KeyStroke>& keys) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (const KeyStroke k : keys)
    for (const uint8_t byte : {k.character, k.scan}) {
      text += kDigits[byte >> 4];
      text += kDigits[byte & 15];
    }
  return text;
}

bool decode_keys(std::string_view text, std::vector<KeyStroke>& keys) {
  keys.clear();
  // With 15 entries in a buffer, at most 60 digits pass.
  if (text.size() % 4 != 0 || text.size() / 4 > Machine::kKeyboardSize) return false;
  for (size_t i = 0; i < text.size(); i += 4) {
    int d[4];
    for (int k = 0; k < 4; ++k)
      if ((d[k] = hex_digit(text[i + k])) < 0) {
        keys.clear();
        return false;
      }
    // "0048" gives d = 0, 0, 4, 8, hence character 0x00 and scan 0x48.
    keys.push_back(
        {static_cast<uint8_t>(d[0] << 4 | d[1]), static_cast<uint8_t>(d[2] << 4 | d[3])});
  }
  return true;
}

KeyHandover::KeyHandover(const std::vector<KeyStroke>& keys) {
  const std::string mark = parent_mark() + ":";
  environment_.push_back(std::string(kKeysVariable) + "=" + mark + encode_keys(keys));
  int fds[2];
  // Without a pipe the child still gets its keys; read_fd_ stays -1 and returned() then gives
  // none.
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
  read_fd_ = fds[0];
  // The child's end survives the exec (and is made close-on-exec again by the child).
  write_fd_ = fcntl(fds[1], F_DUPFD, 3);
  close(fds[1]);
  if (write_fd_ < 0) return;
  environment_.push_back(std::string(kKeysBackVariable) + "=" + mark + std::to_string(write_fd_));
}

KeyHandover::~KeyHandover() {
  if (read_fd_ >= 0) close(read_fd_);
  if (write_fd_ >= 0) close(write_fd_);
}

std::vector<KeyStroke> KeyHandover::returned() {
  std::vector<KeyStroke> keys;
  // Our own write end has to go first, since the pipe reports end of file only when no writer is
  // left.
  if (write_fd_ >= 0) close(write_fd_);
  write_fd_ = -1;
  if (read_fd_ < 0) return keys;
  std::string text;
  char buffer[256];
  ssize_t n;
  while ((n = read(read_fd_, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
    if (n > 0 && text.size() < 4 * Machine::kKeyboardSize + 1) text.append(buffer, n);
  close(read_fd_);
  read_fd_ = -1;
  // The child ends what it writes with a newline: a cut-off answer is no answer.
  if (text.empty() || text.back() != '\n') return keys;
  text.pop_back();
  decode_keys(text, keys);
  return keys;
}

InheritedKeys inherit_keys() {
  InheritedKeys inherited;
  if (const char* back = from_parent(std::getenv(kKeysBackVariable))) {
    char* end = nullptr;
    const long fd = std::strtol(back, &end, 10);
    struct stat info {};
    if (end != back && *end == '\0' && fd > 2 && fd < 65536 &&
        fstat(static_cast<int>(fd), &info) == 0 && S_ISFIFO(info.st_mode)) {
      inherited.back_fd = static_cast<int>(fd);
      fcntl(inherited.back_fd, F_SETFD, FD_CLOEXEC);
    }
  }
  // Decoded before the unsetenv calls, because text points into the environment's own storage.
  if (const char* text = from_parent(std::getenv(kKeysVariable))) decode_keys(text, inherited.keys);
  unsetenv(kKeysVariable);
  unsetenv(kKeysBackVariable);
  return inherited;
}

void return_keys(int& back_fd, const std::deque<KeyStroke>& keys) {
  if (back_fd < 0) return;
  // The newline goes out even for an empty buffer.
  const std::string text = encode_keys({keys.begin(), keys.end()}) + "\n";
  [[maybe_unused]] const ssize_t n = write(back_fd, text.data(), text.size());
  close(back_fd);
  back_fd = -1;
}

}  // namespace zib
