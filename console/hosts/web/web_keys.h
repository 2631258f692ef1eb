// web_keys.h - a browser's key events to BIOS key strokes.
//
// Used by the web host. The page sends each keydown as its KeyboardEvent.code (the key's place
// on the keyboard, whatever the layout prints on it) and the shift states; the PC keyboard
// table does the rest, so the page types what the window edition types. Plain strings in, no
// browser API in here: it builds and is tested natively too.
#pragma once

#include <optional>
#include <string_view>

#include "machine.h"
#include "pixel/pc_keyboard.h"

namespace zib {

// Modifier bits as the page sends them.
constexpr unsigned kWebShift = 1, kWebCtrl = 2, kWebAlt = 4, kWebCapsLock = 8;

// The PC key at a KeyboardEvent.code ("KeyA", "ArrowUp", "Numpad8" ...), PcKey::none for
// codes a PC keyboard does not have. The keypad's digits count as its grey keys (num lock
// off), its Enter as Enter.
pixel::PcKey web_pc_key(std::string_view code);

// What the BIOS buffers for the key at code with the modifier bits held; nullopt for unknown
// codes and combinations that give nothing.
std::optional<KeyStroke> web_key_stroke(std::string_view code, unsigned modifiers);

}  // namespace zib
