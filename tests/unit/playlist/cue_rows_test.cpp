// CD images and their cue sheets through the real tags plugin: whichever the user adds (the
// sheet, the image, its folder, both), the image comes in once, as its tracks; a sheet whose
// image is missing, or that does not read, is refused with a reason; the tracks' bounds
// survive a save, a copy and paste, and removing duplicates.
#include "playlist/cue_rows.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "audio_fixtures.h"
#include "kit/ui_services.h"
#include "playback/player.h"
#include "playback/player_lock.h"
#include "playlist/editing.h"
#include "playlist/folder_scan.h"
#include "playlist/playlist.h"
#include "playlist/playlist_writer.h"
#include "playlist/row_reader.h"
#include "plugin_host/plugin_host.h"
#include "settings/settings_file.h"

namespace playlist {
namespace {

namespace fx = quorvel::fixtures;
// Track bounds are counted in billionths of a second, so 7 * kSecond / 5 is 1.4 s: the second
// INDEX 01 of kSheet, 1 s plus 30 of 75 frames.
constexpr int64_t kSecond = 1'000'000'000;

bool PluginsLoaded() {
    // The lambda runs once per process, and every later call returns its first result. The
    // recording UI, the folder and the settings are static because the environment hands the
    // plugins a pointer to the settings. They must stay alive after the lambda returns.
    static const bool loaded = [] {
        static kit::RecordingUiServices ui;
        static fx::TempDir folder;
        static SettingsFile settings(folder.file("quorvel.ini"));
        kit::SetUi(&ui);
        host::HostEnvironment env;
        // Without QUORVEL_BIN_DIR the plugins are looked for in the current directory. A trailing
        // slash is added because the folders are used as path prefixes.
        const char* bin = std::getenv("QUORVEL_BIN_DIR");
        env.programFolder = std::string(bin ? bin : ".") + "/";
        env.settingsFolder = folder.path() + "/";
        env.settingsPath = settings.path();
        env.settingsObject = &settings;
        return host::LoadPlugins(env);
    }();
    return loaded;
}

// Runs a program found on PATH and waits for it. The result is true only when fork succeeded, the
// child ran and it exited normally with status 0.
bool RunTool(std::vector<std::string> args) {
    std::vector<char*> argv;
    // The argv entries point into the strings of `args`, which is taken by value so they stay
    // valid until execvp copies them.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        execvp(argv[0], argv.data());
        // Reached only when execvp fails. _exit leaves the child without running the parent's exit
        // handlers, and 127 makes the parent see a failure.
        _exit(127);
    }
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

// Track 2 has a pregap (INDEX 00) that belongs to track 1; track 3 has a performer of its
// own and runs to the image's end (4 s); track 2 starts at 1.4 s (30 of 75 frames).
const char kSheet[] =
    "REM GENRE Jazz\nREM DATE 2004-05-06\nPERFORMER \"Band\"\nTITLE \"Album\"\n"
    "FILE \"disc.flac\" WAVE\n"
    "  TRACK 01 AUDIO\n    TITLE \"First\"\n    INDEX 01 00:00:00\n"
    "  TRACK 02 AUDIO\n    TITLE \"Second\"\n    INDEX 00 00:01:00\n    INDEX 01 00:01:30\n"
    "  TRACK 03 AUDIO\n    TITLE \"Third\"\n    PERFORMER \"Guest\"\n    INDEX 01 00:03:00\n";

class CueRowsTest : public ::testing::Test {
  protected:
    // The player is declared before the playlist, so it already exists when the playlist is built
    // from it.
    CueRowsTest() : list(player) {}

