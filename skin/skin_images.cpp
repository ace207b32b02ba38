/*
 * Fills a SkinSet from the theme pack's PNG entries. Each image is decoded from the pack's bytes
 * and owned by the set's bitmaps vector, while the slider and button skins hold plain pointers
 * into it. LoadSkinImages resets the set first, which destroys the images that earlier skins
 * pointed to. LoadProgramTheme loads the archive and fills the program-wide set only when the load
 * succeeds.
 */
#include "skin/skin_images.h"

#include "kit/png_loader.h"

namespace skin {

namespace {

// The decoded entry `name`, kept in `skins`; null when it is absent or does not decode.
const kit::Bitmap* Decode(const ResourcePack& pack, const char* name, SkinSet& skins) {
    const EntryBytes* bytes = pack.Find(name);
    if (!bytes) return nullptr;
    std::unique_ptr<kit::Bitmap> bitmap = kit::LoadPngFromMemory(bytes->data(), bytes->size());
    if (!bitmap) return nullptr;
    // The set owns the bitmap from here on, even if the caller then gives up on it.
    skins.bitmaps.push_back(std::move(bitmap));
    return skins.bitmaps.back().get();
}

void LoadSliders(const ResourcePack& pack, SkinSet& skins) {
    // Both names are checked before anything is decoded, so a pack holding only one of the two
    // images adds no slider bitmaps.
    if (!pack.Find("gen_thumb_horz.png") || !pack.Find("gen_thumb_horz_bg.png")) return;
    const kit::Bitmap* thumb = Decode(pack, "gen_thumb_horz.png", skins);
    const kit::Bitmap* background = Decode(pack, "gen_thumb_horz_bg.png", skins);
    // A slider drawn from half a skin would look broken; then both stay plain.
    if (!thumb || !background) return;
    // Both sliders share the same two bitmaps, and one thumb image serves the horizontal and the
    // vertical slot alike.
    for (kit::SliderSkin* slider : {&skins.seekSlider, &skins.volumeSlider}) {
        slider->background[kit::kHorizontal] = background;
        slider->thumb[kit::kHorizontal] = thumb;
        slider->thumb[kit::kVertical] = thumb;
        kit::PrepareSliderSkin(*slider);
    }
}

}  // namespace

SkinSet& ProgramSkins() {
    // A function-local static is built on first call and kept until exit, so controls may point
    // into it for the program's whole run.
    static SkinSet skins;
    return skins;
}

void LoadSkinImages(const ResourcePack& pack, SkinSet& skins) {
    // The reset drops the old skins and frees their bitmaps before anything new is decoded.
    skins = SkinSet{};
    LoadSliders(pack, skins);
    // Each row pairs an entry name with a pointer to member, so one loop fills all eleven button
    // skins.
    const struct {
        const char* name;
        kit::ButtonSkin SkinSet::*skin;
    } buttons[] = {
        {"repeat.png", &SkinSet::repeat},     {"repeat_on.png", &SkinSet::repeatOn},
        {"shuffle.png", &SkinSet::shuffle},   {"shuffle_on.png", &SkinSet::shuffleOn},
        {"pause.png", &SkinSet::pause},       {"pause_on.png", &SkinSet::pauseOn},
        {"previous.png", &SkinSet::previous}, {"next.png", &SkinSet::next},
        {"play.png", &SkinSet::play},         {"play_on.png", &SkinSet::playOn},
        {"stop.png", &SkinSet::stop},
    };
    for (const auto& b : buttons) {
        const kit::Bitmap* image = Decode(pack, b.name, skins);
        if (!image) continue;
        kit::ButtonSkin& skin = skins.*b.skin;
        skin.image = image;
        skin.singleFrame = false;
        kit::PrepareButtonSkin(skin);
    }
}

// On failure the pack is cleared, dropping entries read before the failure, and ProgramSkins() is
// left as it was.
std::unique_ptr<ThemePack> LoadProgramTheme(const std::string& programFolder) {
    auto pack = std::make_unique<ThemePack>();
    if (pack->Load(programFolder + kThemeArchive))
        LoadSkinImages(*pack, ProgramSkins());
    else
        pack->Clear();
    return pack;
}

}  // namespace skin
