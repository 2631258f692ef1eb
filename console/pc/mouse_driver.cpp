// mouse_driver.cpp - the mouse driver (INT 33h) and the hardware reports that feed it.
//
// Driver state as a real driver keeps it (MouseDriverState): installed, the show counter,
// the position in virtual pixels (640x200 in 80x25 text mode, 8 units to a cell), ranges,
// button counts with their positions, motion counters, the mickey ratio, the cursor shapes
// and the exclusion area.
#include "mouse_driver.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace zib {
namespace {

constexpr int kButtons = 3;
constexpr const char* kMouseVariable = "ZIB_MOUSE";

int16_t as_signed(uint16_t r) {
  return static_cast<int16_t>(r);
}
uint16_t as_register(int v) {
  return static_cast<uint16_t>(static_cast<int16_t>(v));
}

void clamp_position(MouseDriverState& d) {
  d.x = std::clamp(d.x, d.min_x, d.max_x);
  d.y = std::clamp(d.y, d.min_y, d.max_y);
}

// Where a hardware report in PC cells puts the pointer: cell (c, r) is ((c-1)*8, (r-1)*8) in
// virtual pixels, clamped to the ranges.
int report_x(const MouseDriverState& d, const MouseReport& report) {
  return std::clamp((std::clamp(report.column, 1, kColumns) - 1) * 8, d.min_x, d.max_x);
}
int report_y(const MouseDriverState& d, const MouseReport& report) {
  return std::clamp((std::clamp(report.row, 1, kRows) - 1) * 8, d.min_y, d.max_y);
}

// Function 0: everything but the hardware's buttons back to the power-on state.
void reset(MouseDriverState& d) {
  const unsigned held = d.buttons;
  d = MouseDriverState{};
  d.installed = true;
  d.buttons = held;
}

void set_range(int& low, int& high, uint16_t a, uint16_t b) {
  // Reversed bounds are swapped, as the driver does.
  low = std::min(as_signed(a), as_signed(b));
  high = std::max(as_signed(a), as_signed(b));
}

}  // namespace

void mouse_interrupt(Machine& m, REGPACK& r) {
  MouseDriverState& d = m.mouse;
  if (r.r_ax == 0x0000) {
    // Reset and status. With no driver the call falls through unchanged (AX stays 0).
    m.release_mouse_reports(true);  // the hardware's state as it is now
    d.installed = m.host().has_mouse();
    if (!d.installed) return;
    reset(d);
    r.r_ax = 0xFFFF;
    r.r_bx = kButtons;
    return;
  }
  if (!d.installed) return;
  switch (r.r_ax) {
    case 0x0001:  // show cursor: the counter counts up to 0, where the cursor shows
      if (d.show_counter < 0) ++d.show_counter;
      d.exclusion = false;  // showing cancels the exclusion area
      break;
    case 0x0002:  // hide cursor
      --d.show_counter;
      break;
    case 0x0003:  // position and buttons
      // A poll as kbhit's: the screen brought up to date, then the reports that arrived.
      m.release_mouse_reports(false);
      m.poll_input();
      // A terminal may deliver a press and its release together (a quick tap, a loaded
      // machine, a click during a pause); a PC mouse's button stays down long enough for a
      // polling program to see it. So a press is reported held by at least one status read.
      r.r_bx = static_cast<uint16_t>(d.buttons | d.latched);
      d.unseen = 0;
      d.latched = 0;
      r.r_cx = as_register(d.x);
      r.r_dx = as_register(d.y);
      m.mouse_position_read();
      break;
    case 0x0004:  // set position
      d.x = as_signed(r.r_cx);
      d.y = as_signed(r.r_dx);
      clamp_position(d);
      break;
    case 0x0005:    // button press data
    case 0x0006: {  // button release data
      // These answer with the position of each press and release themselves: nothing of what
      // came waits for a status read.
      m.release_mouse_reports(true);
      const bool press = r.r_ax == 0x0005;
      const unsigned b = r.r_bx;
      r.r_ax = static_cast<uint16_t>(d.buttons);
      if (b >= kButtons) {
        r.r_bx = r.r_cx = r.r_dx = 0;
        break;
      }
      auto& count = press ? d.presses[b] : d.releases[b];
      r.r_bx = count;
      r.r_cx = as_register(press ? d.press_x[b] : d.release_x[b]);
      r.r_dx = as_register(press ? d.press_y[b] : d.release_y[b]);
      count = 0;
      break;
    }
    case 0x0007:  // horizontal range
      set_range(d.min_x, d.max_x, r.r_cx, r.r_dx);
      clamp_position(d);
      break;
    case 0x0008:  // vertical range
      set_range(d.min_y, d.max_y, r.r_cx, r.r_dx);
      clamp_position(d);
      break;
    case 0x0009: {  // graphics cursor: BX, CX hot spot; ES:DX 16 screen then 16 cursor words
      d.hot_x = as_signed(r.r_bx);
      d.hot_y = as_signed(r.r_cx);
      const auto* masks = static_cast<const uint8_t*>(resolve_far(r.r_es, r.r_dx));
      if (!masks) break;
      for (size_t i = 0; i < d.graphics_cursor.size(); ++i)
        d.graphics_cursor[i] = static_cast<uint16_t>(masks[2 * i] | masks[2 * i + 1] << 8);
      break;
    }
    case 0x000B:  // motion counters since the last call, in mickeys
      r.r_cx = as_register(d.motion_x);
      r.r_dx = as_register(d.motion_y);
      d.motion_x = d.motion_y = 0;
      break;
    case 0x000F:  // mickeys per 8 pixels
      d.mickey_x = as_signed(r.r_cx);
      d.mickey_y = as_signed(r.r_dx);
      break;
    case 0x0010:  // exclusion area: left CX, top DX, right SI, bottom DI
      d.exclusion = true;
      d.exclusion_x1 = std::min(as_signed(r.r_cx), as_signed(r.r_si));
      d.exclusion_x2 = std::max(as_signed(r.r_cx), as_signed(r.r_si));
      d.exclusion_y1 = std::min(as_signed(r.r_dx), as_signed(r.r_di));
      d.exclusion_y2 = std::max(as_signed(r.r_dx), as_signed(r.r_di));
      break;
    default:
      break;
  }
}

