#include "kit/keyboard_layouts.h"

#include <xkbcommon/xkbcommon.h>

#include <QGuiApplication>
#if QT_CONFIG(xcb)
#include <xkbcommon/xkbcommon-x11.h>
#endif

namespace kit {

namespace {

// A layout that types Latin letters has them on most of its letter keys, unshifted.
constexpr int kLatinLetterKeys = 13;

char LatinChar(xkb_keysym_t sym) {
    if (sym >= XKB_KEY_a && sym <= XKB_KEY_z) return static_cast<char>('A' + (sym - XKB_KEY_a));
    if ((sym >= XKB_KEY_A && sym <= XKB_KEY_Z) || (sym >= XKB_KEY_0 && sym <= XKB_KEY_9))
        return static_cast<char>(sym);
    return 0;
}

// The first Latin letter or digit on `key` in `layout`, from its lowest level up: a French
// digit key types "à" and carries its 0 one level up.
char LatinCharOnLayout(xkb_keymap* keymap, xkb_keycode_t key, xkb_layout_index_t layout) {
    const xkb_layout_index_t layouts = xkb_keymap_num_layouts_for_key(keymap, key);
    if (layouts == 0) return 0;
    // A key with fewer layouts than the keymap wraps around them, as a keyboard does.
    layout %= layouts;
    const xkb_level_index_t levels = xkb_keymap_num_levels_for_key(keymap, key, layout);
    for (xkb_level_index_t level = 0; level < levels; ++level) {
        const xkb_keysym_t* syms = nullptr;
        const int count = xkb_keymap_key_get_syms_by_level(keymap, key, layout, level, &syms);
        for (int i = 0; i < count; ++i)
            if (char c = LatinChar(syms[i])) return c;
    }
    return 0;
}

bool TypesLatinLetters(xkb_keymap* keymap, xkb_layout_index_t layout) {
    int letterKeys = 0;
    const xkb_keycode_t last = xkb_keymap_max_keycode(keymap);
    for (xkb_keycode_t key = xkb_keymap_min_keycode(keymap); key <= last && key != 0; ++key) {
        if (layout >= xkb_keymap_num_layouts_for_key(keymap, key)) continue;
        const xkb_keysym_t* syms = nullptr;
        if (xkb_keymap_key_get_syms_by_level(keymap, key, layout, 0, &syms) == 1 &&
            syms[0] >= XKB_KEY_a && syms[0] <= XKB_KEY_z)
            ++letterKeys;
    }
    return letterKeys >= kLatinLetterKeys;
}

xkb_keymap* CompileKeymap(const std::string& layouts) {
    // The user's XKB_DEFAULT_* variables must not change what "us" means.
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
    if (!context) return nullptr;
    const xkb_rule_names names{"evdev", "pc105", layouts.c_str(), "", ""};
    xkb_keymap* keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    xkb_context_unref(context);
    return keymap;
}

// The US layout, where a key without a Latin layout is looked up by its place.
xkb_keymap* UsKeymap() {
    static xkb_keymap* const keymap = CompileKeymap("us");
    return keymap;
}

}  // namespace

KeyboardLayouts::KeyboardLayouts(xkb_keymap* keymap) : keymap_(keymap, xkb_keymap_unref) {
    const xkb_layout_index_t count = xkb_keymap_num_layouts(keymap);
    for (xkb_layout_index_t layout = 0; layout < count && latinLayout_ < 0; ++layout)
        if (TypesLatinLetters(keymap, layout)) latinLayout_ = static_cast<int>(layout);
}

KeyboardLayouts KeyboardLayouts::Compiled(const std::string& layouts) {
    xkb_keymap* keymap = CompileKeymap(layouts);
    return keymap ? KeyboardLayouts(keymap) : KeyboardLayouts();
}

KeyboardLayouts KeyboardLayouts::OfDisplay() {
#if QT_CONFIG(xcb)
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection || !xkb_x11_setup_xkb_extension(connection, XKB_X11_MIN_MAJOR_XKB_VERSION,
                                                    XKB_X11_MIN_MINOR_XKB_VERSION,
                                                    XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr,
                                                    nullptr, nullptr, nullptr))
        return {};
    const int32_t device = xkb_x11_get_core_keyboard_device_id(connection);
    xkb_context* context = device >= 0 ? xkb_context_new(XKB_CONTEXT_NO_FLAGS) : nullptr;
    if (!context) return {};
    xkb_keymap* keymap =
        xkb_x11_keymap_new_from_device(context, connection, device, XKB_KEYMAP_COMPILE_NO_FLAGS);
    xkb_context_unref(context);
    return keymap ? KeyboardLayouts(keymap) : KeyboardLayouts();
#else
    return {};
#endif
}

char KeyboardLayouts::LatinCharOf(uint32_t keycode) const {
    if (keymap_ && latinLayout_ >= 0)
        return LatinCharOnLayout(keymap_.get(), keycode, latinLayout_);
    xkb_keymap* us = UsKeymap();
    if (!us) return 0;
    xkb_keycode_t place = keycode;
    if (keymap_) {
        // Key codes may differ between keymaps; a key's name (its place) does not.
        const char* name = xkb_keymap_key_get_name(keymap_.get(), keycode);
        place = name ? xkb_keymap_key_by_name(us, name) : XKB_KEYCODE_INVALID;
        if (place == XKB_KEYCODE_INVALID) return 0;
    }
    return LatinCharOnLayout(us, place, 0);
}

}  // namespace kit
