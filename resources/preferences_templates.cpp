// The preferences window (122) and its pages, each a child dialog laid over the window's
// page area (control 1083). Positions and sizes in dialog units.
#include "kit/dialog.h"
#include "resources/program_resources.h"
#include "resources/resource_ids.h"

namespace res {

namespace {

using kit::ControlKind;

// Given to controls that have no id of their own. In these templates every such control is a
// Static label.
constexpr int kNoId = -1;
// Matches the size of the preferences window's page area, control 1083, which is placed at (84,
// 4). A 259 by 204 page therefore fills that area exactly, so these values must change together
// with that placeholder.
constexpr int kPageWidth = 259;
// 4 + 204 ends the page area at y = 208, above the window's buttons at y = 213.
constexpr int kPageHeight = 204;

// Every page is a child dialog with no class name and no title, sized to the page area; only its
// controls differ.
kit::DialogTemplate Page(int id, std::vector<kit::ControlTemplate> controls) {
    return {id, "", "", kPageWidth, kPageHeight, kit::kStyleChild, std::move(controls)};
}

}  // namespace

// Registers the preferences window and its six pages in one call, separately from the other dialog
// templates.
void RegisterPreferencesTemplates() {
    // The window is 347 units wide. The tree runs from x 4 to 80 and the page area from x 84 to
    // 343, which leaves a 4-unit margin on each side, and the OK, Cancel and Apply buttons also
    // end at x 343. Control numbers recur across templates. Here 1086 to 1088 are the window's
    // three buttons, while on the pages the same numbers are other buttons. 1077, 1093 and 1095
    // also appear on several pages as different kinds of control. A number therefore names a
    // control only together with its template.
    kit::RegisterDialogTemplates({
        {kPreferencesDialog,
         "preferences_superhost",
         "Quorvel preferences",
         347,
         231,
         kit::kStyleCaption | kit::kStyleSystemMenu | kit::kStyleModalFrame,
         {{1083, ControlKind::Placeholder, "", 84, 4, 259, 204},
          {1085, ControlKind::TreeView, "", 4, 4, 76, 223},
          {1086, ControlKind::Button, "OK", 187, 213, 50, 14},
          {1087, ControlKind::Button, "Cancel", 240, 213, 50, 14},
          {1088, ControlKind::Button, "Apply", 293, 213, 50, 14}}},
        Page(kPrefGeneralPage,
             {{kNoId, ControlKind::Static, "GENERAL SETTINGS", 4, 4, 90, 8},
              {1086, ControlKind::Button, "Choose background color", 18, 25, 98, 14},
              {1087, ControlKind::Button, "Choose font color", 141, 25, 97, 14},
              {1094, ControlKind::Placeholder, "", 18, 45, 97, 4},
              {1096, ControlKind::Placeholder, "", 141, 45, 97, 4},
              {1088, ControlKind::Button, "Set default colors", 18, 55, 221, 14},
              {1090, ControlKind::CheckBox, "Show an icon in the tray", 18, 80, 221, 10},
              {1091, ControlKind::CheckBox, "Close to the tray instead of exiting", 30, 94, 209,
               10},
              {1092, ControlKind::CheckBox, "Notify on track change", 18, 108, 221, 10}}),
        Page(kPrefMediaLibraryPage,
             {{1076, ControlKind::ListView, "", 4, 32, 251, 76},
              {1086, ControlKind::Button, "Add path...", 4, 113, 50, 14},
              {1087, ControlKind::Button, "Remove selected", 57, 113, 60, 14},
              {kNoId, ControlKind::Static, "Music paths:", 4, 20, 235, 8},
              {kNoId, ControlKind::Static, "MEDIA LIBRARY SETTINGS", 4, 4, 127, 8}}),
        Page(kPrefAudioSystemPage,
             {{kNoId, ControlKind::Static, "AUDIO SYSTEM SETTINGS", 4, 4, 134, 8},
              {kNoId, ControlKind::Static, "Audio system:", 21, 22, 47, 8},
              {1077, ControlKind::ComboBox, "", 69, 20, 164, 14},
              {kNoId, ControlKind::Static, "Resampler mode:", 18, 42, 56, 8},
              {1100, ControlKind::ComboBox, "", 76, 40, 107, 14}}),
        // How tracks play: reachable while one plays, taken from the next track on.
        Page(kPrefPlaybackPage,
             {{kNoId, ControlKind::Static, "PLAYBACK SETTINGS", 4, 4, 90, 8},
              {1090, ControlKind::CheckBox, "Gapless playback", 18, 20, 150, 10},
              {kNoId, ControlKind::Static, "ReplayGain mode:", 18, 42, 68, 8},
              {1077, ControlKind::ComboBox, "", 88, 40, 145, 14},
              {kNoId, ControlKind::Static, "Preamp:", 18, 60, 68, 8},
              {1093, ControlKind::SpinBox, "", 88, 58, 52, 14},
              {kNoId, ControlKind::Static, "added to tagged gains", 145, 60, 100, 8},
              {kNoId, ControlKind::Static, "Untagged files:", 18, 78, 68, 8},
              {1095, ControlKind::SpinBox, "", 88, 76, 52, 14},
              {kNoId, ControlKind::Static, "gain without ReplayGain tags", 145, 78, 108, 8},
              {1091, ControlKind::CheckBox, "Prevent clipping", 18, 96, 150, 10},
              {kNoId, ControlKind::Static, "Changes take effect from the next track.", 18, 118, 230,
               8}}),
        // The write controls (ids 1100, 1095, 1105, 1106 and the texts from y = 94 on) are
        // disabled by the page itself: the program writes no files through them.
        Page(kPrefDiskIoPage,
             {{kNoId, ControlKind::Static, "DISK I/O SETTINGS", 4, 4, 90, 8},
              {kNoId, ControlKind::Static, "Disk read mode:", 20, 30, 55, 8},
              {1077, ControlKind::ComboBox, "", 74, 28, 145, 14},
              {kNoId, ControlKind::Static, "Buffer size:", 34, 48, 38, 8},
              {1093, ControlKind::Edit, "", 74, 45, 52, 14},
              {kNoId, ControlKind::Static, "Buffers:", 44, 65, 27, 8},
              {1104, ControlKind::Edit, "", 74, 63, 52, 14},
              {2001, ControlKind::Static, "Disk write mode:", 18, 96, 55, 8},
              {1100, ControlKind::ComboBox, "", 73, 94, 145, 14},
              {2002, ControlKind::Static, "Buffer size:", 33, 113, 38, 8},
              {1095, ControlKind::Edit, "", 73, 111, 52, 14},
              {2003, ControlKind::Static, "Min buffers:", 31, 131, 40, 8},
              {1105, ControlKind::Edit, "", 73, 129, 52, 14},
              {2004, ControlKind::Static, "Max buffers:", 28, 149, 42, 8},
              {1106, ControlKind::Edit, "", 73, 147, 52, 14},
              {kNoId, ControlKind::Static, "bytes (default: 262144)", 130, 47, 78, 8},
              {kNoId, ControlKind::Static, "(default: 3)", 130, 65, 38, 8},
              {2005, ControlKind::Static, "bytes (default: 65536)", 129, 113, 74, 8},
              {2006, ControlKind::Static, "(default: 16)", 129, 131, 42, 8},
              {2007, ControlKind::Static, "(default: 128)", 129, 149, 46, 8}}),
        Page(kPrefPlaybackActivePage,
             {{1086, ControlKind::Button, "Stop playback", 4, 47, 50, 14},
              {kNoId, ControlKind::Static,
               "This page is unavailable because the playback is active.", 4, 20, 251, 11}}),
    });
}

}  // namespace res