// A program that polls the buttons acts on a press where a status read shows the pointer;
// one that tracks the pointer (the reader's highlight) follows it only on reads with no
// button down. A PC mouse always moves there first, seen by such reads; a host may bring the
// move and the press in one read (a tap, a terminal's click report, a loaded machine). So a
// report that changes the buttons where no status read has seen the pointer waits: the
// pointer goes there with the buttons as they were, and the change follows once a status
// read has seen it there. After a change of the buttons, what comes waits for a status read
// too, so that each read sees at most one change, where it happened. Reports behind a
// waiting one wait behind it, in order.
bool Machine::mouse_report_waits(const MouseReport& report) const {
  const MouseDriverState& d = mouse;
  if (!d.installed) return false;
  if (mouse_change_unread_) return true;
  if ((report.buttons & 0x7) == d.buttons) return false;
  return !(mouse_position_read_ && report_x(d, report) == d.x && report_y(d, report) == d.y);
}

void Machine::mouse_report(const MouseReport& report) {
  if (held_mouse_.empty() && !mouse_report_waits(report)) {
    apply_mouse_report(report);
    return;
  }
  ++inputs_;
  if (held_mouse_.empty() && !mouse_change_unread_)
    apply_mouse_report({report.column, report.row, mouse.buttons});
  // Moves with the same buttons fold into one (the first waiting report keeps its own
  // cell): a long wait holds no history.
  if (held_mouse_.size() > 1 && held_mouse_.back().buttons == report.buttons)
    held_mouse_.back() = report;
  else
    held_mouse_.push_back(report);
}

void Machine::release_mouse_reports(bool all) {
  while (!held_mouse_.empty()) {
    const MouseReport next = held_mouse_.front();
    if (!all && mouse_report_waits(next)) {
      if (!mouse_change_unread_) apply_mouse_report({next.column, next.row, mouse.buttons});
      return;
    }
    held_mouse_.pop_front();
    apply_mouse_report(next);
  }
}

void Machine::mouse_position_read() {
  mouse_position_read_ = true;
  mouse_change_unread_ = false;
}

// A hardware report: the pointer moved to its cell, button changes counted with the position
// they happened at.
void Machine::apply_mouse_report(const MouseReport& report) {
  ++inputs_;
  MouseDriverState& d = mouse;
  const int old_x = d.x, old_y = d.y;
  d.x = report_x(d, report);
  d.y = report_y(d, report);
  if (d.x != old_x || d.y != old_y) mouse_position_read_ = false;
  if (d.installed && (report.buttons & 0x7) != d.buttons) mouse_change_unread_ = true;
  const auto saturate = [](long v) { return static_cast<int>(std::clamp(v, -32768L, 32767L)); };
  const int ratio_x = d.mickey_x > 0 ? d.mickey_x : 8, ratio_y = d.mickey_y > 0 ? d.mickey_y : 16;
  d.motion_x = saturate(d.motion_x + static_cast<long>(d.x - old_x) * ratio_x / 8);
  d.motion_y = saturate(d.motion_y + static_cast<long>(d.y - old_y) * ratio_y / 8);
  const unsigned buttons = report.buttons & 0x7;
  for (int b = 0; b < kButtons; ++b) {
    const unsigned bit = 1u << b;
    if ((buttons & bit) && !(d.buttons & bit)) {
      d.unseen |= bit;
      ++d.presses[b];
      d.press_x[b] = d.x;
      d.press_y[b] = d.y;
    } else if (!(buttons & bit) && (d.buttons & bit)) {
      if (d.unseen & bit) d.latched |= bit;
      ++d.releases[b];
      d.release_x[b] = d.x;
      d.release_y[b] = d.y;
    }
  }
  d.buttons = buttons;
}

bool Machine::mouse_cursor_cell(int& column, int& row) const {
  const MouseDriverState& d = mouse;
  if (!d.installed || d.show_counter < 0 || video.mode != 3) return false;
  if (d.exclusion && d.x >= d.exclusion_x1 && d.x <= d.exclusion_x2 && d.y >= d.exclusion_y1 &&
      d.y <= d.exclusion_y2)
    return false;
  column = std::clamp(d.x / 8 + 1, 1, kColumns);
  row = std::clamp(d.y / 8 + 1, 1, kRows);
  return true;
}

std::string mouse_handover(const MouseDriverState& mouse) {
  return std::string(kMouseVariable) + "=" + std::to_string(mouse.x / 8 + 1) + "," +
         std::to_string(mouse.y / 8 + 1) + "," + std::to_string(mouse.buttons);
}

unsigned inherit_mouse(MouseDriverState& mouse) {
  const char* state = std::getenv(kMouseVariable);
  int column = 0, row = 0;
  unsigned buttons = 0;
  if (!state || std::sscanf(state, "%d,%d,%u", &column, &row, &buttons) != 3) return 0;
  mouse.x = (std::clamp(column, 1, kColumns) - 1) * 8;
  mouse.y = (std::clamp(row, 1, kRows) - 1) * 8;
  mouse.buttons = buttons & 0x7;
  return mouse.buttons;
}

}  // namespace zib
