// CD images in the library: a file a cue sheet divides is kept as its tracks, which reach the
// playlist as the very rows an add makes of the file; a changed or removed sheet is followed;
// a library written before images were known is brought forward without losing a track.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "audio_fixtures.h"
#include "library_harness.h"
#include "playlist/cue_rows.h"
#include "playlist/playlist_table.h"
#include "windows/library_rows.h"

namespace library_test {
namespace {

namespace fs = std::filesystem;
namespace fx = quorvel::fixtures;

// Track 2 starts at 1.4 s (30 of 75 frames); track 3 has no title and runs to the end (3 s).
const char kSheet[] =
    "REM DATE 2004\nPERFORMER \"Band\"\nTITLE \"Live\"\nFILE \"disc.flac\" WAVE\n"
    "  TRACK 01 AUDIO\n    TITLE \"Opening\"\n    INDEX 01 00:00:00\n"
    "  TRACK 02 AUDIO\n    TITLE \"Middle\"\n    PERFORMER \"Guest\"\n    INDEX 01 00:01:30\n"
    "  TRACK 03 AUDIO\n    INDEX 01 00:02:00\n";

struct Seen {
    std::string path, title, artist, album;
    int number = 0, year = 0;
    bool image = false;
    int64_t startNs = 0, endNs = 0;
    std::string address;
};

void Collect(void* context, const quorvel::LibraryTrack* t) {
    Seen seen{t->path, t->title, t->artist, t->album, t->trackNumber, t->year,
              t->imageTrack != 0, t->startNs, t->endNs, t->path};
    if (seen.image) seen.address = playlist::TrackRowAddress(t->path, {t->startNs, t->endNs});
    static_cast<std::vector<Seen>*>(context)->push_back(std::move(seen));
}

std::vector<Seen> Tracks(quorvel::MediaLibrary& library) {
    std::vector<Seen> tracks;
    library.forEachTrack(&Collect, &tracks);
    return tracks;
}

class ImageTracksTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(LoadPlugins()) << "tags.so or media_library.so not found";
        root = music.path() + "/music";
        fs::create_directories(root);
        ASSERT_TRUE(fx::WriteFlacTone(image(), fx::Tone(44100, 2, 440.0, 3.0)));
        ASSERT_TRUE(fx::WriteWavTone(root + "/single.wav", fx::Tone(44100, 2, 440.0, 0.2)));
    }
    std::string image() const { return root + "/disc.flac"; }
    std::string sheet() const { return root + "/disc.cue"; }
    void WriteSheet(const std::string& text) const { std::ofstream(sheet(), std::ios::binary) << text; }

    // Opens the library as the program does and waits for the scan of the music folder.
    void Open() {
        library.reset();
        library = OpenLibrary(settings.path());
        ASSERT_TRUE(library);
        library->setImageTracksReader(&windows::ReadImageTracks);
        counter = std::make_unique<ScanCounter>(*library);
        library->setFolders((root + ";").c_str());
        ASSERT_TRUE(counter->waitForScan(0));
    }
    void Rescan() {
        const int before = counter->ended();
        library->rescan();
        ASSERT_TRUE(counter->waitForScan(before));
    }

    fx::TempDir settings, music;
    std::string root;
    std::unique_ptr<quorvel::MediaLibrary> library;
    std::unique_ptr<ScanCounter> counter;
};

