// Scans of folder trees the tests make, against the rows the library then holds.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "audio_fixtures.h"
#include "library_harness.h"

namespace library_test {
namespace {

namespace fs = std::filesystem;
using quorvel::fixtures::Codec;
using quorvel::fixtures::EncodeSpec;
using quorvel::fixtures::TempDir;
using quorvel::fixtures::Tone;

bool Wav(const std::string& path, double seconds = 0.1) {
    fs::create_directories(fs::path(path).parent_path());
    return quorvel::fixtures::WriteWavTone(path, Tone(44100, 2, 440.0, seconds));
}

bool Tagged(const std::string& path, Codec codec,
            std::vector<std::pair<std::string, std::string>> tags) {
    fs::create_directories(fs::path(path).parent_path());
    EncodeSpec encoding;
    encoding.tone = Tone(44100, 2, 440.0, 0.2);
    encoding.codec = codec;
    encoding.tags = std::move(tags);
    return quorvel::fixtures::EncodeTone(path, encoding);
}

class LibraryScanTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(LoadPlugins()) << "tags.so or media_library.so not found";
        SetTaggerDelay(std::chrono::milliseconds(0));
        root = music.path() + "/music";
        fs::create_directories(root);
    }
    std::unique_ptr<quorvel::MediaLibrary> open() { return OpenLibrary(settings.path()); }
    std::string at(const std::string& relative) const { return root + "/" + relative; }

    TempDir settings, music;
    std::string root;
};

// Every rule of the walk at once: tags and the album artist, hidden folders, a link loop,
// files no reader takes, a pipe, a file that cannot be read, a name that is not UTF-8;
// then the tree changes (add, change, delete, rename) and a rescan follows.
TEST_F(LibraryScanTest, ScanAndRescanFollowTheTree) {
    ASSERT_TRUE(Tagged(at("a/one.ogg"), Codec::kVorbis,
                       {{"title", "One"}, {"artist", "Singer"}, {"album", "First"},
                        {"album_artist", "Band"}, {"date", "2001"}, {"track", "3"}}));
    ASSERT_TRUE(Tagged(at("a/two.m4a"), Codec::kAac, {{"title", "Two"}, {"album_artist", "Band"}}));
    ASSERT_TRUE(Wav(at("b/three.wav")));
    ASSERT_TRUE(Wav(at(".hidden/four.WAV")));
    ASSERT_TRUE(quorvel::fixtures::WriteBytes(at("b/fake.mp3"),
                                              quorvel::fixtures::RandomBytes(5000, 7)));
    std::ofstream(at("b/notes.txt")) << "not audio";
    fs::create_directory_symlink(root, at("b/loop"));
    ASSERT_EQ(::mkfifo(at("b/pipe.wav").c_str(), 0600), 0);
    ASSERT_TRUE(Wav(at("c/locked.wav")));
    ::chmod(at("c/locked.wav").c_str(), 0);
    ASSERT_TRUE(Wav(at("c/bad\xff" "name.wav")));
    // Root reads any file: the locked one is then a track like the others.
    const bool lockedReadable = ::access(at("c/locked.wav").c_str(), R_OK) == 0;

    auto library = open();
    ASSERT_TRUE(library);
    ScanCounter scans(*library);
    library->setFolders((root + "/;").c_str());
    ASSERT_TRUE(scans.waitForScan(0));

    // A name that is not UTF-8 is kept byte for byte, as an add keeps it.
    std::vector<std::string> expected = {".hidden/four.WAV", "a/one.ogg", "a/two.m4a",
                                         "b/three.wav", "c/bad\xff" "name.wav"};
    if (lockedReadable) expected.push_back("c/locked.wav");
    EXPECT_EQ(RelativePaths(*library, root), expected);
    const std::vector<Row> rows = Rows(*library);
    ASSERT_GE(rows.size(), 3u);
    EXPECT_EQ(rows[1], (Row{at("a/one.ogg"), "OGG", "One", "Singer", "First", "Band", 2001, 3}));
    EXPECT_EQ(rows[2].title, "Two");
    EXPECT_EQ(rows[2].albumArtist, "Band");

    // The tree changes while the program is not looking.
    ASSERT_TRUE(Tagged(at("a/two.m4a"), Codec::kAac, {{"title", "Two again"}}));
    fs::rename(at("a/one.ogg"), at("a/uno.ogg"));
    fs::remove(at("b/three.wav"));
    ASSERT_TRUE(Wav(at("b/new/five.wav")));
    ::chmod(at("c/locked.wav").c_str(), 0644);
    library->rescan();
    ASSERT_TRUE(scans.waitForScan(1));
    EXPECT_EQ(RelativePaths(*library, root),
              (std::vector<std::string>{".hidden/four.WAV", "a/two.m4a", "a/uno.ogg",
                                        "b/new/five.wav", "c/bad\xff" "name.wav", "c/locked.wav"}));
    const std::vector<Row> after = Rows(*library);
    ASSERT_EQ(after.size(), 6u);
    EXPECT_EQ(after[1].title, "Two again");
    EXPECT_EQ(after[2].title, "One");

    int found = -1;
    std::string title;
    found = library->findTrack(at("a/uno.ogg").c_str(), [](void* c, const quorvel::LibraryTrack* t) {
        *static_cast<std::string*>(c) = t->title;
    }, &title);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(title, "One");
    EXPECT_EQ(library->findTrack(at("b/fake.mp3").c_str(), nullptr, nullptr), 0);
    EXPECT_EQ(library->findTrack(at("c/bad\xff" "name.wav").c_str(), nullptr, nullptr), 1);
}

