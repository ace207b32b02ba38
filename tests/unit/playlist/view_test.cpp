// The playlist window: column layout and colours kept in the settings, menus, row dragging,
// dropped files, keys and wheel, opening a file's folder, and the autosaved playlist.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QUrl>
#include <QWheelEvent>
#include <filesystem>
#include <fstream>

#include "audio_fixtures.h"
#include "fake_tags.h"
#include "kit/ui_services.h"
#include "playback/player.h"
#include "playback/player_lock.h"
#include "playlist/playlist_menus.h"
#include "playlist/playlist_table.h"
#include "playlist/playlist_view.h"
#include "settings/settings_file.h"
#include "text_files.h"

namespace playlist {
namespace {

using quorvel::test_support::ReadText;
using quorvel::test_support::WriteText;
using testing::FakeTagger;

// Installs the recording UI services for the whole test and removes them again, so folder opens
// land in ui.opened. Each Open builds a new view on the same settings, folder and player, so what
// a destroyed view left in the settings or the autosave is what the next Open reads.
class ViewTest : public ::testing::Test {
  protected:
    ViewTest() : settings(dir.file("quorvel.ini")) { kit::SetUi(&ui); }
    ~ViewTest() override { kit::SetUi(nullptr); }

    std::unique_ptr<PlaylistView> Open() {
        auto view = std::make_unique<PlaylistView>(nullptr, settings, dir.path() + "/", player,
                                                   PlaylistOptions{std::ref(tagger)});
        view->resize(900, 400);
        view->show();
        return view;
    }
    // One width per logical column, in column order, whatever order the header shows them in.
    std::vector<int> Widths(PlaylistView& view) {
        std::vector<int> widths;
        for (int c = 0; c < kColumnCount; ++c) widths.push_back(view.ColumnWidth(c));
        return widths;
    }
    // The logical column shown at each header slot, left to right; 0, 1, 2, … means nothing has
    // been moved.
    std::vector<int> Order(PlaylistView& view) {
        std::vector<int> order;
        QHeaderView* header = view.table().horizontalHeader();
        for (int slot = 0; slot < kColumnCount; ++slot) order.push_back(header->logicalIndex(slot));
        return order;
    }
    // Reads cell 2 of each row; the expected titles in these tests are the added paths or titles
    // set by the tests.
    std::vector<std::string> Titles(PlaylistView& view) {
        std::vector<std::string> titles;
        for (int r = 0; r < view.playlist().model().count(); ++r)
            titles.emplace_back(view.playlist().model().cell(r, 2));
        return titles;
    }
    // Sends the event to the viewport at the centre of the row's title cell, with the global
    // position mapped from that point.
    void Mouse(PlaylistView& view, QEvent::Type type, int row, Qt::MouseButton button,
               Qt::MouseButtons buttons) {
        PlaylistTable& table = view.table();
        QRect rect = table.visualRect(view.playlist().model().index(row, 2));
        QPointF pos = rect.center();
        QMouseEvent event(type, pos, table.viewport()->mapToGlobal(pos), button, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(table.viewport(), &event);
    }

    quorvel::fixtures::TempDir dir;
    SettingsFile settings;
    kit::RecordingUiServices ui;
    FakeTagger tagger;
    playback::Player player;
};

// One width per column in column order; 0 is how a hidden column reads, as the toggle tests show.
const std::vector<int> kDefaultWidths = {0,  50, 200, 200, 200, 50,  0, 0, 0,
                                         80, 0,  80,  0,   0,   100, 0, 0, 0};

TEST_F(ViewTest, FirstStartShowsTheDefaultColumnsInTableOrder) {
    auto view = Open();
    EXPECT_EQ(Widths(*view), kDefaultWidths);
    std::vector<int> identity(kColumnCount);
    for (int i = 0; i < kColumnCount; ++i) identity[static_cast<size_t>(i)] = i;
    EXPECT_EQ(Order(*view), identity);
    // The header text of column 16 is what the accessibility test checks through another role.
    EXPECT_EQ(view->table().model()->headerData(16, Qt::Horizontal).toString(), "File path");
}

// The first view's resize reaches the settings by the time the view is gone. The second view still
// starts at 200 while pl_defcol reads 1; toggling a column writes 0 there, so the third view uses
// the stored 333 and keeps the shown column at 80. Toggling once more hides it again.
TEST_F(ViewTest, DefaultSetReturnsAtStartUntilAColumnIsToggled) {
    {
        auto view = Open();
        view->table().horizontalHeader()->resizeSection(2, 333);
    }
    EXPECT_EQ(settings.ReadInt("quorvel", "pl_column_width_02", 0), 333);
    {
        auto view = Open();
        EXPECT_EQ(view->ColumnWidth(2), 200);  // pl_defcol is still 1
        view->table().horizontalHeader()->resizeSection(2, 333);
        view->ToggleColumn(40154);  // show "Genre"
        EXPECT_EQ(view->ColumnWidth(6), 80);
        EXPECT_EQ(settings.ReadInt("quorvel", "pl_defcol", 1), 0);
    }
    auto view = Open();
    EXPECT_EQ(view->ColumnWidth(2), 333);
    EXPECT_EQ(view->ColumnWidth(6), 80);
    view->ToggleColumn(40154);
    EXPECT_EQ(view->ColumnWidth(6), 0);
}

TEST_F(ViewTest, ReorderedColumnsAreStoredAndRestored) {
    std::vector<int> moved;
    {
        auto view = Open();
        QHeaderView* header = view->table().horizontalHeader();
        // Moves logical column 3 from wherever it sits to slot 0; the stored slot 0 must then read
        // 3.
        header->moveSection(header->visualIndex(3), 0);  // "Artist" first
        moved = Order(*view);
        EXPECT_EQ(moved.front(), 3);
    }
    EXPECT_EQ(settings.ReadInt("quorvel", "pl_column_order_00", -1), 3);
    auto view = Open();
    EXPECT_EQ(Order(*view), moved);
}

// Slot values repeat 5 and name 99, past the last column, so they form no permutation and the
// order falls back to columns in table order.
TEST_F(ViewTest, StoredOrderThatIsNoPermutationIsIgnored) {
    settings.WriteInt("quorvel", "pl_column_order_00", 5);
    settings.WriteInt("quorvel", "pl_column_order_01", 5);
    settings.WriteInt("quorvel", "pl_column_order_02", 99);
    auto view = Open();
    EXPECT_EQ(Order(*view).front(), 0);
}

// Without stored preferences the table is black with C0C0C0 text. The stored integers read as
// 0xRRGGBB: 0x102030 gives red 0x10, green 0x20, blue 0x30. SetColors takes background then text,
// so 0x000002 turns the text to (0, 0, 2).
TEST_F(ViewTest, ColoursComeFromThePreferences) {
    {
        auto view = Open();
        QPalette palette = view->table().palette();
        EXPECT_EQ(palette.color(QPalette::Base), QColor(0, 0, 0));
        EXPECT_EQ(palette.color(QPalette::Text), QColor(0xC0, 0xC0, 0xC0));
    }
    settings.WriteInt("preferences", "pl_bg_color", 0x102030);
    settings.WriteInt("preferences", "pl_txt_color", 0xFFEE00);
    auto view = Open();
    QPalette palette = view->table().palette();
    EXPECT_EQ(palette.color(QPalette::Base), QColor(0x10, 0x20, 0x30));
    EXPECT_EQ(palette.color(QPalette::Text), QColor(0xFF, 0xEE, 0x00));
    view->SetColors(0x000001, 0x000002);
    EXPECT_EQ(view->table().palette().color(QPalette::Text), QColor(0, 0, 2));
}

// The show/hide item for the title stays disabled; triggering the path item shows column 16 at
// 150, and "Default" puts every width back to kDefaultWidths.
TEST_F(ViewTest, HeaderMenuChecksShownColumnsAndTogglesThem) {
    auto view = Open();
    view->ShowHeaderMenu(QPoint(10, 10));
    QMenu* menu = view->headerMenu();
    EXPECT_FALSE(FindMenuAction(menu, kMenuShowHideTitle)->isEnabled());
    EXPECT_TRUE(FindMenuAction(menu, 40150)->isChecked());   // Title
    EXPECT_FALSE(FindMenuAction(menu, 40161)->isChecked());  // File path
    FindMenuAction(menu, 40161)->trigger();
    EXPECT_EQ(view->ColumnWidth(16), 150);
    FindMenuAction(menu, 40370)->trigger();  // Default
    EXPECT_EQ(Widths(*view), kDefaultWidths);
    menu->hide();
}

// A screen reader reads the list as a table: its rows, and each cell as it is shown.
TEST_F(ViewTest, AccessibleTableReadsRowsAndCellsAsShown) {
    // Two rows, read through the accessible table of the view's table widget; columns 1, 2 and 16
    // must read exactly as the model's cells.
    auto view = Open();
    view->AddFile("/known/a");
    view->AddFile("/known/b");
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(&view->table());
    ASSERT_NE(table, nullptr);
    QAccessibleTableInterface* cells = table->tableInterface();
    ASSERT_NE(cells, nullptr);
    EXPECT_EQ(cells->rowCount(), 2);
    const PlaylistModel& model = view->playlist().model();
    for (int row = 0; row < 2; ++row) {
        for (int column : {1, 2, 16}) {
            QAccessibleInterface* cell = cells->cellAt(row, column);
            ASSERT_NE(cell, nullptr) << row << " " << column;
            EXPECT_EQ(cell->text(QAccessible::Name).toStdString(), model.cell(row, column));
        }
    }
    // Makes sure the path cell compared above is not empty, so the match was not between two empty
    // strings.
    EXPECT_FALSE(model.cell(1, 16).empty());
    EXPECT_EQ(model.headerData(16, Qt::Horizontal, Qt::AccessibleTextRole).toString(), "File path");
}

// With no row selected the menu stays hidden. With row 0 selected, Copy works and sends its
// command to the main-window sink, while Paste stays disabled until the player holds a track
// clipboard.
TEST_F(ViewTest, ContextMenuNeedsASelectedRowAndEnablesPasteOnlyWithCopiedTracks) {
    auto view = Open();
    view->AddFile("/known/a");
    view->ShowContextMenu(QPoint(5, 5));
    EXPECT_FALSE(view->contextMenu()->isVisible());

    std::vector<int> sent;
    view->SetMainWindowCommandSink([&](int id) { sent.push_back(id); });
    view->playlist().SelectRows(0, 0, 0);
    view->ShowContextMenu(QPoint(5, 5));
    EXPECT_TRUE(view->contextMenu()->isVisible());
    EXPECT_FALSE(FindMenuAction(view->contextMenu(), kMenuPaste)->isEnabled());
    EXPECT_TRUE(FindMenuAction(view->contextMenu(), kMenuCopy)->isEnabled());
    FindMenuAction(view->contextMenu(), kMenuCopy)->trigger();
    view->contextMenu()->hide();
    EXPECT_EQ(sent, std::vector<int>{kCopyTracksCommand});

    {
        playback::PlayerLockGuard lock(playback::PlayerLock());
        player.SetTrackClipboard(std::make_unique<playback::TrackClipboard>("x"));
    }
    view->ShowContextMenu(QPoint(5, 5));
    EXPECT_TRUE(FindMenuAction(view->contextMenu(), kMenuPaste)->isEnabled());
    view->contextMenu()->hide();
}

// The drop names a folder and a loose file. From the folder, c.txt is left out, upper-case
// extensions count and the subfolder is searched; its files come sorted by path, then the loose
// file in drop order. The five new rows, 1 to 5, are selected and the last one is focused.
TEST_F(ViewTest, DroppedFolderAddsItsSupportedFilesSortedAndSelectsThem) {
    namespace fs = std::filesystem;
    tagger.acceptAny = true;
    const fs::path music = fs::path(dir.path()) / "music";
    for (const char* name : {"b.mp3", "a.FLAC", "c.txt", "d.OPUS", "sub/e.flac"}) {
        fs::create_directories((music / name).parent_path());
        std::ofstream(music / name) << "x";
    }
    const std::string loose = dir.file("loose.ogg");
    std::ofstream(loose) << "x";
    auto view = Open();
    view->AddFile("/known/existing");

    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(music.string())),
                  QUrl::fromLocalFile(QString::fromStdString(loose))});
    QPointF at(20, 20);
    // The enter event must be accepted, or the drop that follows would not be delivered as one.
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->table().viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->table().viewport(), &drop);

    const std::string m = music.string();
    EXPECT_EQ(Titles(*view),
              (std::vector<std::string>{"/known/existing", m + "/a.FLAC", m + "/b.mp3",
                                        m + "/d.OPUS", m + "/sub/e.flac", loose}));
    EXPECT_EQ(view->playlist().SelectedRows(), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(view->playlist().FocusedSelectedRow(), 5);
}