    void SetUp() override {
        ASSERT_TRUE(PluginsLoaded());
        // A 4 s tone gives the tracks lengths of 1.4, 1.6 and 1.0 s, which ExpectTheThreeTracks
        // expects to show as "0:01" each.
        ASSERT_TRUE(fx::WriteFlacTone(image(), fx::Tone(44100, 2, 440, 4.0)));
        // Every refusal message is recorded, so a test can check that exactly one came and that it
        // names the file.
        QObject::connect(&list, &Playlist::rowsRefused,
                         [this](const QString& text) { refused.push_back(text.toStdString()); });
    }
    std::string image() const { return dir.file("disc.flac"); }
    std::string sheet() const { return dir.file("disc.cue"); }
    void WriteSheet(const std::string& text) { std::ofstream(sheet(), std::ios::binary) << text; }

    // Adds `paths` as the file tasks and the adder do: read ahead, then appended.
    void AddThroughReader(std::vector<std::string> paths) {
        RowReader reader(list.taggerFactory(), 2);
        // The count is read before `paths` is moved into the reader.
        const size_t count = paths.size();
        reader.Push(std::move(paths));
        std::vector<ReadRow> rows;
        // Each Take waits up to a second. Rows gather until the counts it returns add up to the
        // number of paths pushed, so an image and its sheet reach AddRows in one call.
        for (size_t taken = 0; taken < count;)
            taken += reader.Take(rows, std::chrono::milliseconds(1000));
        list.AddRows(rows);
    }
    std::vector<std::string> Column(int column) const {
        std::vector<std::string> cells;
        for (int r = 0; r < list.model().count(); ++r)
            cells.emplace_back(list.model().cell(r, column));
        return cells;
    }
    // This is the display text, which can differ from the raw cell: column 16 holds a track
    // address but shows the image's path.
    std::vector<std::string> Shown(int column) const {
        std::vector<std::string> cells;
        for (int r = 0; r < list.model().count(); ++r)
            cells.push_back(list.model()
                                .data(list.model().index(r, column), Qt::DisplayRole)
                                .toString()
                                .toStdString());
        return cells;
    }
    std::vector<std::string> PathList() {
        playback::PlayerLockGuard lock(playback::PlayerLock());
        return player.pathList();
    }
    std::vector<std::string> Addresses() const {
        // The pregap at 1.0 s stays in track 1, so track 2 begins at INDEX 01, 1.4 s. Track 3 has
        // 0 as its end, the form expected for a track that runs to the image's end.
        return {TrackRowAddress(image(), {0, 7 * kSecond / 5}),
                TrackRowAddress(image(), {7 * kSecond / 5, 3 * kSecond}),
                TrackRowAddress(image(), {3 * kSecond, 0})};
    }
    void ExpectTheThreeTracks(const std::string& how) {
        SCOPED_TRACE(how);
        using V = std::vector<std::string>;
        // Performer falls back to the sheet's when a track has none. Genre and year come from the
        // REM lines, and the date 2004-05-06 shows as "2004".
        EXPECT_EQ(Column(2), (V{"First", "Second", "Third"}));
        EXPECT_EQ(Column(3), (V{"Band", "Band", "Guest"}));
        EXPECT_EQ(Column(4), (V{"Album", "Album", "Album"}));
        EXPECT_EQ(Column(5), (V{"0:01", "0:01", "0:01"}));
        EXPECT_EQ(Column(6), (V{"Jazz", "Jazz", "Jazz"}));
        EXPECT_EQ(Column(7), (V{"1", "2", "3"}));
        EXPECT_EQ(Column(8), (V{"2004", "2004", "2004"}));
        EXPECT_EQ(Column(0), (V{"FLAC", "FLAC", "FLAC"}));
        EXPECT_EQ(Shown(16), (V{image(), image(), image()}));
        EXPECT_EQ(Column(16), Addresses());
        // The player's PathList holds the same track addresses as column 16, not the bare image
        // path.
        EXPECT_EQ(PathList(), Addresses());
        EXPECT_TRUE(refused.empty());
    }

