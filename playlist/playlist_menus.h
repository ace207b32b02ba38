// The playlist window's three popup menus: column show/hide (header), sort, and the row
// context menu. Each item carries its command id; 0 marks a separator.
#pragma once

#include <cstdint>
#include <vector>

class QAction;
class QMenu;
class QWidget;

namespace playlist {

struct MenuItem {
    int32_t id;
    const char* text;
};

// Ids used by the view's code.
enum PlaylistMenuId : int32_t {
    kMenuShowHideTitle = 40148,
    kMenuDefaultColumns = 40370,
    kMenuSortTitle = 40167,
    kMenuPlay = 40326,
    kMenuOpenFileLocation = 40363,
    kMenuRemove = 40327,
    kMenuCrop = 40328,
    kMenuCut = 40360,
    kMenuCopy = 40361,
    kMenuPaste = 40362,
    kMenuQueue = 40329,
    kMenuClearQueue = 40330,
    kMenuPreviewArtwork = 40371,
    kMenuProperties = 40368,
    kMenuScanReplayGain = 40372,
};

// The main window commands the clipboard items send.
inline constexpr int32_t kCutTracksCommand = 40357;
inline constexpr int32_t kCopyTracksCommand = 40358;
inline constexpr int32_t kPasteTracksCommand = 40359;

const std::vector<MenuItem>& HeaderMenuItems();   // "playlist_header"
const std::vector<MenuItem>& SortMenuItems();     // "playlist_sort"
const std::vector<MenuItem>& ContextMenuItems();  // "pl_context"

// A menu with one action per item (its data is the id), owned by `parent`.
QMenu* BuildMenu(const std::vector<MenuItem>& items, QWidget* parent);
// The action of `menu` with command id `id`, or null.
QAction* FindMenuAction(QMenu* menu, int32_t id);

}  // namespace playlist