// The dropped file adds no row: the count stays 2, the earlier selection is cleared and the
// current index moves to row 1, the last row.
TEST_F(ViewTest, DropThatAddsNothingFocusesTheLastRow) {
    auto view = Open();
    view->AddFile("/known/a");
    view->AddFile("/known/b");
    view->playlist().SelectRows(0, 0, 0);
    view->DropFiles({dir.file("nothing-reads-this.txt")});
    EXPECT_EQ(view->playlist().model().count(), 2);
    EXPECT_TRUE(view->playlist().SelectedRows().empty());
    EXPECT_EQ(view->playlist().selection().currentIndex().row(), 1);
}

// Pressing on the selected row 1 and moving over rows 2 and 3 starts a drag; the title sink shows
// the target row counted from 1, so row index 3 reads "Move to 4". On release row 1 lands at index
// 3, and the selection follows it there.
TEST_F(ViewTest, DraggingSelectedRowsShowsTheTargetAndMovesThem) {
    auto view = Open();
    for (int i = 0; i < 5; ++i) view->AddFile("/known/" + std::to_string(i));
    std::string title;
    view->SetDragTitleSink([&](const std::string& shown) { title = shown; });
    view->playlist().SelectRows(1, 1, 1);

    Mouse(*view, QEvent::MouseButtonPress, 1, Qt::LeftButton, Qt::LeftButton);
    Mouse(*view, QEvent::MouseMove, 2, Qt::NoButton, Qt::LeftButton);
    Mouse(*view, QEvent::MouseMove, 3, Qt::NoButton, Qt::LeftButton);
    Mouse(*view, QEvent::MouseMove, 3, Qt::NoButton, Qt::LeftButton);
    EXPECT_TRUE(view->table().dragging());
    EXPECT_EQ(title, "Quorvel | Move to 4");
    Mouse(*view, QEvent::MouseButtonRelease, 3, Qt::LeftButton, Qt::NoButton);

    EXPECT_FALSE(view->table().dragging());
    EXPECT_EQ(Titles(*view), (std::vector<std::string>{"/known/0", "/known/2", "/known/3",
                                                       "/known/1", "/known/4"}));
    EXPECT_EQ(view->playlist().SelectedRows(), std::vector<int>{3});
}

