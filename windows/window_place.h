// Where a secondary window stands: its position and size kept in the settings under the
// window's short name ("properties_wnd_x", "_wnd_y", "_wnd_w", "_wnd_h").
//
// The position is the frame's, the size the client area's: the pair Qt moves and sizes a
// window by, so a place read back is the place that was stored.
//
// Threads: UI thread.
#pragma once

#include <string>
#include <vector>

#include "kit/ini.h"

class QWidget;
class SettingsFile;

namespace windows {

struct WindowPlace {
    const char* name;  // "properties"
    int x, y, width, height;
};

// Moves and sizes `window` to the stored place (section "quorvel"), `defaults` where a key
// is missing. A size below a few pixels (a damaged value) becomes the default size.
void RestoreWindowPlace(QWidget& window, const SettingsFile& settings, const WindowPlace& defaults);

// The window's current place as settings entries.
std::vector<kit::IniEntry> WindowPlaceEntries(const QWidget& window, const WindowPlace& defaults);

}  // namespace windows
