// The five file commands through the main window: the scripted dialog answers a folder or
// files, the worker adds them in the background, the progress window comes and goes, and
// closing it cancels the task.
#include <gtest/gtest.h>

#include <QPointer>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "audio_fixtures.h"
#include "main_window_fixture.h"
#include "playlist/columns.h"

namespace {

namespace fs = std::filesystem;
using namespace app_test;

// Files whose name holds "slow" are read only once the gate opens: a task adding them
// stays busy, the progress window shows, and a cancel lands in the middle.
struct Gate {
    std::mutex mutex;
    std::condition_variable opened;
    // Guarded by mutex. Once set, it is never reset, so every later Wait returns at once.
    bool open = false;
    // notify_all wakes every reader blocked in Wait, not just one.
    void Open() {
        std::lock_guard lock(mutex);
        open = true;
        opened.notify_all();
    }
    // Blocks a tag reader until Open is called, but for at most 20 seconds, so a test that never
    // opens the gate cannot hold the reader forever.
    void Wait() {
        std::unique_lock lock(mutex);
        opened.wait_for(lock, std::chrono::seconds(20), [this] { return open; });
    }
};

// Main-window fixture whose tag factory holds paths containing "slow" at the gate, and whose
// source factory records each path the player asks for and then refuses it. Playback order can
// therefore be seen without any file ever opening.
class FileTaskTest : public MainWindowTest {
  protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        music_ = folder_ / "music";
    }
    void TearDown() override {
        gate_.Open();  // no reader is left waiting
        MainWindowTest::TearDown();
    }

    MainDialog* OpenWindow() {
        MainWindowEnv env;
        env.settings = settings_.get();
        env.programFolder = folder_.string() + "/";
        env.settingsFolder = folder_.string() + "/";
        env.postQuit = [this](int code) { quitCodes_.push_back(code); };
        // A path containing "slow" blocks here until the gate opens; after that it goes to
        // BlankTagsForFlac like any other path.
        env.playlistOptions.createTagger = [this](const char* path) -> quorvel::TagReader* {
            if (std::string(path).find("slow") != std::string::npos) gate_.Wait();
            return BlankTagsForFlac(path);
        };
        // Each attempt is recorded under mutex_ and no source is returned, so played_ lists the
        // player's tries in order.
        env.playerOptions.createSource = [this](const char* path) -> quorvel::PcmSource* {
            std::lock_guard lock(mutex_);
            played_.push_back(path);
            return nullptr;
        };
        env.audioOptions.createStreamer = [](const char*) -> quorvel::AudioOutput* {
            return new SilentOutput;
        };
        env.audioOptions.threadMode = playback::AudioThreadMode::kManual;
        auto* window = new MainDialog(state_, env);
        EXPECT_TRUE(window->Create());
        return window;
    }

    // Creates the file and its parent folders under music_, writes one byte into it and returns
    // the full path for comparison with the rows.
    std::string Touch(const std::string& relative) {
        fs::path path = music_ / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path) << "x";
        return path.string();
    }

    playlist::Playlist& List() { return state_.playlistView->playlist(); }

    std::vector<std::string> RowPaths() {
        // Static, so the column index is looked up once and reused by every later call.
        static const int column = playlist::ColumnByCommand(playlist::kFilePathColumnId);
        std::vector<std::string> paths;
        for (int row = 0; row < List().model().count(); ++row)
            paths.emplace_back(List().model().cell(row, column));
        return paths;
    }

    // Runs file command `id` and waits until its task has ended and its window closed.
    void RunTask(int id) {
        state_.handle->SendCommand(id);
        // The worker notices the request within 50 ms; waiting twice that lets it start.
        ServeUntil([&] { return state_.fileTask.busy(); }, 150);
        // The task counts as over only when the worker is idle and fileProgress no longer holds a
        // window.
        ASSERT_TRUE(ServeUntil([&] { return !state_.fileTask.busy() && !state_.fileProgress; }));
    }

    bool ServeUntil(const std::function<bool()>& done, int limitMs = 20000) {
        QElapsedTimer clock;
        clock.start();
        while (!done()) {
            if (clock.elapsed() > limitMs) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            // processEvents alone does not run deleteLater deletions here, so they are flushed
            // each round; only then does a closed progress window really go away.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        return true;
    }

    fs::path music_;
    Gate gate_;
    // played_ is filled by the player's source factory and read by the tests, and both sides take
    // this mutex.
    std::mutex mutex_;
    std::vector<std::string> played_;
};

