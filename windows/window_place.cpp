/*
 * Restores a window's place from the settings and turns its current place back into settings
 * entries. Both use keys made of the place's name plus "_wnd_x", "_wnd_y", "_wnd_w" and "_wnd_h"
 * in one section. A restore acts on the window directly, while the current place is returned as
 * entries for the caller to write.
 */
#include "windows/window_place.h"

#include <QWidget>

#include "settings/settings_file.h"

namespace windows {

namespace {

constexpr char kSection[] = "quorvel";
// Smaller windows could not be seen or grabbed.
constexpr int kMinSide = 50;

std::string Key(const WindowPlace& place, const char* suffix) {
    return std::string(place.name) + suffix;
}

}  // namespace

void RestoreWindowPlace(QWidget& window, const SettingsFile& settings,
                        const WindowPlace& defaults) {
    int x = settings.ReadInt(kSection, Key(defaults, "_wnd_x"), defaults.x);
    int y = settings.ReadInt(kSection, Key(defaults, "_wnd_y"), defaults.y);
    int width = settings.ReadInt(kSection, Key(defaults, "_wnd_w"), defaults.width);
    int height = settings.ReadInt(kSection, Key(defaults, "_wnd_h"), defaults.height);
    // A stored width of 30 is below kMinSide and falls back to defaults.width. The position is not
    // checked, so it is used as stored.
    if (width < kMinSide) width = defaults.width;
    if (height < kMinSide) height = defaults.height;
    window.move(x, y);
    window.resize(width, height);
}

std::vector<kit::IniEntry> WindowPlaceEntries(const QWidget& window, const WindowPlace& defaults) {
    const QPoint position = window.pos();
    const QSize size = window.size();
    return {
        {kSection, Key(defaults, "_wnd_x"), std::to_string(position.x())},
        {kSection, Key(defaults, "_wnd_y"), std::to_string(position.y())},
        {kSection, Key(defaults, "_wnd_w"), std::to_string(size.width())},
        {kSection, Key(defaults, "_wnd_h"), std::to_string(size.height())},
    };
}

}  // namespace windows