TEST_F(ViewTest, ShiftWheelDoesNotScrollAndControlASelectsAll) {
    auto view = Open();
    // 200 rows so the bar can scroll; processEvents lets the table lay them out before the bar's
    // maximum is checked.
    for (int i = 0; i < 200; ++i) view->AddFile("/known/" + std::to_string(i));
    QCoreApplication::processEvents();
    QScrollBar* bar = view->table().verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    auto wheel = [&](Qt::KeyboardModifiers modifiers) {
        QPointF pos(50, 50);
        // An angle delta of -120, one wheel notch down; the same event is sent with and without
        // Shift.
        QWheelEvent event(pos, view->table().viewport()->mapToGlobal(pos), QPoint(),
                          QPoint(0, -120), Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view->table().viewport(), &event);
    };
    wheel(Qt::ShiftModifier);
    EXPECT_EQ(bar->value(), 0);
    wheel(Qt::NoModifier);
    EXPECT_GT(bar->value(), 0);  // the same wheel without Shift does scroll

    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier, "a");
    QApplication::sendEvent(&view->table(), &key);
    EXPECT_EQ(view->playlist().SelectedRows().size(), 200u);
}

// A folder name with a space is opened as it stands, a missing folder and a bare relative name
// open nothing, and a file in the root opens "/". Each case starts from an empty list and an empty
// ui.opened, and nothing opens while no row is selected.
TEST_F(ViewTest, OpenFileLocationOpensAnExistingFolderOnly) {
    namespace fs = std::filesystem;
    fs::create_directories(fs::path(dir.path()) / "with space");
    struct Case {
        std::string path;
        std::vector<std::string> opened;
    } cases[] = {
        {dir.path() + "/with space/song.mp3", {dir.path() + "/with space"}},
        {dir.path() + "/missing/song.mp3", {}},
        {"song.mp3", {}},
        {"/song.mp3", {"/"}},  // a file in the root folder opens the root
    };
    auto view = Open();
    for (const Case& c : cases) {
        ui.opened.clear();
        view->Clear();
        tagger.files[c.path] = {};
        tagger.files[c.path].filePath = c.path;
        view->AddFile(c.path);
        view->playlist().SyncPaths();
        view->OpenFileLocation();  // nothing selected yet
        EXPECT_TRUE(ui.opened.empty());
        view->playlist().SelectRows(0, 0, 0);
        view->OpenFileLocation();
        EXPECT_EQ(ui.opened, c.opened) << c.path;
    }
}