TEST_F(FileTaskTest, AddFolderAppendsTheScannedFilesInPathOrderBehindTheRows) {
    // Expected in byte order of the full path: '.' sorts before 'A', a space before '/', so "A
    // b/1" comes before "A/2", and capitals come before lower case. The hidden folder is scanned
    // too.
    const std::vector<std::string> expected = {Touch(".hidden/h.flac"), Touch("A b/1.flac"),
                                               Touch("A/2.flac"), Touch("a3.flac"),
                                               Touch("sub/deeper/e.flac")};
    // c.wav and noext exist but are not expected, so neither becomes a row.
    Touch("c.wav");
    Touch("noext");
    OpenWindow();
    // A row that exists before the task; the scanned rows must be appended behind it, not put in
    // its place.
    List().AddFile((folder_ / "before.flac").string());
    ui_.folderAnswers = {music_.string() + "/"};

    RunTask(res::kCmdAddFolder);

    // Add folder asks exactly one folder dialog, under that title.
    ASSERT_EQ(ui_.folderDialogs, std::vector<std::string>{"Add folder"});
    std::vector<std::string> rows = RowPaths();
    ASSERT_EQ(rows.size(), expected.size() + 1);
    EXPECT_EQ(rows.front(), (folder_ / "before.flac").string());
    EXPECT_EQ(std::vector<std::string>(rows.begin() + 1, rows.end()), expected);
    // The player's path list is read under the player lock and must match the rows one for one.
    PlayerLockGuard lock(PlayerLock());
    EXPECT_EQ(state_.handle->player()->pathList(), rows);
}

TEST_F(FileTaskTest, PlayFolderReplacesTheListEmptiesTheQueueAndPlaysTheFirstFile) {
    const std::string first = Touch("x/1.flac");
    const std::string second = Touch("x/2.flac");
    OpenWindow();
    List().AddFile((folder_ / "old.flac").string());
    {
        PlayerLockGuard lock(PlayerLock());
        // Pushed under the player lock, so the test can later see Play folder empty the queue.
        state_.handle->player()->playQueue().push_back((folder_ / "old.flac").string());
    }
    ui_.folderAnswers = {music_.string()};

    RunTask(res::kCmdPlayFolder);

    EXPECT_EQ(RowPaths(), (std::vector<std::string>{first, second}));
    PlayerLockGuard lock(PlayerLock());
    EXPECT_TRUE(state_.handle->player()->playQueue().empty());
    std::lock_guard played(mutex_);
    // The first file is asked first; since no file opens here, the player then tries the
    // rest once.
    EXPECT_EQ(played_, (std::vector<std::string>{first, second}));
}

TEST_F(FileTaskTest, FileCommandsKeepTheDialogsOrderAndSkipWhatCannotBeRead) {
    const std::string b = Touch("b.flac"), a = Touch("a.flac"), text = Touch("notes.txt");
    OpenWindow();
    // Each command takes the next answer: the first dialog gets three paths and the second only a.
    ui_.openAnswers = {{b, text, a}, {a}};

    RunTask(res::kCmdAddFiles);
    // notes.txt gives no row, and b stays before a as the dialog listed them.
    EXPECT_EQ(RowPaths(), (std::vector<std::string>{b, a}));
    RunTask(res::kCmdPlayFiles);  // one file: the list is replaced and it plays

    EXPECT_EQ(RowPaths(), std::vector<std::string>{a});
    ASSERT_EQ(ui_.openDialogs.size(), 2u);
    EXPECT_EQ(ui_.openDialogs[0].title, "Add files");
    EXPECT_EQ(ui_.openDialogs[1].title, "Play files");
    EXPECT_EQ(ui_.openDialogs[0].defaultExtension, "mp3");
    // All supported files first, then one filter a format family, then all files.
    const std::vector<kit::FileFilter>& filters = ui_.openDialogs[0].filters;
    ASSERT_GE(filters.size(), 4u);
    EXPECT_EQ(filters.front().description, "All supported media files");
    // The FLAC family comes first among the families, with its pattern in capitals in the
    // description.
    EXPECT_EQ(filters[1].description, "FLAC files (*.FLAC)");
    EXPECT_EQ(filters[1].patterns, "*.flac");
    EXPECT_EQ(filters.back().patterns, "*.*");
    std::string families;
    // Joins the patterns of every filter between the first and the last with ';'; the first filter
    // must be exactly this join.
    for (size_t i = 1; i + 1 < filters.size(); ++i)
        families += (i > 1 ? ";" : "") + filters[i].patterns;
    EXPECT_EQ(filters.front().patterns, families);
    // Wrapping both sides in ';' means each pattern matches only as a whole entry, never as part
    // of a longer one.
    for (const char* pattern : {"*.flac", "*.mp3", "*.ogg", "*.oga", "*.opus", "*.m4a", "*.m4b",
                                "*.wv", "*.wav", "*.aiff", "*.aif", "*.w64", "*.wma", "*.ape"})
        EXPECT_NE((";" + families + ";").find(std::string(";") + pattern + ";"), std::string::npos)
            << pattern;
    std::lock_guard played(mutex_);
    // Only a reached the player: Add files plays nothing, and Play files asked for its one file.
    EXPECT_EQ(played_, std::vector<std::string>{a});
}