// A folder that is not there now (a removed disk) keeps its tracks; a folder taken off the
// list takes them along.
TEST_F(LibraryScanTest, AbsentFolderKeepsItsTracksUntilTakenOffTheList) {
    const std::string disk = music.path() + "/disk";
    ASSERT_TRUE(Wav(at("x.wav")));
    ASSERT_TRUE(Wav(disk + "/y.wav"));
    auto library = open();
    ASSERT_TRUE(library);
    ScanCounter scans(*library);
    const std::string both = root + ";" + disk + ";";
    library->setFolders(both.c_str());
    ASSERT_TRUE(scans.waitForScan(0));
    ASSERT_EQ(Rows(*library).size(), 2u);

    fs::rename(disk, music.path() + "/unplugged");
    library->rescan();
    ASSERT_TRUE(scans.waitForScan(1));
    EXPECT_EQ(Rows(*library).size(), 2u);
    EXPECT_NE(std::string(library->lastProblem()).find(disk), std::string::npos);

    library->setFolders((root + ";").c_str());
    ASSERT_TRUE(scans.waitForScan(2));
    const std::vector<Row> rows = Rows(*library);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].path, at("x.wav"));
}

// A rescan that finds nothing changed writes nothing: neither the database nor its journal
// changes, and the change counter stays.
TEST_F(LibraryScanTest, RescanOfAnUnchangedTreeWritesNothing) {
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(Wav(at("d" + std::to_string(i % 3) + "/t" + std::to_string(i) + ".wav")));
    ASSERT_TRUE(quorvel::fixtures::WriteBytes(at("junk.mp3"), quorvel::fixtures::RandomBytes(999, 1)));
    const std::string other = music.path() + "/another";
    ASSERT_TRUE(Wav(other + "/x.wav"));
    // Listed out of byte order, as a user may list them.
    const std::string folders = root + ";" + other + ";";
    auto library = open();
    ASSERT_TRUE(library);
    ScanCounter scans(*library);
    library->setFolders(folders.c_str());
    ASSERT_TRUE(scans.waitForScan(0));
    ASSERT_EQ(Rows(*library).size(), 21u);

    auto stamp = [&](const std::string& name) {
        struct stat st {};
        ::stat((settings.path() + "/" + name).c_str(), &st);
        return std::make_pair(static_cast<int64_t>(st.st_size),
                              static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec);
    };
    const auto db = stamp("quorvel_library.db"), wal = stamp("quorvel_library.db-wal");
    const uint64_t generation = library->generation();
    library->rescan();
    ASSERT_TRUE(scans.waitForScan(1));
    library->setFolders(folders.c_str());  // the same list again: no scan at all
    library->rescan();
    ASSERT_TRUE(scans.waitForScan(2));
    EXPECT_EQ(library->generation(), generation);
    EXPECT_EQ(stamp("quorvel_library.db"), db);
    EXPECT_EQ(stamp("quorvel_library.db-wal"), wal);
}

// Files copied into a folder, and into a new folder, show up without a rescan.
TEST_F(LibraryScanTest, FollowsFilesCopiedIntoTheFolders) {
    ASSERT_TRUE(Wav(at("old/a.wav")));
    ASSERT_TRUE(Wav(music.path() + "/source.wav", 0.5));
    auto library = open();
    ASSERT_TRUE(library);
    ScanCounter scans(*library);
    library->setFolders(root.c_str());
    ASSERT_TRUE(scans.waitForScan(0));
    ASSERT_EQ(Rows(*library).size(), 1u);

    fs::copy_file(music.path() + "/source.wav", at("old/b.wav"));
    fs::create_directories(at("new/deeper"));
    fs::copy_file(music.path() + "/source.wav", at("new/deeper/c.wav"));
    const std::vector<std::string> expected = {"new/deeper/c.wav", "old/a.wav", "old/b.wav"};
    EXPECT_TRUE(WaitFor([&] { return RelativePaths(*library, root) == expected; }));

    fs::remove(at("old/a.wav"));
    EXPECT_TRUE(WaitFor([&] { return RelativePaths(*library, root).size() == 2; }));
    // A file copied into the folder made only now is followed too.
    fs::copy_file(music.path() + "/source.wav", at("new/deeper/d.wav"));
    EXPECT_TRUE(WaitFor([&] { return RelativePaths(*library, root).size() == 3; }));
}

// Closing the library in the middle of a scan ends it at once and keeps what was written;
// the next open goes on from there.
TEST_F(LibraryScanTest, ClosingDuringAScanEndsItAndTheNextOpenGoesOn) {
    for (int i = 0; i < 60; ++i) ASSERT_TRUE(Wav(at("f/t" + std::to_string(i) + ".wav"), 0.02));
    {
        SetTaggerDelay(std::chrono::milliseconds(100));
        auto library = open();
        ASSERT_TRUE(library);
        library->setFolders(root.c_str());
        ASSERT_TRUE(WaitFor([&] { return library->scanning() == 1; }));
    }
    SetTaggerDelay(std::chrono::milliseconds(0));
    auto library = open();
    ASSERT_TRUE(library);
    ScanCounter scans(*library);
    library->setFolders(root.c_str());
    ASSERT_TRUE(scans.waitForScan(0));
    EXPECT_EQ(Rows(*library).size(), 60u);
}

}  // namespace
}  // namespace library_test
