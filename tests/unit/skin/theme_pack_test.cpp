/*
 * Tests ThemePack's loading of zip theme archives and skin::LoadSkinImages filling a SkinSet from
 * a loaded pack. Archives are written with themes::WriteZip, often from the default art, and some
 * are then damaged on disk with ReadAll, WriteAll and the zip offset helpers before Load sees
 * them. The archive cases check Load's result, the entry count, the path and IsLoaded, and that
 * Clear resets all three. The image tests replace or drop one entry at a time through LoadWith and
 * expect only that image's skin to go missing. The last tests run LoadProgramTheme on a damaged
 * archive and on the archive found under QUORVEL_BIN_DIR.
 */
#include "skin/theme_pack.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>

#include "skin/skin_images.h"
#include "tests/unit/skin/skin_test_support.h"

namespace skin_test {
namespace {

using skin::EntryBytes;
using skin::ThemePack;
using themes::ZipEntry;

// A file that cannot be opened gives an empty vector.
std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// trunc drops the old tail when a shorter buffer is written back; the cases damage archives in
// place this way.
void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// Where the data of the archive's first entry begins (after its local header).
size_t FirstEntryData(const std::vector<uint8_t>& zip) {
    // A local file header is 30 bytes, with the name length at offset 26 and the extra field
    // length at 28, both little-endian; for "a.txt" and no extra field the data starts at 35. The
    // buffer must start with a local header of at least 30 bytes.
    size_t nameLength = zip[26] | (zip[27] << 8);
    size_t extraLength = zip[28] | (zip[29] << 8);
    return 30 + nameLength + extraLength;
}

// The offset of the first local entry header at or after `from`.
size_t FindLocalHeader(const std::vector<uint8_t>& zip, size_t from) {
    // Scans for the signature bytes 'P' 'K' 3 4; returns zip.size() when none is found.
    for (size_t i = from; i + 3 < zip.size(); ++i)
        if (zip[i] == 'P' && zip[i + 1] == 'K' && zip[i + 2] == 3 && zip[i + 3] == 4) return i;
    return zip.size();
}

// Repeated words so deflate really compresses them, giving compressed entry data that a case can
// damage.
const std::string kText = "a few words of text that deflate well, well, well, well.";

// One archive per case, made (and perhaps damaged) by the case itself.
struct ArchiveCase {
    const char* what;
    std::function<std::string(const TempFolder&)> make;  // returns the path to load
    // loads is Load's expected return; entriesAfterLoad is the expected count even when Load
    // fails, since entries read before a failure are kept.
    bool loads;
    size_t entriesAfterLoad;
};

// Each case builds its archive in a fresh folder.
TEST(ThemePackLoad, DamagedOrMissingArchivesFailWithoutCrashingAndGoodOnesLoadWhole) {
    const ArchiveCase cases[] = {
        {"missing file", [](const TempFolder& t) { return t / "none.quorvel_theme"; }, false, 0},
        {"a folder", [](const TempFolder& t) { return t.path().string(); }, false, 0},
        {"a pipe (never waited on)",
         [](const TempFolder& t) {
             ::mkfifo((t / "pipe").c_str(), 0600);
             // Load must return false for a FIFO without waiting for a writer, or the test would
             // hang here.
             return t / "pipe";
         },
         false, 0},
        {"empty file",
         [](const TempFolder& t) {
             WriteAll(t / "e", {});
             return t / "e";
         },
         false, 0},
        {"not a zip",
         [](const TempFolder& t) {
             WriteAll(t / "n", Bytes("PNG? no, plain text\n"));
             return t / "n";
         },
         false, 0},
        {"truncated archive",
         [](const TempFolder& t) {
             themes::WriteZip(t / "z", DefaultThemeEntries());
             std::vector<uint8_t> bytes = ReadAll(t / "z");
             // Keeping 60 % cuts off the central directory at the end of the archive.
             bytes.resize(bytes.size() * 6 / 10);
             WriteAll(t / "z", bytes);
             return t / "z";
         },
         false, 0},
        {"second entry's compressed data damaged (the first stays read)",
         [](const TempFolder& t) {
             themes::WriteZip(t / "z",
                              {{"a.txt", Bytes(kText), true}, {"b.txt", Bytes(kText), true}});
             std::vector<uint8_t> bytes = ReadAll(t / "z");
             // The search starts at 4, past the first header's own signature, to find the second
             // entry's header; rest starts there so FirstEntryData gives an offset relative to it.
             size_t second = FindLocalHeader(bytes, 4);
             std::vector<uint8_t> rest(bytes.begin() + second, bytes.end());
             // 0xFF opens a deflate block of a type that does not exist.
             for (size_t i = 0; i < 4; ++i) bytes[second + FirstEntryData(rest) + i] = 0xFF;
             WriteAll(t / "z", bytes);
             return t / "z";
         },
         false, 1},
        {"stored entry failing its checksum is still read",
         [](const TempFolder& t) {
             // false makes the entry stored rather than deflated; changing its first byte leaves
             // its CRC wrong, and Load still accepts it (its bytes are checked in the next test).
             themes::WriteZip(t / "z", {{"a.txt", Bytes(kText), false}});
             std::vector<uint8_t> bytes = ReadAll(t / "z");
             bytes[FirstEntryData(bytes)] = 'A';
             WriteAll(t / "z", bytes);
             return t / "z";
         },
         true, 1},
        {"entry claiming more than a theme may hold",
         [](const TempFolder& t) {
             // 32 MiB plus one byte of zeros deflates to very little, but the entry's size is what
             // exceeds the limit.
             ZipEntry big{"big.png", std::vector<uint8_t>((32u << 20) + 1, 0), true};
             themes::WriteZip(t / "z", {big});
             return t / "z";
         },
         false, 0},
        // minizip finds no archive in a bare end record (it looks for one after offset 0),
        // so the smallest empty archive counts as damaged; the strip looks the same.
        {"bare empty archive",
         [](const TempFolder& t) {
             themes::WriteZip(t / "z", {});
             return t / "z";
         },
         false, 0},
        {"archive without entries",
         [](const TempFolder& t) {
             themes::WriteZip(t / "z", {});
             // A preamble moves the end record past offset 0, where minizip finds it, so an
             // archive with no entries loads with true but holds nothing.
             std::vector<uint8_t> bytes = Bytes("a preamble before the archive");
             std::vector<uint8_t> zip = ReadAll(t / "z");
             bytes.insert(bytes.end(), zip.begin(), zip.end());
             WriteAll(t / "z", bytes);
             return t / "z";
         },
         true, 0},
        {"the default theme",
         [](const TempFolder& t) {
             themes::WriteZip(t / "z", DefaultThemeEntries());
             return t / "z";
         },
         true, 13},
    };
    for (const ArchiveCase& c : cases) {
        TempFolder folder;
        std::string path = c.make(folder);
        ThemePack pack;
        EXPECT_EQ(pack.Load(path), c.loads) << c.what;
        EXPECT_EQ(pack.EntryCount(), c.entriesAfterLoad) << c.what;
        // The path is kept even when Load fails; only Clear empties it.
        EXPECT_EQ(pack.GetPath(), path) << c.what;
        // IsLoaded means at least one entry is held, not that Load succeeded: the entry-less
        // archive loads true yet is not loaded, and the damaged second entry fails yet leaves one
        // entry.
        EXPECT_EQ(pack.IsLoaded(), c.entriesAfterLoad > 0) << c.what;
        pack.Clear();
        EXPECT_EQ(pack.EntryCount(), 0u);
        EXPECT_EQ(pack.GetPath(), "");
        EXPECT_FALSE(pack.IsLoaded());
    }
}

TEST(ThemePackLoad, StoredEntryWithBadChecksumKeepsTheBytesOfTheArchive) {
    TempFolder folder;
    themes::WriteZip(folder / "z", {{"a.txt", Bytes(kText), false}});
    std::vector<uint8_t> bytes = ReadAll(folder / "z");
    bytes[FirstEntryData(bytes)] = 'A';
    WriteAll(folder / "z", bytes);
    ThemePack pack;
    ASSERT_TRUE(pack.Load(folder / "z"));
    const EntryBytes* text = pack.Find("a.txt");
    ASSERT_NE(text, nullptr);
    // Find returns the archive's bytes as stored, including the changed first byte.
    EXPECT_EQ(std::string(text->begin(), text->end()), "A" + kText.substr(1));
}

// Six entries give four: "folder\\" is skipped as a folder, "dir/" stays as an empty file, and the
// two "dup.png" entries share one name.
TEST(ThemePackLoad, NamesMatchExactlyWithFolderPartAndCase) {
    TempFolder folder;
    themes::WriteZip(folder / "z", {
                                       {"REPEAT.png", Bytes("upper"), true},
                                       {"skins/next.png", Bytes("in a folder"), true},
                                       {"folder\\", Bytes(""), false},
                                       {"dir/", Bytes(""), false},
                                       {"dup.png", Bytes("first"), true},
                                       {"dup.png", Bytes("second"), true},
                                   });
    ThemePack pack;
    ASSERT_TRUE(pack.Load(folder / "z"));
    EXPECT_EQ(pack.Find("repeat.png"), nullptr);
    EXPECT_NE(pack.Find("REPEAT.png"), nullptr);
    EXPECT_EQ(pack.Find("next.png"), nullptr);
    EXPECT_NE(pack.Find("skins/next.png"), nullptr);
    EXPECT_EQ(pack.Find("folder\\"), nullptr);  // a folder entry, skipped
    ASSERT_NE(pack.Find("dir/"), nullptr);      // stored like a file
    EXPECT_TRUE(pack.Find("dir/")->empty());
    ASSERT_NE(pack.Find("dup.png"), nullptr);
    EXPECT_EQ(*pack.Find("dup.png"), Bytes("second"));  // the later one wins
    EXPECT_EQ(pack.EntryCount(), 4u);
}

// ---- skin images ----------------------------------------------------------------------

struct ButtonImage {
    const char* name;
    // A pointer to the SkinSet member, so one table drives the loops over all eleven buttons.
    kit::ButtonSkin skin::SkinSet::*skin;
};
const ButtonImage kButtons[] = {
    {"repeat.png", &skin::SkinSet::repeat},     {"repeat_on.png", &skin::SkinSet::repeatOn},
    {"shuffle.png", &skin::SkinSet::shuffle},   {"shuffle_on.png", &skin::SkinSet::shuffleOn},
    {"pause.png", &skin::SkinSet::pause},       {"pause_on.png", &skin::SkinSet::pauseOn},
    {"previous.png", &skin::SkinSet::previous}, {"next.png", &skin::SkinSet::next},
    {"play.png", &skin::SkinSet::play},         {"play_on.png", &skin::SkinSet::playOn},
    {"stop.png", &skin::SkinSet::stop},
};

// Loads the default theme with entry `name` replaced by `bytes` (or removed when null).
skin::SkinSet LoadWith(const char* name, const std::vector<uint8_t>* bytes) {
    // The range-for keeps the temporary vector alive, so its entries can be moved out; the
    // replaced entry keeps its name with the new bytes.
    std::vector<ZipEntry> entries;
    for (ZipEntry& e : DefaultThemeEntries()) {
        if (e.name != name) {
            entries.push_back(std::move(e));
        } else if (bytes) {
            entries.push_back({e.name, *bytes, true});
        }
    }
    TempFolder folder;
    themes::WriteZip(folder / "z", entries);
    ThemePack pack;
    EXPECT_TRUE(pack.Load(folder / "z"));
    // A fresh SkinSet, so only this pack's images can appear in it.
    skin::SkinSet skins;
    skin::LoadSkinImages(pack, skins);
    return skins;
}

TEST(SkinImages, AnImageThatIsMissingOrDoesNotDecodeLeavesOnlyItsSkinEmpty) {
    std::vector<uint8_t> play = themes::EncodePng(themes::DrawThemeImages()[10].image);
    // The first half of an encoded image starts as a valid PNG but ends inside its data.
    std::vector<uint8_t> halfPng(play.begin(), play.begin() + play.size() / 2);
    std::vector<uint8_t> notPng = Bytes("GIF89a not a png at all");
    std::vector<uint8_t> huge = PngHeaderOnly(100000, 100000);
    // Like the loader test's 8000 x 8000 case, 64 million pixels is refused.
    std::vector<uint8_t> tooManyPixels = PngHeaderOnly(8000, 8000);
    const struct {
        const char* name;
        const std::vector<uint8_t>* bytes;
    } cases[] = {
        {"play.png", nullptr},
        {"pause.png", &notPng},
        {"next.png", &halfPng},
        {"stop.png", &huge},
        {"shuffle_on.png", &tooManyPixels},
    };
    for (const auto& c : cases) {
        skin::SkinSet skins = LoadWith(c.name, c.bytes);
        for (const ButtonImage& b : kButtons) {
            // Only the replaced image's skin should be null; every other button keeps its image
            // and the seek slider still gets its background.
            bool expected = std::string(b.name) != c.name;
            EXPECT_EQ((skins.*b.skin).image != nullptr, expected) << c.name << " / " << b.name;
        }
        EXPECT_NE(skins.seekSlider.background[kit::kHorizontal], nullptr) << c.name;
    }
}

// Dropping either slider image, or one that does not decode, leaves both sliders with neither
// background nor thumb, while the buttons still load.
TEST(SkinImages, SlidersGetImagesOnlyWhenBothSliderImagesDecode) {
    std::vector<uint8_t> notPng = Bytes("no");
    const struct {
        const char* name;
        const std::vector<uint8_t>* bytes;
    } cases[] = {{"gen_thumb_horz.png", nullptr},
                 {"gen_thumb_horz_bg.png", nullptr},
                 {"gen_thumb_horz_bg.png", &notPng}};
    for (const auto& c : cases) {
        skin::SkinSet skins = LoadWith(c.name, c.bytes);
        for (const kit::SliderSkin* s : {&skins.seekSlider, &skins.volumeSlider}) {
            EXPECT_EQ(s->background[kit::kHorizontal], nullptr) << c.name;
            EXPECT_EQ(s->thumb[kit::kHorizontal], nullptr) << c.name;
        }
        EXPECT_NE(skins.play.image, nullptr) << c.name;
    }
}

TEST(SkinImages, DamagedArchiveAtStartLeavesAnEmptyPackAndNoImages) {
    TempFolder folder;
    fs::create_directories(folder.path() / "themes");
    std::string archive = (folder.path() / skin::kThemeArchive).string();
    themes::WriteZip(archive, DefaultThemeEntries());
    std::vector<uint8_t> bytes = ReadAll(archive);
    // Dropping the last 30 bytes cuts off the end record, so the archive cannot be opened.
    bytes.resize(bytes.size() - 30);  // the end record is gone
    WriteAll(archive, bytes);

    skin::ProgramSkins() = skin::SkinSet{};
    // Unlike ThemePack::Load on a failing file, which keeps the path, LoadProgramTheme hands back
    // a pack with an empty path and no entries.
    std::unique_ptr<ThemePack> pack = skin::LoadProgramTheme(folder.path().string() + "/");
    EXPECT_EQ(pack->GetPath(), "");
    EXPECT_EQ(pack->EntryCount(), 0u);
    EXPECT_EQ(skin::ProgramSkins().play.image, nullptr);
    EXPECT_EQ(skin::ProgramSkins().seekSlider.thumb[kit::kHorizontal], nullptr);
}

// The archive the build made: every image decodes, drawn at twice the size it is shown at.
TEST(SkinImages, BuiltThemeHasEveryImageAtTwiceTheStripSize) {
    // Fails at once when QUORVEL_BIN_DIR is unset.
    ASSERT_FALSE(ProgramFolder().empty());
    skin::ProgramSkins() = skin::SkinSet{};
    std::unique_ptr<ThemePack> pack = skin::LoadProgramTheme(ProgramFolder());
    ASSERT_TRUE(pack->IsLoaded());
    EXPECT_EQ(pack->EntryCount(), 13u);
    const skin::SkinSet& skins = skin::ProgramSkins();
    for (const ButtonImage& b : kButtons) {
        const kit::ButtonSkin& s = skins.*b.skin;
        ASSERT_NE(s.image, nullptr) << b.name;
        EXPECT_FALSE(s.singleFrame);
        // rfind(prefix, 0) == 0 tests for a prefix, so repeat_on.png and shuffle_on.png count as
        // toggles too.
        bool toggle = std::string(b.name).rfind("repeat", 0) == 0 ||
                      std::string(b.name).rfind("shuffle", 0) == 0;
        // Three frames of 31 x 35 (15 x 15 for the toggles) strip pixels, at 2x.
        EXPECT_EQ(s.image->width(), toggle ? 3 * 30 : 3 * 62) << b.name;
        // A toggle frame is 15 px at 2x, so 30 high and 3 x 30 = 90 wide; the others are 31 x 35
        // at 2x, so 70 high and 186 wide.
        EXPECT_EQ(s.image->height(), toggle ? 30 : 70) << b.name;
    }
    for (const kit::SliderSkin* s : {&skins.seekSlider, &skins.volumeSlider}) {
        ASSERT_NE(s->background[kit::kHorizontal], nullptr);
        EXPECT_EQ(s->background[kit::kVertical], nullptr);
        // Only a horizontal track exists, and the one thumb image serves both orientations.
        EXPECT_EQ(s->thumb[kit::kHorizontal], s->thumb[kit::kVertical]);
        // The track's markers keep its rounded ends out of the stretch.
        const kit::SkinExtents& e = s->backgroundExtents[kit::kHorizontal];
        // 70 is the strip's 35 px at twice the size.
        EXPECT_EQ(e.content.height(), 70);
        EXPECT_GT(e.stretchLeft, 0);
        EXPECT_LT(e.stretchRight, e.content.width());
        EXPECT_EQ(s->thumbExtents[kit::kHorizontal].content.height(), 70);
    }
}

}  // namespace
}  // namespace skin_test