TEST_F(FileTaskTest, LoadPlaylistStopsAtTheFirstFileThatIsNoPlaylist) {
    // Writes a one-item playlist in the program's own format with CRLF line ends; the item's path
    // does not have to exist.
    auto playlistFile = [&](const std::string& name, const std::string& path) {
        std::ofstream(music_ / name)
            << "<QUORVEL_PLAYLIST 0.3\r\n  <PLAYLIST_ITEM 0\r\n"
            << "    TYPE FLAC\r\n    FILEPATH \"" << path << "\"\r\n  >\r\n>\r\n";
        return (music_ / name).string();
    };
    fs::create_directories(music_);
    const std::string one = playlistFile("one.qpl", "/m/1.flac");
    const std::string damaged = Touch("damaged.qpl");
    const std::string three = playlistFile("three.qpl", "/m/3.flac");
    OpenWindow();
    List().AddFile((folder_ / "old.flac").string());
    // The damaged middle file stops the load: one.qpl's row replaces old.flac, and three.qpl gives
    // no row.
    ui_.openAnswers = {{one, damaged, three}};

    RunTask(res::kCmdLoadPlaylist);

    EXPECT_EQ(RowPaths(), std::vector<std::string>{"/m/1.flac"});
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0].caption, "Quorvel error");
    EXPECT_EQ(ui_.messages[0].text, "Quorvel was unable to load:\n" + damaged);
    EXPECT_TRUE(ui_.messages[0].hadOwner);
    EXPECT_EQ(ui_.openDialogs[0].title, "Load playlist");
    EXPECT_EQ(ui_.openDialogs[0].defaultExtension, "qpl");
}

TEST_F(FileTaskTest, ClosingTheProgressWindowWhileAddingKeepsTheRowsAddedSoFar) {
    // The quick files sit at the top level and the slow ones in b, so by path order all five quick
    // rows arrive before the first slow read blocks the worker.
    std::vector<std::string> quick;
    for (int i = 0; i < 5; ++i) quick.push_back(Touch("a" + std::to_string(i) + ".flac"));
    for (int i = 0; i < 20; ++i) Touch("b/slow" + std::to_string(i) + ".flac");
    OpenWindow();
    ui_.folderAnswers = {music_.string()};

    state_.handle->SendCommand(res::kCmdAddFolder);
    // Waits until the progress window is up and exactly the five quick rows are in, so the cancel
    // lands while a slow read is held.
    ASSERT_TRUE(ServeUntil([&] {
        return state_.fileProgress && List().model().count() == static_cast<int>(quick.size());
    }));
    // Application-modal: while the window is up, the rest of the program takes no input.
    EXPECT_TRUE(state_.fileProgress->windowModality() == Qt::ApplicationModal);
    state_.fileProgress->close();  // the close box cancels

    ASSERT_TRUE(ServeUntil([&] { return !state_.fileTask.busy() && !state_.fileProgress; }));
    // Opened only after the task has ended, which frees any reader still held; whatever it reads
    // must not become a row.
    gate_.Open();
    // Nothing read after the cancel arrives later.
    ServeUntil([] { return false; }, 200);
    EXPECT_EQ(RowPaths(), quick);
    EXPECT_EQ(settings_->ReadInt("quorvel", "file_prog_wnd_y", -1), 50);
}

TEST_F(FileTaskTest, ACancelledDialogRequestsNothing) {
    Touch("a.flac");
    OpenWindow();
    // No answers are queued, so every dialog comes back cancelled; only the two folder commands
    // use the folder dialog.
    for (int id : {res::kCmdAddFolder, res::kCmdPlayFolder, res::kCmdAddFiles, res::kCmdPlayFiles,
                   res::kCmdLoadPlaylist})
        state_.handle->SendCommand(id);
    // There is no condition to wait for, so a fixed 200 ms passes to show that no task starts
    // late.
    ServeUntil([] { return false; }, 200);
    EXPECT_EQ(List().model().count(), 0);
    EXPECT_FALSE(state_.fileTask.busy());
    EXPECT_EQ(ui_.folderDialogs, (std::vector<std::string>{"Add folder", "Play folder"}));
}

