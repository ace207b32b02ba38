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

TEST(FolderScan, FindsSupportedFilesRecursivelySortedByPathIgnoringCase) {
    quorvel::fixtures::TempDir dir;
    const fs::path root = dir.path();
    for (const char* name : {"a.FLAC", "b.mp3", "c.wav", "d", "sub/e.flac", ".music/f.Mp3",
                             "A b/1.flac", "A/2.flac", "B.flac", "noext.flac/inside.mp3"})
        Touch(root / name);
    std::vector<std::string> found;
    ASSERT_TRUE(ScanFolder(dir.path() + "/", found));
    std::vector<std::string> expected;
    for (const char* name : {".music/f.Mp3", "A b/1.flac", "a.FLAC", "A/2.flac", "B.flac", "b.mp3",
                             "noext.flac/inside.mp3", "sub/e.flac"})
        expected.push_back(dir.path() + "/" + name);
    EXPECT_EQ(found, expected);
}

TEST(FolderScan, LinkLoopingBackIsEnteredOnlyOnce) {
    quorvel::fixtures::TempDir dir;
    const fs::path root = dir.path();
    Touch(root / "one.mp3");
    fs::create_directory_symlink(root, root / "again");
    std::vector<std::string> found;
    ASSERT_TRUE(ScanFolder(dir.path(), found));
    EXPECT_EQ(found, std::vector<std::string>{dir.path() + "/one.mp3"});
}

// What a scan finds, and in which order, does not depend on the order the disk lists names.
TEST(FolderScan, LinksAreEnteredUnlessTheyLoopBackToAFolderBeingScanned) {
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
        ASSERT_TRUE(ScanFolder(dir.path(), found));
        std::vector<std::string> expected;
        for (const char* file : c.found) expected.push_back(dir.path() + "/" + file);
        EXPECT_EQ(found, expected);
    }
}

TEST(FolderScan, UnreadableFolderAddsNothing) {
    quorvel::fixtures::TempDir dir;
    std::vector<std::string> found;
    EXPECT_FALSE(ScanFolder(dir.file("missing"), found));
    EXPECT_TRUE(found.empty());
}

TEST(FolderScan, CancelStopsTheScan) {
    quorvel::fixtures::TempDir dir;
    Touch(fs::path(dir.path()) / "x.mp3");
    std::atomic<bool> cancel{true};
    std::vector<std::string> found;
    FolderScanOptions options;
    options.cancel = &cancel;
    ScanFolder(dir.path(), found, options);
    EXPECT_TRUE(found.empty());
}

}  // namespace
}  // namespace playlist
