// The skins of the transport strip: two slider skins and eleven button skins, filled from
// the images of the theme pack. The program's set lives until it exits; the strip's
// controls point into it.
//
// Threads: user-interface thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kit/bitmap.h"
#include "kit/vwnd_skin.h"
#include "skin/theme_pack.h"

namespace skin {

struct SkinSet {
    kit::SliderSkin seekSlider;
    kit::SliderSkin volumeSlider;
    kit::ButtonSkin repeat, repeatOn;
    kit::ButtonSkin shuffle, shuffleOn;
    kit::ButtonSkin pause, pauseOn;
    kit::ButtonSkin previous, next;
    kit::ButtonSkin play, playOn;
    kit::ButtonSkin stop;
    // The decoded images the skins point to.
    std::vector<std::unique_ptr<kit::Bitmap>> bitmaps;
};

// The program's skins, empty until LoadSkinImages fills them.
SkinSet& ProgramSkins();

// Decodes the strip's images from `pack` into `skins` (emptied first). The two slider skins
// get images only when both slider images decode; a button whose image is missing or does
// not decode keeps an empty skin and shows its label.
void LoadSkinImages(const ResourcePack& pack, SkinSet& skins);

// The start of the main window: reads `programFolder` + kThemeArchive and, when it loads,
// fills ProgramSkins(); a missing or damaged archive leaves the pack empty and the skins
// without images, silently. The caller keeps the pack for the rest of the window's life.
std::unique_ptr<ThemePack> LoadProgramTheme(const std::string& programFolder);

}  // namespace skin
