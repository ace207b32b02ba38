// The main window's commands for the track windows: View artwork toggles the artwork window
// and its check mark, the playlist's Properties and Preview artwork items open their
// windows for the selected rows, and closing the program closes them all.
#include <QAction>
#include <QMenu>

#include "playlist/playlist_menus.h"
#include "tests/unit/app/main_window_fixture.h"

namespace app_test {
namespace {

class TrackWindowsCommandsTest : public MainWindowTest {
  protected:
    playlist::Playlist& List() { return state_.playlistView->playlist(); }
};

TEST_F(TrackWindowsCommandsTest, ViewArtworkTogglesTheWindowAndItsCheckMark) {
    MainDialog* window = Open();
    ASSERT_TRUE(state_.menu->IsEnabled(res::kCmdViewArtwork));
    window->SendCommand(res::kCmdViewArtwork);
    ASSERT_FALSE(state_.artwork.isNull());
    EXPECT_TRUE(state_.menu->IsChecked(res::kCmdViewArtwork));
    window->SendCommand(res::kCmdViewArtwork);
    EXPECT_TRUE(state_.artwork.isNull() || state_.artwork->IsDestroyed());
    EXPECT_FALSE(state_.menu->IsChecked(res::kCmdViewArtwork));
    // Escape in the artwork window takes the check mark too.
    window->SendCommand(res::kCmdViewArtwork);
    ASSERT_FALSE(state_.artwork.isNull());
    state_.artwork->SendCommand(res::kCmdCancel);
    EXPECT_FALSE(state_.menu->IsChecked(res::kCmdViewArtwork));
    EXPECT_EQ(Int("artwork_wnd_w"), 300);
}

TEST_F(TrackWindowsCommandsTest, PlaylistItemsOpenTheWindowsForTheSelectedRows) {
    MainDialog* window = Open();
    List().AddFile("/m/a.flac");
    List().AddFile("/m/b.flac");
    // Nothing selected: nothing opens.
    window->SendCommand(res::kCmdProperties);
    window->SendCommand(res::kCmdPreviewArtwork);
    EXPECT_TRUE(state_.properties.isNull());
    EXPECT_TRUE(state_.previewArtwork.isNull());

    List().SelectAll();
    state_.playlistView->ShowContextMenu(QPoint(0, 0));
    QMenu* menu = state_.playlistView->contextMenu();
    EXPECT_TRUE(playlist::FindMenuAction(menu, playlist::kMenuProperties)->isEnabled());
    EXPECT_TRUE(playlist::FindMenuAction(menu, playlist::kMenuPreviewArtwork)->isEnabled());
    menu->hide();
    playlist::FindMenuAction(menu, playlist::kMenuProperties)->trigger();
    ASSERT_FALSE(state_.properties.isNull());
    // BlankTags reads every ".flac" path: two blocks with an empty row between.
    ASSERT_TRUE(ServeUntil([&] { return state_.properties->RowCount() == 33; }));
    EXPECT_EQ(state_.properties->Cell(15, 1).substr(0, 3), "/m/");
    playlist::FindMenuAction(menu, playlist::kMenuPreviewArtwork)->trigger();
    ASSERT_FALSE(state_.previewArtwork.isNull());

    // The program's end closes them, their loaders joined before the plugins go.
    QPointer<windows::PropertiesWindow> properties = state_.properties;
    Exit();
    EXPECT_TRUE(ServeUntil([&] { return properties.isNull(); }));
    EXPECT_EQ(Int("properties_wnd_w"), 640);
}

}  // namespace
}  // namespace app_test