    fx::TempDir dir;
    playback::Player player;
    Playlist list;
    std::vector<std::string> refused;
};

TEST_F(CueRowsTest, TheSheetTheImageItsFolderOrBothGiveTheTracksOnce) {
    // The temp folder then holds just disc.flac and disc.cue. Each way of adding starts from a
    // cleared list.
    WriteSheet(kSheet);
    list.AddFile(sheet());
    ExpectTheThreeTracks("the sheet");
    list.Clear();
    list.AddFile(image());
    ExpectTheThreeTracks("the image");
    list.Clear();
    AddThroughReader({sheet(), image()});
    ExpectTheThreeTracks("both");
    list.Clear();
    AddThroughReader({image(), sheet()});
    ExpectTheThreeTracks("both, the image first");
    list.Clear();
    std::vector<std::string> found;
    // The scan finds both the sheet and the image, so this repeats the "both" case through a
    // folder.
    ASSERT_TRUE(ScanFolder(dir.path(), found));
    AddThroughReader(found);
    ExpectTheThreeTracks("the folder");
}

TEST_F(CueRowsTest, ASheetInsideTheImageMakesItsTracks) {
    const std::string text = dir.file("inside.cue");
    std::ofstream(text) << kSheet;
    // The sheet is embedded into the image as a CUESHEET block. The test is skipped whenever the
    // tool fails, installed or not.
    if (!RunTool({"metaflac", "--import-cuesheet-from=" + text, image()}))
        GTEST_SKIP() << "metaflac is not installed";
    // Deleting the text file leaves the embedded block as the only source of tracks.
    std::remove(text.c_str());
    list.AddFile(image());
    // A CUESHEET block holds the times and numbers, not the texts: the tracks are named by
    // their numbers.
    EXPECT_EQ(Column(7), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(Column(2), (std::vector<std::string>{"Track 01", "Track 02", "Track 03"}));
    EXPECT_EQ(Column(16), Addresses());
    EXPECT_EQ(PathList(), Addresses());
}

TEST_F(CueRowsTest, ASheetWithoutItsImageOrThatDoesNotReadIsRefusedWithItsReason) {
    const struct {
        const char* name;
        std::string text;
        const char* reason;
    } cases[] = {
        {"missing image", "FILE \"gone.flac\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n",
         "gone.flac"},
        {"damaged", "FILE \"disc.flac\" WAVE\n  TRACK \x01\xFF 99\n  INDEX", ""},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own file, and the recorded messages are cleared, so every case
        // expects exactly one refusal.
        const std::string path = dir.file(std::string(c.name) + ".cue");
        std::ofstream(path, std::ios::binary) << c.text;
        refused.clear();
        AddThroughReader({path});
        // A refused sheet adds no rows at all, not even a partial list.
        EXPECT_EQ(list.model().count(), 0);
        ASSERT_EQ(refused.size(), 1u);
        EXPECT_NE(refused[0].find(path), std::string::npos) << refused[0];
        EXPECT_NE(refused[0].find(c.reason), std::string::npos) << refused[0];
    }
}

TEST_F(CueRowsTest, BoundsSurviveASaveACopyAndRemovingDuplicates) {
    WriteSheet(kSheet);
    list.AddFile(sheet());
    list.AddFile(image());
    // Adding the image after its sheet in a separate call gives three more rows, because only rows
    // read together are merged.
    ASSERT_EQ(list.model().count(), 6);
    // The same three tracks twice: duplicates of each other, not of their image's other
    // tracks.
    RemoveDuplicateEntries(list);
    // Duplicates are matched by the whole track address, so the three tracks of one image are not
    // duplicates of each other.
    ExpectTheThreeTracks("duplicates removed");

    const std::string saved = dir.file("saved.qpl");
    ASSERT_TRUE(list.WriteFile(saved));
    // The copy is taken before Clear because it is built from the model's current rows 0 to 2.
    const std::string pasted = WritePlaylistMemory(list.model().rows(), {0, 1, 2});
    list.Clear();
    ASSERT_TRUE(list.ReadFile(saved));
    ExpectTheThreeTracks("saved and read back");
    list.Clear();
    ASSERT_TRUE(list.ReadMemory(pasted));
    ExpectTheThreeTracks("copied and pasted");
}

}  // namespace
}  // namespace playlist
