#include "kit/virtual_keys.h"

#include <QKeyEvent>

#include "kit/keyboard_layouts.h"

namespace kit {

namespace {

uint8_t CodeOf(int key) {
    // Letters and digits: Qt's codes are their upper-case characters, as the program's.
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
        return static_cast<uint8_t>(key);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return static_cast<uint8_t>(kVkF1 + key - Qt::Key_F1);
    switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return kVkReturn;
        case Qt::Key_Escape:
            return kVkEscape;
        case Qt::Key_Space:
            return kVkSpace;
        case Qt::Key_Backspace:
            return 0x08;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            return 0x09;
        case Qt::Key_PageUp:
            return 0x21;
        case Qt::Key_PageDown:
            return 0x22;
        case Qt::Key_End:
            return 0x23;
        case Qt::Key_Home:
            return 0x24;
        case Qt::Key_Left:
            return 0x25;
        case Qt::Key_Up:
            return kVkUp;
        case Qt::Key_Right:
            return 0x27;
        case Qt::Key_Down:
            return kVkDown;
        case Qt::Key_Insert:
            return kVkInsert;
        case Qt::Key_Delete:
            return kVkDelete;
        default:
            return 0;
    }
}

// A key that types a character other than a Latin letter or digit, whose place the
// keymap can tell.
bool NamedByPlace(const QKeyEvent& event) {
    const int key = event.key();
    return key > 0 && key < Qt::Key_Escape && CodeOf(key) == 0 && event.nativeScanCode() != 0;
}

uint8_t CodeByPlace(const QKeyEvent& event, const KeyboardLayouts& layouts) {
    // Without the keymap nobody knows whether a Latin layout is active, and on one a
    // punctuation key may sit where the US layout has a letter (the French "," on M):
    // only keys that type letters of another alphabet or accented letters are named by
    // their place then.
    if (!layouts.known() && !QChar::isLetter(static_cast<char32_t>(event.key()))) return 0;
    return static_cast<uint8_t>(layouts.LatinCharOf(event.nativeScanCode()));
}

}  // namespace

VirtualKey VirtualKeyOf(const QKeyEvent& event) {
    // Reading the keymap takes a few requests to the display, so only keys that need it do.
    if (!NamedByPlace(event)) return VirtualKeyOf(event, KeyboardLayouts());
    return VirtualKeyOf(event, KeyboardLayouts::OfDisplay());
}

VirtualKey VirtualKeyOf(const QKeyEvent& event, const KeyboardLayouts& layouts) {
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    VirtualKey key;
    key.code = NamedByPlace(event) ? CodeByPlace(event, layouts) : CodeOf(event.key());
    key.ctrl = modifiers.testFlag(Qt::ControlModifier);
    key.alt = modifiers.testFlag(Qt::AltModifier);
    key.shift = modifiers.testFlag(Qt::ShiftModifier);
    return key;
}

}  // namespace kit
