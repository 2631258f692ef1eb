// input_decoder.h - terminal input bytes to PC key strokes and mouse reports.
//
// Used by the terminal host: every byte read from the terminal goes through feed(); when no
// byte follows an ESC (or a cut-off sequence) within kEscapeTimeoutUs, expire() settles it.
// Keys come out as the BIOS keyboard buffer's (character, scan code) pairs, mouse reports with
// the terminal cell (1-based, before the host takes off the centring offset) and the buttons
// held in the PC's bits (0 left, 1 right, 2 middle).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "machine.h"

namespace zib::terminal {

struct InputEvent {
  enum class Kind { key, mouse } kind = Kind::key;
  KeyStroke key;      // Kind::key
  int column = 1;     // Kind::mouse: terminal cell, 1-based
  int row = 1;
  unsigned buttons = 0;
};

class InputDecoder {
 public:
  static constexpr int64_t kEscapeTimeoutUs = 25000;

  // Decodes bytes that arrived at now_us; complete keys and reports are appended to out.
  void feed(std::string_view bytes, int64_t now_us, std::vector<InputEvent>& out);
  // When pending bytes are settled by expire(), on the feed() clock; -1 when nothing is pending.
  int64_t deadline_us() const;
  // Settles pending bytes once their time is up: a lone ESC (or ESC ESC, Alt+Escape) is the
  // Escape key, the rest of a cut-off sequence is dropped. An ESC that has a key after it
  // within the time is Alt with that key (meta sends escape), never Escape.
  void expire(int64_t now_us, std::vector<InputEvent>& out);
  // Forgets pending bytes and held buttons (the terminal is handed to a child).
  void reset();
  // The buttons (PC bits) already held when reading starts: pressed while another program read
  // the terminal. Motion reports keep them held until their release is reported.
  void hold(unsigned buttons) { buttons_ = buttons & 7; }

 private:
  // Decodes one key or report at the start of s: the bytes used, or 0 when s is a prefix of a
  // longer sequence that may still arrive.
  size_t decode_one(std::string_view s, std::vector<InputEvent>& out);
  size_t decode_csi(std::string_view s, std::vector<InputEvent>& out);
  void alt_key(uint8_t c, std::vector<InputEvent>& out);
  void mouse(int button_code, bool release, int column, int row, std::vector<InputEvent>& out);

  std::string pending_;
  int64_t last_us_ = 0;
  unsigned buttons_ = 0;
  bool skipping_ = false;  // inside an overlong sequence, dropping up to its final byte
};

// The scan code a US keyboard gives with ASCII character c (0 when none).
uint8_t ascii_scan_code(uint8_t c);

}  // namespace zib::terminal
