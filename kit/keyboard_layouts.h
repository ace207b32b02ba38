// The keyboard's layouts, read from an XKB keymap, to name a physical key by the Latin
// letter or digit it carries whatever layout is active: the R key is R under a Russian
// layout too, and the 0 key is 0 under a French one, where it types "à".
//
// Threads: OfDisplay on the user-interface thread; the rest on any. An instance is not
// changed after it is made.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

struct xkb_keymap;

namespace kit {

class KeyboardLayouts {
  public:
    // No keymap: keys are named by their place on the US layout.
    KeyboardLayouts() = default;
    // The layouts `layouts` ("ru", "fr", "ru,us"...) compiled from the system's keyboard
    // rules, as a keyboard with evdev key codes has them; none when they cannot be.
    static KeyboardLayouts Compiled(const std::string& layouts);
    // The keymap the X server uses now; none off X11. Read anew on each call, so a layout
    // switched while the program runs is followed.
    static KeyboardLayouts OfDisplay();

    bool known() const { return keymap_ != nullptr; }
    // The upper-case Latin letter or digit on the key with code `keycode` (an X key code):
    // in the first layout that types Latin letters, its lowest level that holds one; when
    // no layout types them, the key at the same place on the US layout. 0 when there is
    // none, as on a punctuation key.
    char LatinCharOf(uint32_t keycode) const;

  private:
    explicit KeyboardLayouts(xkb_keymap* keymap);

    std::shared_ptr<xkb_keymap> keymap_;
    int latinLayout_ = -1;  // the first layout that types Latin letters; -1 for none
};

}  // namespace kit
