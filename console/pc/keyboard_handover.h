// keyboard_handover.h - one keyboard buffer for a program and the program it starts.
//
// On a PC a started program reads the same BIOS keyboard buffer as its parent: it takes the
// keys waiting there, and what it leaves unread is there for the parent when it ends. Each of
// our programs has a buffer of its own, so a host that starts a child hands the waiting keys
// over and takes back what the child left, ahead of anything typed since. A child sharing the
// terminal gets them in its environment (ZIB_KEYS, trusted only from its own parent) and gives
// them back through a pipe its parent made (ZIB_KEYS_BACK names the descriptor); the window's
// relay and the web page carry them in their own messages. On the way a key is four
// hexadecimal digits: its character and its scan code.
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "machine.h"

namespace zib {

constexpr const char* kKeysVariable = "ZIB_KEYS";
constexpr const char* kKeysBackVariable = "ZIB_KEYS_BACK";

std::string encode_keys(const std::vector<KeyStroke>& keys);
// False, keys left empty, when text is not whole keys or holds more than a buffer's worth.
bool decode_keys(std::string_view text, std::vector<KeyStroke>& keys);

// The parent's side, for a child that shares the terminal: made before the child starts (its
// environment entries name the keys and the way back), asked after it ended.
class KeyHandover {
 public:
  explicit KeyHandover(const std::vector<KeyStroke>& keys);
  ~KeyHandover();
  KeyHandover(const KeyHandover&) = delete;
  KeyHandover& operator=(const KeyHandover&) = delete;

  // "NAME=value" entries for the child's environment.
  const std::vector<std::string>& environment() const { return environment_; }
  // Once the child has ended: the keys it left. None when it said nothing (it never took the
  // keyboard, or it crashed).
  std::vector<KeyStroke> returned();

 private:
  std::vector<std::string> environment_;
  int read_fd_ = -1, write_fd_ = -1;
};

// The child's side: the keys its parent handed over and the way back (none unless the
// variables come from its own parent; they are taken out of the environment either way).
struct InheritedKeys {
  std::vector<KeyStroke> keys;
  int back_fd = -1;  // closed on exec: not handed on to a program the child starts
};
InheritedKeys inherit_keys();
// At the end: what is left in the buffer back to the parent; closes back_fd and sets it to -1
// (nothing happens when it is already).
void return_keys(int& back_fd, const std::deque<KeyStroke>& keys);

}  // namespace zib
