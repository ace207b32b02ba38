// The recursive scan for supported files behind dropped folders.
#include "playlist/folder_scan.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "audio_fixtures.h"

namespace playlist {
namespace {

namespace fs = std::filesystem;

void Touch(const fs::path& path) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "x";
}

// Each file is one byte long, and any folder in its name is created, so the scan must find
// "sub/e.flac" and "A b/1.flac" in their subfolders and must enter the hidden ".music" folder and
// the folder named "noext.flac". It must skip "c.txt" and the extensionless "d".
TEST(FolderScan, FindsSupportedFilesRecursivelySortedByPathIgnoringCase) {
    quorvel::fixtures::TempDir dir;
    const fs::path root = dir.path();
    for (const char* name : {"a.FLAC", "b.mp3", "c.txt", "d", "sub/e.flac", ".music/f.Mp3",
                             "A b/1.flac", "A/2.flac", "B.flac", "noext.flac/inside.mp3"})
        Touch(root / name);
    std::vector<std::string> found;
    // The root is given with a trailing slash, yet every expected path joins the root and the name
    // with a single "/", so the scan must not double the separator.
    ASSERT_TRUE(ScanFolder(dir.path() + "/", found));
    std::vector<std::string> expected;
    // The order compares whole paths ignoring case. ".music" comes first because "." sorts before
    // letters. "A b/1.flac" precedes "a.FLAC" since space (0x20) sorts before "." (0x2E). "a.FLAC"
    // precedes "A/2.flac" since "." (0x2E) sorts before "/" (0x2F). "B.flac" precedes "b.mp3"
    // because "f" sorts before "m".
    for (const char* name : {".music/f.Mp3", "A b/1.flac", "a.FLAC", "A/2.flac", "B.flac", "b.mp3",
                             "noext.flac/inside.mp3", "sub/e.flac"})
        expected.push_back(dir.path() + "/" + name);
    EXPECT_EQ(found, expected);
}

// Every format the decoder plugins play, in any case; the extension is the text after the
// last dot, compared whole.
TEST(FolderScan, FindsEveryPlayableFormatByItsExtension) {
    quorvel::fixtures::TempDir dir;
    // The two-digit prefixes make the sorted scan result come out in exactly this listed order.
    const std::vector<std::string> playable = {
        "01.ogg", "02.OGA", "03.opus", "04.spx", "05.m4a", "06.M4B", "07.mp4", "08.aac",
        "09.wv", "10.Wav", "11.aiff", "12.aif", "13.AIFC", "14.w64", "15.ape", "16.wma",
        "17.mpc", "18.tta", "19.mp2", "20.mpga", "21.flac", "22.mp3"};
    for (const std::string& name : playable) Touch(fs::path(dir.path()) / name);
    // None of these may match. "23.ogg.part" ends in "part", "24.oggx" and "29.og" differ from a
    // supported extension as whole words, "28.wav~" keeps its tilde, and the file named "wav" has
    // no dot at all.
    for (const char* name : {"23.ogg.part", "24.oggx", "25.wvc", "26.m3u", "27.jpg", "28.wav~",
                             "29.og", "30.mp", "wav", "31.cue"})
        Touch(fs::path(dir.path()) / name);
    std::vector<std::string> found;
    ASSERT_TRUE(ScanFolder(dir.path(), found));
    std::vector<std::string> expected;
    for (const std::string& name : playable) expected.push_back(dir.path() + "/" + name);
    EXPECT_EQ(found, expected);
}

TEST(FolderScan, LinkLoopingBackIsEnteredOnlyOnce) {
    quorvel::fixtures::TempDir dir;
    const fs::path root = dir.path();
    Touch(root / "one.mp3");
    // "again" points back at the root itself, so entering it would list "again/one.mp3",
    // "again/again/one.mp3" and so on.
    fs::create_directory_symlink(root, root / "again");
    std::vector<std::string> found;
    ASSERT_TRUE(ScanFolder(dir.path(), found));
    EXPECT_EQ(found, std::vector<std::string>{dir.path() + "/one.mp3"});
}

// What a scan finds, and in which order, does not depend on the order the disk lists names.
TEST(FolderScan, LinksAreEnteredUnlessTheyLoopBackToAFolderBeingScanned) {
    // Each case builds its own tree and its own directory links in a fresh TempDir, so the cases
    // cannot see one another's files.
    struct Link {
        const char* at;
        const char* to;  // relative to the scanned folder
    };
    struct Case {
        const char* name;
        std::vector<const char*> files;
        std::vector<Link> links;
        std::vector<const char*> found;
    } cases[] = {
        {"names equal but for case", {"b.mp3", "B.mp3", "a.mp3"}, {}, {"a.mp3", "B.mp3", "b.mp3"}},
        {"link to the parent", {"sub/x.mp3"}, {{"sub/up", ""}}, {"sub/x.mp3"}},
        {"link to the grandparent", {"a/b/x.mp3"}, {{"a/b/top", ""}}, {"a/b/x.mp3"}},
        {"alias sorting before its target",
         {"music/x.mp3"},
         {{"a alias", "music"}},
         {"a alias/x.mp3", "music/x.mp3"}},
        {"alias sorting after its target",
         {"music/x.mp3"},
         {{"z alias", "music"}},
         {"music/x.mp3", "z alias/x.mp3"}},
        {"two aliases",
         {"music/x.mp3"},
         {{"a alias", "music"}, {"z alias", "music"}},
         {"a alias/x.mp3", "music/x.mp3", "z alias/x.mp3"}},
        {"alias of a folder that links back to the top",
         {"music/x.mp3"},
         {{"a alias", "music"}, {"music/up", ""}},
         {"a alias/x.mp3", "music/x.mp3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        quorvel::fixtures::TempDir dir;
        const fs::path root = dir.path();
        for (const char* file : c.files) Touch(root / file);
        for (const Link& link : c.links)
            fs::create_directory_symlink(root / link.to, root / link.at);
        std::vector<std::string> found;
        // Aliases to "music" are not ancestors of the folder being scanned, so the scan enters
        // them and lists the same file under each name. A link to the top, even one reached
        // through an alias, is not entered.
        ASSERT_TRUE(ScanFolder(dir.path(), found));
        std::vector<std::string> expected;
        for (const char* file : c.found) expected.push_back(dir.path() + "/" + file);
        EXPECT_EQ(found, expected);
    }
}

TEST(FolderScan, UnreadableFolderAddsNothing) {
    quorvel::fixtures::TempDir dir;
    std::vector<std::string> found;
    // The path is never created, so the scan reports failure and must not touch the output vector.
    EXPECT_FALSE(ScanFolder(dir.file("missing"), found));
    EXPECT_TRUE(found.empty());
}

TEST(FolderScan, CancelStopsTheScan) {
    quorvel::fixtures::TempDir dir;
    Touch(fs::path(dir.path()) / "x.mp3");
    // Cancellation is already requested before the call, so even the single file in the folder
    // must not be added. The return value is not part of this check.
    std::atomic<bool> cancel{true};
    std::vector<std::string> found;
    FolderScanOptions options;
    options.cancel = &cancel;
    ScanFolder(dir.path(), found, options);
    EXPECT_TRUE(found.empty());
}

}  // namespace
}  // namespace playlist