// Destroying the view writes quorvel.qpl. The Player's path list is cleared before the next Open,
// so the three paths found there afterwards must have been rebuilt from the file.
TEST_F(ViewTest, AutosavedPlaylistIsWrittenAtDestructionAndReadAtCreation) {
    {
        auto view = Open();
        for (int i = 0; i < 3; ++i) view->AddFile("/known/" + std::to_string(i));
    }
    EXPECT_TRUE(std::filesystem::exists(dir.file("quorvel.qpl")));
    {
        playback::PlayerLockGuard lock(playback::PlayerLock());
        player.pathList().clear();
    }
    auto view = Open();
    EXPECT_EQ(Titles(*view), (std::vector<std::string>{"/known/0", "/known/1", "/known/2"}));
    playback::PlayerLockGuard lock(playback::PlayerLock());
    EXPECT_EQ(player.pathList().size(), 3u);
}

// Each damaged autosave leaves the new view empty. Closing that view after adding a row moves the
// old file aside whole under the first free name, .unreadable, then .1, then .2, before the
// autosave is written; the next view reads the new row back. Clear empties the list before the
// next round.
TEST_F(ViewTest, UnreadableAutosaveIsMovedAsideBeforeItIsOverwritten) {
    const std::string damaged[] = {
        "<QUORVEL_PLAYLIST 0.2\n<PLAYLIST_ITEM 0\nTYPE MP3\n>\n>\n",  // too old a version
        "PLAYLIST? no\n<QUORVEL_PLAYLIST 0.3\n",                      // a damaged first line
        "<QUORVEL_PLAYLIST\n",                                        // no version
    };
    const std::string autosave = dir.file("quorvel.qpl");
    const std::string aside[] = {autosave + ".unreadable", autosave + ".unreadable.1",
                                 autosave + ".unreadable.2"};
    for (size_t i = 0; i < std::size(damaged); ++i) {
        WriteText(autosave, damaged[i]);
        {
            auto view = Open();
            EXPECT_EQ(view->playlist().model().count(), 0) << i;
            view->AddFile("/known/7");
        }
        EXPECT_EQ(ReadText(aside[i]), damaged[i]) << i;  // kept whole, numbered when taken
        auto view = Open();
        EXPECT_EQ(Titles(*view), std::vector<std::string>{"/known/7"}) << i;
        view->Clear();
    }
}