TEST_F(FileTaskTest, ExitDuringATaskEndsTheWorkerAndKeepsTheRowsAdded) {
    for (int i = 0; i < 3; ++i) Touch("a" + std::to_string(i) + ".flac");
    for (int i = 0; i < 5; ++i) Touch("b/slow" + std::to_string(i) + ".flac");
    OpenWindow();
    ui_.folderAnswers = {music_.string()};
    state_.handle->SendCommand(res::kCmdAddFolder);
    // The three quick rows are in while the worker is held at the first slow file.
    ASSERT_TRUE(ServeUntil([&] { return List().model().count() == 3; }));

    // The gate is opened from another thread because Exit blocks this one; the 100 ms delay lets
    // Exit begin while the reader is still held.
    std::thread opener([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        gate_.Open();
    });
    Exit();
    opener.join();
    // The autosaved playlist holds what was in the list.
    std::ifstream saved(folder_ / "quorvel.qpl");
    std::string text((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
    // a2.flac is the last quick file, so finding it shows the rows added before the exit were
    // saved.
    EXPECT_NE(text.find("a2.flac"), std::string::npos);
}

}  // namespace

// ---- other programs' playlists ---------------------------------------------------------

TEST_F(FileTaskTest, LoadedPlaylistsOfOtherProgramsGiveTheRowsTheirFilesGiveWhenAdded) {
    // c is named é, so the PLS and XSPF entries %C3%A9 must be percent-decoded as UTF-8 to find
    // it.
    const std::string a = Touch("a.flac"), b = Touch("sub/b c.flac"), c = Touch("é.flac");
    Touch("not audio.txt");
    // Relative entries are resolved against the playlist's folder; besides a, this list holds a
    // web address, a missing file, a text file and a folder.
    std::ofstream(music_ / "list.m3u8")
        << "#EXTM3U\r\n#EXTINF:1,x\r\na.flac\r\nhttp://s.example/\r\n"
        << "gone.flac\r\nnot audio.txt\r\nsub\r\n";
    std::ofstream(music_ / "list.pls")
        << "[playlist]\nFile1=file://" << music_.string() << "/sub/b%20c.flac\nFile2=%C3%A9.flac\n";
    std::ofstream(music_ / "list.xspf") << "<playlist><trackList><track><location>%C3%A9.flac"
                                        << "</location></track></trackList></playlist>";
    OpenWindow();
    List().AddFile((folder_ / "old.flac").string());
    ui_.openAnswers = {{(music_ / "list.m3u8").string(), (music_ / "list.pls").string(),
                        (music_ / "list.xspf").string()}};

    RunTask(res::kCmdLoadPlaylist);

    // A file no tagger reads is left out and told as it is when added, in a box of its own
    // once the task ends; the others are told once, before it.
    EXPECT_EQ(RowPaths(), (std::vector<std::string>{a, b, c}));
    // The box for the refused text file comes only at the task's end, after the summary box, so
    // the wait is for both.
    ASSERT_TRUE(ServeUntil([&] { return ui_.messages.size() >= 2; }));
    ASSERT_EQ(ui_.messages.size(), 2u);
    EXPECT_NE(ui_.messages[1].text.find("1 file could not be added"), std::string::npos)
        << ui_.messages[1].text;
    EXPECT_EQ(ui_.messages[0].caption, "Quorvel");
    // The skipped entries of all three playlists are summed into one box with the plain caption.
    EXPECT_EQ(ui_.messages[0].text,
              "4 entries of the playlist were not added: 1 web address (only files on this "
              "computer are played), 2 missing files, 1 folder.");
    const std::string filters = ui_.openDialogs[0].filters[0].patterns;
    // The load dialog's first filter joins the program's own format with the four others.
    EXPECT_EQ(filters, "*.qpl;*.m3u;*.m3u8;*.pls;*.xspf");

    // The rows are those of the same files added by hand.
    std::vector<std::vector<std::string>> loaded;
    // Every cell of every row is captured, so the comparison covers all columns, not only the
    // path.
    for (int row = 0; row < List().model().count(); ++row) {
        loaded.emplace_back();
        for (int column = 0; column < playlist::kColumnCount; ++column)
            loaded.back().emplace_back(List().model().cell(row, column));
    }
    // Clearing the list and adding the three files by hand gives the rows that the loaded ones
    // must match cell for cell.
    List().Clear();
    for (const std::string& file : {a, b, c}) List().AddFile(file);
    for (int row = 0; row < List().model().count(); ++row)
        for (int column = 0; column < playlist::kColumnCount; ++column)
            EXPECT_EQ(loaded[static_cast<size_t>(row)][static_cast<size_t>(column)],
                      List().model().cell(row, column));
}

TEST_F(FileTaskTest, AMalformedXspfStopsTheLoadWithItsReason) {
    const std::string a = Touch("a.flac");
    std::ofstream(music_ / "one.m3u") << a << "\n";
    // The XSPF stops right after its opening tags, so parsing it as XML fails.
    std::ofstream(music_ / "bad.xspf") << "<playlist><trackList><track>";
    OpenWindow();
    ui_.openAnswers = {{(music_ / "one.m3u").string(), (music_ / "bad.xspf").string(),
                        (music_ / "one.m3u").string()}};

    RunTask(res::kCmdLoadPlaylist);

    // The first one.m3u adds a; the bad XSPF stops the load, so the second one.m3u adds nothing.
    EXPECT_EQ(RowPaths(), std::vector<std::string>{a});
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0].caption, "Quorvel error");
    EXPECT_EQ(ui_.messages[0].text.rfind("Quorvel was unable to load:\n" +
                                             (music_ / "bad.xspf").string() +
                                             "\nIt is not well-formed XML (line 1",
                                         0),
              0u)
        << ui_.messages[0].text;
}

