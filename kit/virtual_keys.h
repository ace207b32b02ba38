// The program names keys by their virtual-key codes: letters and digits by their upper-case
// character, the others by fixed numbers (Escape 0x1B, Delete 0x2E, F1 0x70...). This maps
// a Qt key event onto that code and onto the three modifiers the program looks at.
//
// A code names the key, not the character it types under the active layout: a key that
// types no Latin letter or digit (Russian "к", French "à") is named by the Latin letter or
// digit the same physical key carries (R, 0), found through its key code in the keymap.
#pragma once

#include <cstdint>

class QKeyEvent;

namespace kit {

class KeyboardLayouts;

inline constexpr uint8_t kVkReturn = 0x0D;
inline constexpr uint8_t kVkEscape = 0x1B;
inline constexpr uint8_t kVkSpace = 0x20;
inline constexpr uint8_t kVkUp = 0x26;
inline constexpr uint8_t kVkDown = 0x28;
inline constexpr uint8_t kVkInsert = 0x2D;
inline constexpr uint8_t kVkDelete = 0x2E;
inline constexpr uint8_t kVkF1 = 0x70;
inline constexpr uint8_t kVkF2 = 0x71;
inline constexpr uint8_t kVkF3 = 0x72;

struct VirtualKey {
    uint8_t code = 0;  // 0 for keys without a code
    bool ctrl = false;
    bool alt = false;
    bool shift = false;
};

// The virtual key of a key press and the modifiers held with it, the key named through
// the display's keymap.
VirtualKey VirtualKeyOf(const QKeyEvent& event);
// The same through the keymap `layouts`.
VirtualKey VirtualKeyOf(const QKeyEvent& event, const KeyboardLayouts& layouts);

}  // namespace kit