// A byte order mark before the header does not keep the header from being read.
TEST_F(ViewTest, AutosaveWithByteOrderMarkIsRead) {
    WriteText(dir.file("quorvel.qpl"),
              "\xEF\xBB\xBF<QUORVEL_PLAYLIST 0.3\n<PLAYLIST_ITEM 0\nTYPE MP3\nTITLE t\n>\n>\n");
    auto view = Open();
    EXPECT_EQ(Titles(*view), std::vector<std::string>{"t"});
}

// Row 1 is selected and the point lies 5 pixels above the viewport's bottom, where the assertion
// checks no row is. The double-click must raise doubleClickedOutsideRows once; only the signal is
// counted here.
TEST_F(ViewTest, DoubleClickBelowTheLastRowPlaysTheFocusedSelectedRow) {
    auto view = Open();
    for (int i = 0; i < 2; ++i) view->AddFile("/known/" + std::to_string(i));
    view->playlist().SyncPaths();
    view->playlist().SelectRows(1, 1, 1);
    PlaylistTable& table = view->table();
    QPointF below(20, table.viewport()->height() - 5);
    ASSERT_FALSE(table.indexAt(below.toPoint()).isValid());
    QMouseEvent event(QEvent::MouseButtonDblClick, below, table.viewport()->mapToGlobal(below),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    int played = 0;
    QObject::connect(&table, &PlaylistTable::doubleClickedOutsideRows, [&] { ++played; });
    QApplication::sendEvent(table.viewport(), &event);
    EXPECT_EQ(played, 1);
}

}  // namespace
}  // namespace playlist