TEST_F(FileTaskTest, DroppedAndForwardedPlaylistsAddTheirFiles) {
    const std::string a = Touch("a.flac"), b = Touch("b.flac");
    // The extension is in capitals and is still recognised as M3U; the web address is skipped.
    std::ofstream(music_ / "list.M3U") << "a.flac\nb.flac\nhttp://s.example/\n";
    OpenWindow();

    state_.playlistView->DropFiles({(music_ / "list.M3U").string(), b});
    // The dropped playlist expands in place to a and b, and the dropped b follows them.
    EXPECT_EQ(RowPaths(), (std::vector<std::string>{a, b, b}));
    state_.playlistView->QueueFile((music_ / "list.M3U").string());
    // After FinishQueuedFiles the queued playlist's two rows are in, behind the dropped ones.
    state_.playlistView->FinishQueuedFiles();
    EXPECT_EQ(RowPaths(), (std::vector<std::string>{a, b, b, a, b}));

    // Each load tells its skipped entry once, after the drop or command is over.
    ASSERT_TRUE(ServeUntil([&] { return ui_.messages.size() >= 2; }));
    EXPECT_EQ(ui_.messages[0].text,
              "1 entry of the playlist was not added: 1 web address (only files on this "
              "computer are played).");
}

TEST_F(FileTaskTest, SavePlaylistWritesTheFormatTheNameAsksFor) {
    const std::string a = Touch("a.flac"), b = Touch("sub/b.flac");
    OpenWindow();
    List().AddFile(a);
    List().AddFile(b);
    // A name without an extension is written in the program's own format.
    const std::vector<std::pair<std::string, std::string>> saves = {
        {"saved.m3u8", "#EXTM3U\n"},
        {"saved.pls", "[playlist]\n"},
        {"saved.xspf", "<?xml"},
        {"saved.qpl", "<QUORVEL_PLAYLIST 0.3"},
        {"saved", "<QUORVEL_PLAYLIST 0.3"}};
    for (const auto& [name, start] : saves) {
        SCOPED_TRACE(name);
        ui_.saveAnswers = {(music_ / name).string()};
        // Saving runs at once: the file is read right after the command, with no task to wait for.
        state_.handle->SendCommand(res::kCmdSavePlaylist);
        std::ifstream in(music_ / name, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(text.rfind(start, 0), 0u);
        // What was saved loads back as the same rows.
        ui_.openAnswers = {{(music_ / name).string()}};
        // Each load replaces the rows, so every round checks for exactly a and b again.
        RunTask(res::kCmdLoadPlaylist);
        EXPECT_EQ(RowPaths(), (std::vector<std::string>{a, b}));
    }
    std::vector<std::string> descriptions;
    for (const kit::FileFilter& filter : ui_.saveDialogs.at(0).filters)
        descriptions.push_back(filter.description);
    // The save dialog offers the program's own format first and ends with all files.
    EXPECT_EQ(descriptions,
              (std::vector<std::string>{"Quorvel playlists (*.QPL)", "M3U8 playlists (*.M3U8)",
                                        "PLS playlists (*.PLS)", "XSPF playlists (*.XSPF)",
                                        "All files (*.*)"}));
    // No save and no load in the loop raised a box.
    EXPECT_TRUE(ui_.messages.empty());
}
