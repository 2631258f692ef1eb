// bios.cpp - the interrupt call, the video BIOS (INT 10h), far addresses, memory segments
// and the timer (dos.h).
#include <algorithm>
#include <array>
#include <cstdint>

#include "ansi.h"
#include "dos.h"
#include "machine.h"
#include "mouse_driver.h"

namespace zib {
namespace {

// Far addresses handed out by far_address: one segment per registered object, offset 0.
// Segments 0x1000 upward never meet the video segments 0xA000 and 0xB800.
constexpr unsigned kFirstSegment = 0x1000;
constexpr size_t kFarSlots = 256;
std::array<const void*, kFarSlots> g_far_objects{};  // registered objects by slot
size_t g_far_next = 0;                               // next slot to reuse when all are taken

uint8_t high(uint16_t r) {
  return static_cast<uint8_t>(r >> 8);
}
uint8_t low(uint16_t r) {
  return static_cast<uint8_t>(r & 0xFF);
}

// INT 10h, the functions the programs use plus the cursor calls that go with them.
void video_bios(Machine& m, REGPACK& r) {
  Video& v = m.video;
  switch (high(r.r_ax)) {
    case 0x00:  // set video mode; the BIOS also resets the cursor shape
      set_video_mode(v, low(r.r_ax));
      v.cursor_visible = true;
      m.crt.cursor_type = 2;
      break;
    case 0x01:  // set cursor shape: bit 5 of CH hides it
      v.cursor_visible = !(high(r.r_cx) & 0x20);
      break;
    case 0x02:  // set cursor position: DH row, DL column, from 0
      v.cursor_x = std::clamp(low(r.r_dx) + 1, 1, kColumns);
      v.cursor_y = std::clamp(high(r.r_dx) + 1, 1, kRows);
      break;
    case 0x03:  // get cursor position and shape
      r.r_dx = static_cast<uint16_t>((v.cursor_y - 1) << 8 | (v.cursor_x - 1));
      r.r_cx = v.cursor_visible ? 0x0607 : 0x2000;
      break;
    case 0x0F:  // get video mode: AL mode, AH columns, BH page
      r.r_ax = static_cast<uint16_t>(kColumns << 8 | v.mode);
      r.r_bx &= 0x00FF;
      break;
    case 0x10:
      if (low(r.r_ax) == 0x12) {  // load CX DAC registers from BX on, from ES:DX
        const auto* source = static_cast<const uint8_t*>(resolve_far(r.r_es, r.r_dx));
        if (!source) break;
        const int first = std::min<int>(r.r_bx, 256);
        const int count = std::min<int>(r.r_cx, 256 - first);
        for (int i = 0; i < count * 3; ++i) v.dac[first * 3 + i] = source[i] & 0x3F;
      }
      break;
    default:
      break;
  }
}

}  // namespace

const void* resolve_far(unsigned segment, unsigned offset) {
  if (segment == 0xB800 || segment == 0xA000) return MK_FP(segment, offset);
  if (segment < kFirstSegment || segment >= kFirstSegment + kFarSlots) return nullptr;
  const void* base = g_far_objects[segment - kFirstSegment];
  if (!base) return nullptr;
  return static_cast<const uint8_t*>(base) + offset;
}

}  // namespace zib

void intr(int intno, REGPACK* regs) {
  zib::Machine& m = zib::attached_machine();
  if (!regs) return;
  if (intno == 0x10)
    zib::video_bios(m, *regs);
  else if (intno == 0x33)
    zib::mouse_interrupt(m, *regs);
  if (m.interrupt_observer) m.interrupt_observer(intno, *regs);
}

void far_address(const void* data, unsigned short* segment, unsigned short* offset) {
  using namespace zib;
  size_t slot = kFarSlots;
  for (size_t i = 0; i < kFarSlots; ++i)
    if (g_far_objects[i] == data) slot = i;
  if (slot == kFarSlots) {
    for (size_t i = 0; i < kFarSlots && slot == kFarSlots; ++i)
      if (!g_far_objects[i]) slot = i;
    if (slot == kFarSlots) slot = g_far_next++ % kFarSlots;
    g_far_objects[slot] = data;
  }
  if (segment) *segment = static_cast<unsigned short>(kFirstSegment + slot);
  if (offset) *offset = 0;
}

void* MK_FP(unsigned segment, unsigned offset) {
  zib::Machine& m = zib::attached_machine();
  if (segment == 0xB800 && offset < sizeof m.video.text)
    return reinterpret_cast<uint8_t*>(m.video.text.data()) + offset;
  if (segment == 0xA000 && offset < m.video.frame.size()) return m.video.frame.data() + offset;
  return nullptr;
}

void delay(unsigned ms) {
  zib::attached_machine().delay_ms(ms);
}
