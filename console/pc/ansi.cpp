// ansi.cpp - the DOS console and its ANSI driver (see ansi.h).
//
// The parser works in two steps, as terminal emulators such as st do: parameter bytes are
// collected into a fixed array, then one switch on the final byte carries the sequence out.
#include "ansi.h"

#include <algorithm>
#include <cstdio>

namespace zib {
namespace {

constexpr uint16_t kBlank = 0x0720;

// ANSI colour n (red = 1, green = 2, blue = 4) to the IBM attribute's bit order (blue = 1).
constexpr uint8_t kAnsiToIbm[8] = {0, 4, 2, 6, 1, 5, 3, 7};

int cell_index(int x, int y) {
  return (y - 1) * kColumns + (x - 1);
}

}  // namespace

void set_video_mode(Video& video, int mode) {
  const bool keep_memory = mode & 0x80;
  mode &= 0x7F;
  if (mode == 0x13) {
    video.mode = 0x13;
    if (!keep_memory) video.frame.fill(0);
  } else {
    video.mode = 3;
    if (!keep_memory) video.text.fill(kBlank);
  }
  video.cursor_x = 1;
  video.cursor_y = 1;
}

void AnsiConsole::write(std::string_view bytes) {
  for (char c : bytes) put(static_cast<uint8_t>(c));
}

void AnsiConsole::put(uint8_t byte) {
  switch (state_) {
    case State::ground:
      break;
    case State::escape:
      if (byte == '[') {
        state_ = State::csi;
        count_ = 0;
        length_ = 0;
        in_string_ = false;
        std::fill(std::begin(params_), std::end(params_), 0);
        return;
      }
      // ESC followed by anything but '[': the ESC is dropped, the byte goes out as usual.
      state_ = State::ground;
      break;
    case State::csi:
      csi_byte(byte);
      return;
  }
  // Keep the cursor sane even if someone set it out of range.
  video_.cursor_x = std::clamp(video_.cursor_x, 1, kColumns);
  video_.cursor_y = std::clamp(video_.cursor_y, 1, kRows);
  switch (byte) {
    case 0x07:  // BEL
      if (on_bell) on_bell();
      return;
    case 0x08:  // BS: left one column, nothing erased
      if (video_.cursor_x > 1) --video_.cursor_x;
      return;
    case 0x09:  // TAB: blanks to the next multiple of eight columns
      for (int n = 8 - (video_.cursor_x - 1) % 8; n > 0; --n) glyph(' ');
      return;
    case 0x0A:  // LF: down one row, same column; scrolls on row 25
      line_feed();
      return;
    case 0x0D:  // CR
      video_.cursor_x = 1;
      return;
    case 0x1B:  // ESC
      state_ = State::escape;
      return;
    default:
      glyph(byte);
  }
}

void AnsiConsole::glyph(uint8_t byte) {
  const int x = video_.cursor_x, y = video_.cursor_y;
  video_.text[cell_index(x, y)] = static_cast<uint16_t>(byte | attribute_ << 8);
  ++cells_written;
  if (on_cell) on_cell(x, y);
  if (x < kColumns) {
    ++video_.cursor_x;
  } else if (wrap_) {  // column 80 wraps at once, so cell (80, 25) scrolls the screen
    video_.cursor_x = 1;
    line_feed();
  }
}

void AnsiConsole::line_feed() {
  if (video_.cursor_y < kRows)
    ++video_.cursor_y;
  else
    scroll_up();
}

void AnsiConsole::scroll_up() {
  std::copy(video_.text.begin() + kColumns, video_.text.end(), video_.text.begin());
  fill(cell_index(1, kRows), kColumns * kRows);
  ++scrolls;
  if (on_scroll) on_scroll();
}

void AnsiConsole::fill(int from, int to) {
  from = std::clamp(from, 0, kColumns * kRows);
  to = std::clamp(to, from, kColumns * kRows);
  std::fill(video_.text.begin() + from, video_.text.begin() + to,
            static_cast<uint16_t>(' ' | attribute_ << 8));
}

void AnsiConsole::csi_byte(uint8_t byte) {
  const bool overflow = ++length_ > kMaxSequence;  // a runaway sequence is dropped whole
  if (in_string_) {                                // a quoted string (key reassignment) is skipped
    if (byte == '"') in_string_ = false;
    if (overflow) state_ = State::ground;  // an unclosed string gives the output back
    return;
  }
  if (overflow) length_ = kMaxSequence + 1;  // no wrap-around, however long it runs
  if (byte >= '0' && byte <= '9') {
    if (count_ == 0) count_ = 1;
    if (count_ <= kMaxParams)  // one byte per parameter, as the driver keeps them
      params_[count_ - 1] = static_cast<uint8_t>(params_[count_ - 1] * 10 + (byte - '0'));
    return;
  }
  switch (byte) {
    case ';':
      if (count_ == 0) count_ = 1;  // the empty parameter before ';' counts as 0
      ++count_;
      return;
    case '=':
    case '?':
      return;
    case '"':
      in_string_ = true;
      return;
    default:
      break;
  }
  state_ = State::ground;
  if (byte < 0x20 || byte == 0x7F) {  // a control byte ends the sequence unexecuted
    put(byte);
    return;
  }
  if (overflow) return;
  count_ = std::min(count_, static_cast<int>(kMaxParams));
  dispatch(byte);
}

void AnsiConsole::dispatch(uint8_t final_byte) {
  int& x = video_.cursor_x;
  int& y = video_.cursor_y;
  x = std::clamp(x, 1, kColumns);
  y = std::clamp(y, 1, kRows);
  switch (final_byte) {
    case 'A':  // CUU
      y = std::max(1, y - count_or_one(0));
      break;
    case 'B':  // CUD
      y = std::min(kRows, y + count_or_one(0));
      break;
    case 'C':  // CUF
      x = std::min(kColumns, x + count_or_one(0));
      break;
    case 'D':  // CUB
      x = std::max(1, x - count_or_one(0));
      break;
    case 'H':    // CUP
    case 'f': {  // HVP
      const int row = count_or_one(0), column = count_or_one(1);
      if (row > kRows) break;  // a row past the last line ignores the sequence
      y = row;
      x = std::min(column, kColumns);
      break;
    }
    case 'J':  // ED: the whole screen, cursor home
      fill(0, kColumns * kRows);
      x = y = 1;
      break;
    case 'K':  // EL: cursor to end of line
      fill(cell_index(x, y), cell_index(1, y) + kColumns);
      break;
    case 's':  // SCP
      saved_x_ = x;
      saved_y_ = y;
      break;
    case 'u':  // RCP
      x = saved_x_;
      y = saved_y_;
      break;
    case 'm':  // SGR
      select_graphic_rendition();
      break;
    case 'h':    // SM
    case 'l': {  // RM
      const int mode = param(0);
      if (mode == 7) {
        wrap_ = final_byte == 'h';
      } else if (mode <= 6 || (mode >= 13 && mode <= 19)) {
        set_video_mode(video_, mode == 19 ? 0x13 : 3);
        if (on_video_mode) on_video_mode(mode);
      }
      break;
    }
    case 'n':  // DSR: 6 reports the cursor as ESC [ row ; column R
      if (param(0) == 6 && on_report) {
        char answer[16];
        const int n = std::snprintf(answer, sizeof answer, "\x1b[%d;%dR", y, x);
        on_report(std::string_view(answer, static_cast<size_t>(n)));
      }
      break;
    case 'p':  // key reassignment: not supported, ignored
      break;
    default:  // an unknown final byte is printed
      glyph(final_byte);
      break;
  }
}

// Attributes, applied left to right to the attribute byte.
void AnsiConsole::select_graphic_rendition() {
  const int n = std::max(count_, 1);
  for (int i = 0; i < n; ++i) {
    const int p = param(i);
    uint8_t& a = attribute_;
    if (p == 0) {
      a = 0x07;
    } else if (p == 1) {
      a |= 0x08;
    } else if (p == 4) {  // underline: foreground (bits 0-3) blue on a colour card
      a = static_cast<uint8_t>((a & 0xF0) | 0x01);
    } else if (p == 5) {
      a |= 0x80;
    } else if (p == 7) {  // reverse: foreground 0, background 7, blink kept
      a = static_cast<uint8_t>((a & 0x80) | 0x70);
    } else if (p == 8) {  // concealed: only intensity and blink stay
      a &= 0x88;
    } else if (p >= 30 && p <= 37) {
      a = static_cast<uint8_t>((a & 0xF8) | kAnsiToIbm[p - 30]);
    } else if (p >= 40 && p <= 47) {
      a = static_cast<uint8_t>((a & 0x8F) | kAnsiToIbm[p - 40] << 4);
    }
  }
}

}  // namespace zib
