#include "kit/dialog.h"
#include "resources/program_resources.h"
#include "resources/resource_ids.h"

namespace res {

namespace {

using kit::ControlKind;

std::vector<kit::DialogTemplate> DialogTemplates() {
    const uint32_t mainStyle = kit::kStyleCaption | kit::kStyleSystemMenu | kit::kStyleSizingFrame |
                               kit::kStyleMinimizeBox | kit::kStyleMaximizeBox |
                               kit::kStyleCentered;
    return {
        // The main window: no controls of its own, the two panels fill it.
        {kMainDialog, "quorvel_superhost", "Quorvel", 325, 226, mainStyle, {}},
        // The strip across the top of the main window that holds the transport controls.
        {kTransportDialog, "transport_superhost", "", 325, 26, kit::kStyleChild, {}},
        // The playlist panel below it.
        {kPlaylistDialog, "playlist_superhost", "", 325, 200, kit::kStyleChild, {}},
        {kFileProgressDialog,
         "file_tasks_superhost",
         "File progress",
         245,
         32,
         kit::kStyleCaption | kit::kStyleSystemMenu | kit::kStyleModalFrame,
         {{kProgressText, ControlKind::Static, "Preparing...", 4, 4, 237, 8},
          {kProgressBar, ControlKind::ProgressBar, "", 4, 14, 237, 14}}},
        // Track properties: one list filling the window.
        {kPropertiesDialog,
         "properties_superhost",
         "Properties",
         427,
         320,
         kit::kStyleCaption | kit::kStyleSystemMenu | kit::kStyleSizingFrame,
         {{kPropertiesList, ControlKind::Placeholder, "", 0, 0, 427, 320}}},
        // The current track's cover: one picture area filling the window.
        {kArtworkDialog,
         "artwork_superhost",
         "Artwork",
         200,
         200,
         kit::kStyleCaption | kit::kStyleSystemMenu | kit::kStyleSizingFrame,
         {{kArtworkImage, ControlKind::Placeholder, "", 0, 0, 200, 200}}},
        // Thumbnails of the selected tracks, drawn by the window itself.
        {kPreviewArtworkDialog,
         "preview_artwork_superhost",
         "Preview artwork | Loading...",
         533,
         400,
         kit::kStyleCaption | kit::kStyleSystemMenu | kit::kStyleSizingFrame,
         {}},
        // The text and information windows; each is sized in pixels as it opens, and its
        // one control fills it.
        {kAboutDialog,
         "about_superhost",
         "About Quorvel",
         315,
         105,
         kit::kStyleCaption | kit::kStyleSystemMenu,
         {{kAboutImage, ControlKind::Placeholder, "", 0, 0, 315, 105}}},
        {kLicenseDialog,
         "license_superhost",
         "Quorvel license",
         200,
         200,
         kit::kStyleCaption | kit::kStyleSystemMenu | kit::kStyleSizingFrame,
         {{kLicenseText, ControlKind::Placeholder, "", 0, 0, 200, 200}}},
        {kChangelogDialog,
         "changelog_superhost",
         "Quorvel changelog",
         310,
         252,
         kit::kStyleCaption | kit::kStyleSystemMenu | kit::kStyleSizingFrame,
         {{kChangelogText, ControlKind::Placeholder, "", 0, 0, 310, 252}}},
        // As small as its edit box.
        {kExactVolumeDialog,
         "exact_volume_superhost",
         "Volume dB (-150.0-0.0)",
         100,
         14,
         kit::kStyleCaption | kit::kStyleSystemMenu,
         {{kExactVolumeEdit, ControlKind::Edit, "", 0, 0, 100, 14}}},
        // The find window: one edit line that fills it.
        {kFindDialog,
         "find_superhost",
         "Find",
         139,
         14,
         kit::kStyleCaption | kit::kStyleSystemMenu,
         {{kFindEdit, ControlKind::Edit, "", 0, 0, 139, 14}}},
    };
}

}  // namespace

void RegisterProgramResources() {
    kit::RegisterDialogTemplates(DialogTemplates());
    RegisterPreferencesTemplates();
    RegisterMenus();
}

}  // namespace res
