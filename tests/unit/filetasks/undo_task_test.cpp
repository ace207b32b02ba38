// Each file task is one undo step, however many batches it appends: undone, the list, the
// selection, the current row and the queue are as before the task; redone, as after it.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <filesystem>
#include <fstream>
#include <functional>

#include "main_window_fixture.h"
#include "playlist/columns.h"
#include "playlist/editing.h"

namespace {

namespace fs = std::filesystem;
using namespace app_test;

class UndoTaskTest : public MainWindowTest {
  protected:
    playlist::Playlist& List() { return state_.playlistView->playlist(); }

    std::string Touch(const std::string& relative) {
        fs::path path = folder_ / "music" / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path) << "x";
        return path.string();
    }

    struct Shot {
        std::vector<std::string> paths;
        std::vector<int> selected;
        int current = 0;
        std::vector<std::string> queue;
        bool operator==(const Shot&) const = default;
    };
    Shot Take() {
        static const int column = playlist::ColumnByCommand(playlist::kFilePathColumnId);
        Shot shot;
        for (int row = 0; row < List().model().count(); ++row)
            shot.paths.emplace_back(List().model().cell(row, column));
        shot.selected = List().SelectedRows();
        PlayerLockGuard lock(PlayerLock());
        shot.current = state_.handle->player()->currentIndex();
        shot.queue = state_.handle->player()->playQueue();
        return shot;
    }

    void RunTask(int id) {
        state_.handle->SendCommand(id);
        // The worker notices the request within 50 ms; a task that has not started then
        // has not ended either.
        QElapsedTimer clock;
        clock.start();
        ServeUntil([&] { return state_.fileTask.busy() || clock.elapsed() > 150; });
        ASSERT_TRUE(ServeUntil([&] { return !state_.fileTask.busy() && !state_.fileProgress; }));
    }
};

TEST_F(UndoTaskTest, EachFileTaskIsOneStepUndoneAndRedoneWhole) {
    struct Case {
        int command;
        const char* name;
        bool folder;  // answered with the folder, else with the files
    } cases[] = {
        {res::kCmdPlayFolder, "Play folder", true},      {res::kCmdPlayFiles, "Play files", false},
        {res::kCmdAddFolder, "Add folder", true},        {res::kCmdAddFiles, "Add files", false},
        {res::kCmdLoadPlaylist, "Load playlist", false},
    };
    std::vector<std::string> found;
    for (int i = 0; i < 40; ++i) found.push_back(Touch("new/" + std::to_string(100 + i) + ".flac"));
    const std::string saved = (folder_ / "saved.qpl").string();
    Open(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        List().Clear();
        for (int i = 0; i < 5; ++i) List().AddFile(Touch("old/" + std::to_string(i) + ".flac"));
        List().SyncPaths();
        List().Renumber();
        if (c.command == res::kCmdLoadPlaylist) {
            // A saved list of the new files, loaded in place of the old ones.
            List().AddFile(found[0]);
            List().AddFile(found[1]);
            ASSERT_TRUE(List().WriteFile(saved));
            List().SelectOnly({5, 6}, 5);
            playlist::DeleteSelected(List());
        }
        {
            PlayerLockGuard lock(PlayerLock());
            state_.handle->player()->SetCurrentTrack(2);
            state_.handle->player()->playQueue() = {Touch("old/4.flac")};
        }
        List().SelectOnly({1, 3}, 3);
        const Shot before = Take();
        const size_t stepsBefore = List().history().undoCount();
        if (c.folder)
            ui_.folderAnswers = {(folder_ / "music" / "new").string() + "/"};
        else
            ui_.openAnswers = {c.command == res::kCmdLoadPlaylist ? std::vector{saved} : found};
        RunTask(c.command);
        {
            // What a Play task started is not part of the comparison.
            PlayerLockGuard lock(PlayerLock());
            state_.handle->player()->StopPlayback();
        }
        const Shot after = Take();
        ASSERT_NE(after.paths, before.paths);
        EXPECT_EQ(List().history().undoName(), c.name);
        EXPECT_EQ(List().history().undoCount(), stepsBefore + 1);

        ASSERT_TRUE(List().Undo());
        EXPECT_TRUE(Take() == before);
        EXPECT_EQ(Take().paths, before.paths);
        ASSERT_TRUE(List().Redo());
        EXPECT_EQ(Take().paths, after.paths);
        EXPECT_TRUE(Take() == after);
    }
}

}  // namespace