TEST_F(ImageTracksTest, AnImageIsItsTracksAndFollowsItsSheet) {
    WriteSheet(kSheet);
    ASSERT_NO_FATAL_FAILURE(Open());

    std::vector<Seen> tracks = Tracks(*library);
    ASSERT_EQ(tracks.size(), 4u);
    struct Want {
        const char* title;
        const char* artist;
        int number;
        int64_t startNs, endNs;
    };
    const Want want[] = {{"Opening", "Band", 1, 0, 1400000000},
                         {"Middle", "Guest", 2, 1400000000, 2000000000},
                         {"Track 03", "Band", 3, 2000000000, 0}};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(tracks[i].image);
        EXPECT_EQ(tracks[i].path, image());
        EXPECT_EQ(tracks[i].title, want[i].title);
        EXPECT_EQ(tracks[i].artist, want[i].artist);
        EXPECT_EQ(tracks[i].album, "Live");
        EXPECT_EQ(tracks[i].number, want[i].number);
        EXPECT_EQ(tracks[i].year, 2004);
        EXPECT_EQ(tracks[i].startNs, want[i].startNs);
        EXPECT_EQ(tracks[i].endNs, want[i].endNs);
    }
    EXPECT_FALSE(tracks[3].image);
    EXPECT_EQ(tracks[3].path, root + "/single.wav");

    // The rows the library sends are the rows an add of the image makes, in any order asked.
    const std::vector<std::string> asked = {tracks[2].address, tracks[0].address, tracks[1].address};
    std::vector<playlist::ReadRow> sent = windows::LibraryRows(*library, asked, 0);
    playlist::FileRows added = playlist::ReadFileRows(
        image(), [](const char* path) { return CreateTagReader(path); });
    ASSERT_EQ(sent.size(), 3u);
    ASSERT_EQ(added.rows.size(), 3u);
    const size_t order[] = {2, 0, 1};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        playlist::CellTexts expected = added.rows[order[i]];
        playlist::CellTexts got = *sent[i].cells;
        expected[1] = got[1] = "";  // the "#" cell: numbered where the rows land
        EXPECT_EQ(got, expected);
        EXPECT_EQ(sent[i].path, asked[i]);
    }

    // An edited sheet is read again; without a sheet the image is one track again.
    std::string edited = kSheet;
    edited.replace(edited.find("Middle"), 6, "Changed middle");
    WriteSheet(edited);
    ASSERT_NO_FATAL_FAILURE(Rescan());
    tracks = Tracks(*library);
    ASSERT_EQ(tracks.size(), 4u);
    EXPECT_EQ(tracks[1].title, "Changed middle");

    fs::remove(sheet());
    ASSERT_NO_FATAL_FAILURE(Rescan());
    tracks = Tracks(*library);
    ASSERT_EQ(tracks.size(), 2u);
    EXPECT_FALSE(tracks[0].image);
    EXPECT_EQ(tracks[0].path, image());
    EXPECT_EQ(windows::LibraryRows(*library, {tracks[0].address}, 0).size(), 1u);
}

// A database from before images were known (no image table, version 1) is migrated: its
// tracks stay, and the next scan finds the image's sheet.
TEST_F(ImageTracksTest, AnOlderLibraryIsBroughtForward) {
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_EQ(Tracks(*library).size(), 2u);
    counter.reset();
    library.reset();
    const std::string db = settings.path() + "/quorvel_library.db";
    sqlite3* handle = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &handle), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(handle, "DROP TABLE image_tracks; PRAGMA user_version=1;", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(handle);

    WriteSheet(kSheet);
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_STREQ(library->lastProblem(), "");  // not moved aside
    const std::vector<Seen> tracks = Tracks(*library);
    ASSERT_EQ(tracks.size(), 4u);
    EXPECT_EQ(tracks[1].title, "Middle");
}

// The drag form keeps every address whole: a track's bounds after its NUL, a line break in
// a name.
TEST(LibraryDragTest, AddressesSurviveTheDragForm) {
    const std::vector<std::string> addresses = {
        "/m/a.flac", playlist::TrackRowAddress("/m/disc.flac", {0, 1400000000}),
        "/m/line\nbreak.ogg", playlist::TrackRowAddress("/m/disc.flac", {1400000000, 0})};
    EXPECT_EQ(playlist::DecodeLibraryTracks(playlist::EncodeLibraryTracks(addresses)), addresses);
    EXPECT_TRUE(playlist::DecodeLibraryTracks(QByteArray()).empty());
}

}  // namespace
}  // namespace library_test
