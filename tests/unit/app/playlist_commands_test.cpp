// The playlist's commands as the main window receives them: menu items, the sort menu and
// the header click reach the same sorting; the save command asks through the UI services.
#include <gtest/gtest.h>

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <fstream>
#include <sstream>

#include "playlist/playlist_menus.h"
#include "playlist/playlist_table.h"
#include "tests/unit/app/main_window_fixture.h"

namespace app_test {
namespace {

// Table column of the title, the index the header passes to sectionClicked for that column.
constexpr int kTitle = 2;

// Paths and Current read the Player under its lock, because playlist commands must keep the
// Player's path list and current index in step with the rows; Choose sends a command id as a menu
// item would.
class PlaylistCommandsTest : public MainWindowTest {
  protected:
    playlist::Playlist& List() { return state_.playlistView->playlist(); }
    // Rows whose titles are empty: their paths tell them apart.
    void AddPaths(const std::vector<std::string>& paths) {
        // AddFile appends rows in order and keeps duplicate paths.
        for (const std::string& p : paths) List().AddFile(p);
    }
    std::vector<std::string> Paths() {
        PlayerLockGuard lock(PlayerLock());
        return state_.handle->player()->pathList();
    }
    void Choose(int id) { state_.handle->SendCommand(id); }
    int Current() {
        PlayerLockGuard lock(PlayerLock());
        return state_.handle->player()->currentIndex();
    }
};

TEST_F(PlaylistCommandsTest, EditCommandsChangeRowsAndKeepThePathsInStep) {
    Open();
    AddPaths({"/m/c.flac", "/m/a.flac", "/m/b.flac", "/m/a.flac"});
    // Brings the Player's paths in step with the rows, so index 2 names b in both when the current
    // track is set.
    List().SyncPaths();
    List().Renumber();
    {
        PlayerLockGuard lock(PlayerLock());
        state_.handle->player()->SetCurrentTrack(2);  // b
    }
    // Reversing c,a,b,a gives a,b,a,c; b moves from index 2 to 1 and the current index follows it.
    Choose(res::kCmdReversePlaylist);
    EXPECT_EQ(Paths(),
              (std::vector<std::string>{"/m/a.flac", "/m/b.flac", "/m/a.flac", "/m/c.flac"}));
    EXPECT_EQ(Current(), 1);
    // Only the later a is dropped: a,b,a,c becomes a,b,c and b stays current at row 1.
    Choose(res::kCmdRemoveDuplicateEntries);
    EXPECT_EQ(Paths(), (std::vector<std::string>{"/m/a.flac", "/m/b.flac", "/m/c.flac"}));

    Choose(res::kCmdSelectCurrent);
    EXPECT_EQ(List().SelectedRows(), std::vector<int>{1});
    // Moving row 1 up gives b,a,c; moving down then restores a,b,c with the selection following b,
    // so the queue gets b.
    Choose(res::kCmdMoveSelectedUp);
    EXPECT_EQ(Paths(), (std::vector<std::string>{"/m/b.flac", "/m/a.flac", "/m/c.flac"}));
    Choose(res::kCmdMoveSelectedDown);
    Choose(res::kCmdQueueSelected);
    {
        PlayerLockGuard lock(PlayerLock());
        EXPECT_EQ(state_.handle->player()->playQueue(), playback::PlayQueue{"/m/b.flac"});
    }
    // Inverting {1} in three rows selects rows 0 and 2; cropping keeps only those, a and c.
    Choose(res::kCmdInvertSelection);
    EXPECT_EQ(List().SelectedRows(), (std::vector<int>{0, 2}));
    Choose(res::kCmdCropSelected);
    EXPECT_EQ(Paths(), (std::vector<std::string>{"/m/a.flac", "/m/c.flac"}));
    Choose(res::kCmdSelectAll);
    Choose(res::kCmdRemoveSelected);
    EXPECT_TRUE(Paths().empty());

    // None of them minds an empty playlist.
    for (int id :
         {res::kCmdReversePlaylist, res::kCmdRandomizePlaylist, res::kCmdSelectCurrent,
          res::kCmdInvertSelection, res::kCmdMoveAfterCurrent, res::kCmdMoveSelectedUp,
          res::kCmdMoveSelectedDown, res::kCmdRemoveMissingFiles, res::kCmdRemoveDuplicateEntries,
          res::kCmdQueueSelected, res::kCmdCropSelected, res::kCmdSortMenu})
        Choose(id);
    // After the loop the playlist still has no rows, so none of the commands added one.
    EXPECT_EQ(List().model().count(), 0);
}

TEST_F(PlaylistCommandsTest, SortMenuHeaderClickAndCommandReachTheSameSort) {
    Open();
    AddPaths({"/m/b.flac", "/m/c.flac", "/m/a.flac"});
    // Maps the file-path column id to its table column, so the header click below hits the column
    // the menu item sorted.
    const int pathColumn = playlist::ColumnByCommand(playlist::kFilePathColumnId);
    playlist::PlaylistView& view = *state_.playlistView;
    // Shown, so the sort menu can become visible on the command.
    view.show();

    Choose(res::kCmdSortMenu);
    EXPECT_TRUE(ServeUntil([&] { return view.sortMenu()->isVisible(); }));
    EXPECT_FALSE(playlist::FindMenuAction(view.sortMenu(), playlist::kMenuSortTitle)->isEnabled());
    playlist::FindMenuAction(view.sortMenu(), 40180)->trigger();  // "File path"
    view.sortMenu()->hide();
    // The menu's file-path sort is ascending: b,c,a becomes a,b,c.
    EXPECT_EQ(Paths(), (std::vector<std::string>{"/m/a.flac", "/m/b.flac", "/m/c.flac"}));

    // The header click is the same column's second sort: descending.
    emit view.table().horizontalHeader()->sectionClicked(pathColumn);
    // The second sort on that column turns a,b,c into c,b,a.
    EXPECT_EQ(Paths(), (std::vector<std::string>{"/m/c.flac", "/m/b.flac", "/m/a.flac"}));
    // A title sort is that column's first: ascending (untagged, the rows go by file name).
    emit view.table().horizontalHeader()->sectionClicked(kTitle);
    EXPECT_EQ(Paths(), (std::vector<std::string>{"/m/a.flac", "/m/b.flac", "/m/c.flac"}));
    // The sort state now names the title column, and that column's first click sorted ascending.
    EXPECT_EQ(List().sortState().sortColumn, kTitle);
}

TEST_F(PlaylistCommandsTest, ContextMenuRemoveCropAndQueueAreAvailable) {
    Open();
    AddPaths({"/m/a.flac", "/m/b.flac", "/m/c.flac"});
    playlist::PlaylistView& view = *state_.playlistView;
    // Selects row 1 only, b, with 1 as its second argument.
    List().SelectOnly({1}, 1);
    view.ShowContextMenu(QPoint(0, 0));
    for (int id : {playlist::kMenuRemove, playlist::kMenuCrop, playlist::kMenuQueue})
        EXPECT_TRUE(playlist::FindMenuAction(view.contextMenu(), id)->isEnabled()) << id;
    playlist::FindMenuAction(view.contextMenu(), playlist::kMenuQueue)->trigger();
    // Queue runs before crop, while b is selected; crop then keeps b alone, and the queue still
    // holds b.
    playlist::FindMenuAction(view.contextMenu(), playlist::kMenuCrop)->trigger();
    view.contextMenu()->hide();
    EXPECT_EQ(Paths(), std::vector<std::string>{"/m/b.flac"});
    PlayerLockGuard lock(PlayerLock());
    EXPECT_EQ(state_.handle->player()->playQueue(), playback::PlayQueue{"/m/b.flac"});
}

TEST_F(PlaylistCommandsTest, SavePlaylistWritesTheChosenFileAndSaysWhenItCannot) {
    Open();
    AddPaths({"/m/b.flac", "/m/a.flac"});
    // No answers are queued yet, so the recorded dialog returns nothing, which counts as a cancel.
    Choose(res::kCmdSavePlaylist);  // cancelled: nothing written, nothing said
    ASSERT_EQ(ui_.saveDialogs.size(), 1u);
    const kit::RecordingUiServices::SaveDialog& dialog = ui_.saveDialogs[0];
    EXPECT_TRUE(dialog.hadOwner);
    EXPECT_EQ(dialog.title, "Save playlist");
    // The program's own format first, as the default; the other formats follow.
    ASSERT_EQ(dialog.filters.size(), 5u);
    EXPECT_EQ(dialog.filters[0].description, "Quorvel playlists (*.QPL)");
    EXPECT_EQ(dialog.filters[0].patterns, "*.qpl");
    EXPECT_EQ(dialog.filters[1].patterns, "*.m3u8");
    EXPECT_EQ(dialog.filters[4].description, "All files (*.*)");
    EXPECT_EQ(dialog.filters[4].patterns, "*.*");
    EXPECT_EQ(dialog.defaultExtension, "qpl");
    EXPECT_TRUE(ui_.messages.empty());

    const std::string target = (folder_ / "saved.qpl").string();
    // The first answer is a writable file; the second lies in a folder that does not exist, so the
    // next save after it fails.
    ui_.saveAnswers = {target, (folder_ / "no such folder" / "x.qpl").string()};
    Choose(res::kCmdSavePlaylist);
    std::ifstream file(target, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    // rfind with position 0 matches only at the start, so these checks test a prefix.
    EXPECT_EQ(text.str().rfind("<QUORVEL_PLAYLIST 0.3\r\n", 0), 0u);
    // Rows are written in playlist order, b before a, not sorted by path.
    EXPECT_LT(text.str().find("FILEPATH /m/b.flac"), text.str().find("FILEPATH /m/a.flac"));
    EXPECT_TRUE(ui_.messages.empty());

    // Takes the second answer, whose write fails, so exactly one error message is recorded.
    Choose(res::kCmdSavePlaylist);
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0].caption, "Quorvel error");
    EXPECT_EQ(ui_.messages[0].text.rfind("Quorvel could not save the playlist", 0), 0u);
}

TEST_F(PlaylistCommandsTest, WebsiteOpensTheProductsAddress) {
    Open();
    Choose(res::kCmdWebsite);
    // The address goes through the URL service alone; nothing is recorded as opened.
    ASSERT_EQ(ui_.urls.size(), 1u);
    EXPECT_EQ(ui_.urls[0].rfind("https://", 0), 0u);
    EXPECT_TRUE(ui_.opened.empty());
}

}  // namespace
}  // namespace app_test
