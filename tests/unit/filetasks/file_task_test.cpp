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
    bool open = false;
    void Open() {
        std::lock_guard lock(mutex);
        open = true;
        opened.notify_all();
    }
    void Wait() {
        std::unique_lock lock(mutex);
        opened.wait_for(lock, std::chrono::seconds(20), [this] { return open; });
    }
};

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
        env.playlistOptions.createTagger = [this](const char* path) -> quorvel::TagReader* {
            if (std::string(path).find("slow") != std::string::npos) gate_.Wait();
            return BlankTagsForFlac(path);
        };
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

    std::string Touch(const std::string& relative) {
        fs::path path = music_ / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path) << "x";
        return path.string();
    }

    playlist::Playlist& List() { return state_.playlistView->playlist(); }

    std::vector<std::string> RowPaths() {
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
        ASSERT_TRUE(ServeUntil([&] { return !state_.fileTask.busy() && !state_.fileProgress; }));
    }

    bool ServeUntil(const std::function<bool()>& done, int limitMs = 20000) {
        QElapsedTimer clock;
        clock.start();
        while (!done()) {
            if (clock.elapsed() > limitMs) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        return true;
    }

    fs::path music_;
    Gate gate_;
    std::mutex mutex_;
    std::vector<std::string> played_;
};

TEST_F(FileTaskTest, AddFolderAppendsTheScannedFilesInPathOrderBehindTheRows) {
    const std::vector<std::string> expected = {Touch(".hidden/h.flac"), Touch("A b/1.flac"),
                                               Touch("A/2.flac"), Touch("a3.flac"),
                                               Touch("sub/deeper/e.flac")};
    Touch("c.wav");
    Touch("noext");
    OpenWindow();
    List().AddFile((folder_ / "before.flac").string());
    ui_.folderAnswers = {music_.string() + "/"};

    RunTask(res::kCmdAddFolder);

    ASSERT_EQ(ui_.folderDialogs, std::vector<std::string>{"Add folder"});
    std::vector<std::string> rows = RowPaths();
    ASSERT_EQ(rows.size(), expected.size() + 1);
    EXPECT_EQ(rows.front(), (folder_ / "before.flac").string());
    EXPECT_EQ(std::vector<std::string>(rows.begin() + 1, rows.end()), expected);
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
        state_.handle->player()->playQueue().push_back((folder_ / "old.flac").string());
    }
    ui_.folderAnswers = {music_.string()};

    RunTask(res::kCmdPlayFolder);

    EXPECT_EQ(RowPaths(), (std::vector<std::string>{first, second}));
    PlayerLockGuard lock(PlayerLock());
    EXPECT_TRUE(state_.handle->player()->playQueue().empty());
    std::lock_guard played(mutex_);
    EXPECT_EQ(played_, std::vector<std::string>{first});
}

TEST_F(FileTaskTest, FileCommandsKeepTheDialogsOrderAndSkipWhatCannotBeRead) {
    const std::string b = Touch("b.flac"), a = Touch("a.flac"), text = Touch("notes.txt");
    OpenWindow();
    ui_.openAnswers = {{b, text, a}, {a}};

    RunTask(res::kCmdAddFiles);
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
    EXPECT_EQ(filters[1].description, "FLAC files (*.FLAC)");
    EXPECT_EQ(filters[1].patterns, "*.flac");
    EXPECT_EQ(filters.back().patterns, "*.*");
    std::string families;
    for (size_t i = 1; i + 1 < filters.size(); ++i)
        families += (i > 1 ? ";" : "") + filters[i].patterns;
    EXPECT_EQ(filters.front().patterns, families);
    for (const char* pattern : {"*.flac", "*.mp3", "*.ogg", "*.oga", "*.opus", "*.m4a", "*.m4b",
                                "*.wv", "*.wav", "*.aiff", "*.aif", "*.w64", "*.wma", "*.ape"})
        EXPECT_NE((";" + families + ";").find(std::string(";") + pattern + ";"),
                  std::string::npos)
            << pattern;
    std::lock_guard played(mutex_);
    EXPECT_EQ(played_, std::vector<std::string>{a});
}

TEST_F(FileTaskTest, LoadPlaylistStopsAtTheFirstFileThatIsNoPlaylist) {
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
    std::vector<std::string> quick;
    for (int i = 0; i < 5; ++i) quick.push_back(Touch("a" + std::to_string(i) + ".flac"));
    for (int i = 0; i < 20; ++i) Touch("b/slow" + std::to_string(i) + ".flac");
    OpenWindow();
    ui_.folderAnswers = {music_.string()};

    state_.handle->SendCommand(res::kCmdAddFolder);
    ASSERT_TRUE(ServeUntil([&] {
        return state_.fileProgress && List().model().count() == static_cast<int>(quick.size());
    }));
    EXPECT_TRUE(state_.fileProgress->windowModality() == Qt::ApplicationModal);
    state_.fileProgress->close();  // the close box cancels

    ASSERT_TRUE(ServeUntil([&] { return !state_.fileTask.busy() && !state_.fileProgress; }));
    gate_.Open();
    // Nothing read after the cancel arrives later.
    ServeUntil([] { return false; }, 200);
    EXPECT_EQ(RowPaths(), quick);
    EXPECT_EQ(settings_->ReadInt("quorvel", "file_prog_wnd_y", -1), 50);
}

TEST_F(FileTaskTest, ACancelledDialogRequestsNothing) {
    Touch("a.flac");
    OpenWindow();
    for (int id : {res::kCmdAddFolder, res::kCmdPlayFolder, res::kCmdAddFiles, res::kCmdPlayFiles,
                   res::kCmdLoadPlaylist})
        state_.handle->SendCommand(id);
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
    ASSERT_TRUE(ServeUntil([&] { return List().model().count() == 3; }));

    std::thread opener([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        gate_.Open();
    });
    Exit();
    opener.join();
    // The autosaved playlist holds what was in the list.
    std::ifstream saved(folder_ / "quorvel.qpl");
    std::string text((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("a2.flac"), std::string::npos);
}

}  // namespace
