// Cut, copy and paste and the find window as the main window's commands reach them: the
// byte counts shown in the title, the Paste item greyed until something is copied, and the
// find window driven with its own keys.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <cstdio>

#include "playlist/find_window.h"
#include "playlist/playlist_menus.h"
#include "playlist/playlist_table.h"
#include "tests/unit/app/main_window_fixture.h"

namespace app_test {
namespace {

class ClipboardFindTest : public MainWindowTest {
  protected:
    playlist::Playlist& List() { return state_.playlistView->playlist(); }
    void Choose(int id) { state_.handle->SendCommand(id); }
    std::vector<std::string> Paths() {
        PlayerLockGuard lock(PlayerLock());
        return state_.handle->player()->pathList();
    }
    size_t ClipboardSize() {
        PlayerLockGuard lock(PlayerLock());
        const playback::TrackClipboard* text = state_.handle->player()->trackClipboard();
        return text ? text->size() : 0;
    }
    // Rows whose titles are the file names without folder and extension.
    MainDialog* OpenWithTitles(const std::vector<std::string>& titles) {
        std::string text = "<QUORVEL_PLAYLIST 0.3\n";
        for (size_t i = 0; i < titles.size(); ++i)
            text += "<PLAYLIST_ITEM " + std::to_string(i) + "\nTYPE FLAC\nTITLE \"" + titles[i] +
                    "\"\nFILEPATH \"/m/" + titles[i] + ".flac\"\n>\n";
        text += ">\n";
        std::FILE* file = std::fopen((folder_ / "quorvel.qpl").c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
        return Open();
    }

    // The find window, opened by its command, with the keyboard focus in its edit line.
    playlist::FindWindow* OpenFind() {
        Choose(res::kCmdFind);
        playlist::FindWindow* find = state_.find.dialog;
        if (!find) return nullptr;
        EXPECT_TRUE(ServeUntil([&] { return state_.find.edit && state_.find.edit->hasFocus(); }));
        return find;
    }
    // Types `text` over the edit line's text, and waits for the search.
    void Type(const QString& text) {
        state_.find.edit->setText(text);
        const size_t bytes = static_cast<size_t>(text.toUtf8().size());
        ASSERT_TRUE(ServeUntil([&] { return state_.find.searchedLength == bytes; }));
    }
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QCoreApplication::sendEvent(state_.find.edit, &press);
    }
    QString Caption() { return state_.find.dialog ? state_.find.dialog->windowTitle() : "closed"; }
};

TEST_F(ClipboardFindTest, CopyAndPasteShowTheirByteCountsAndPasteIsGreyUntilACopy) {
    MainDialog* window = OpenWithTitles({"a", "b", "c"});
    EXPECT_FALSE(state_.menu->IsEnabled(res::kCmdPaste));
    Choose(res::kCmdPaste);  // nothing copied: nothing happens
    EXPECT_EQ(List().model().count(), 3);

    std::vector<QString> titles;
    QObject::connect(window, &QWidget::windowTitleChanged,
                     [&](const QString& t) { titles.push_back(t); });
    List().SelectOnly({0, 1}, 1);
    Choose(res::kCmdCopy);
    const QString copied = QString("Quorvel | Copied %1 bytes").arg(ClipboardSize());
    ASSERT_TRUE(ServeUntil([&] { return titles.size() >= 2; }));  // shown, then gone
    EXPECT_EQ(titles.front(), copied);
    EXPECT_EQ(titles.back(), "Quorvel");
    ASSERT_TRUE(ServeUntil([&] { return state_.menu->IsEnabled(res::kCmdPaste); }));

    List().SelectOnly({2}, 2);
    titles.clear();
    Choose(res::kCmdPaste);
    EXPECT_EQ(Paths(), (std::vector<std::string>{"/m/a.flac", "/m/b.flac", "/m/a.flac", "/m/b.flac",
                                                 "/m/c.flac"}));
    ASSERT_TRUE(ServeUntil([&] { return !titles.empty(); }));
    EXPECT_EQ(titles.front(), QString("Quorvel | Pasted %1 bytes").arg(ClipboardSize()));

    // Cut through the playlist's context menu: it reaches the main window's command.
    List().SelectOnly({0, 1}, 0);
    titles.clear();
    playlist::FindMenuAction(state_.playlistView->contextMenu(), playlist::kMenuCut)->trigger();
    EXPECT_EQ(Paths(), (std::vector<std::string>{"/m/a.flac", "/m/b.flac", "/m/c.flac"}));
    ASSERT_TRUE(ServeUntil([&] { return !titles.empty(); }));
    EXPECT_EQ(titles.front(), QString("Quorvel | Cut %1 bytes").arg(ClipboardSize()));

    // Nothing selected: no status, nothing removed, the copied rows stay.
    const size_t before = ClipboardSize();
    List().SelectNone();
    Choose(res::kCmdCut);
    Choose(res::kCmdCopy);
    EXPECT_EQ(ClipboardSize(), before);
    EXPECT_EQ(Paths().size(), 3u);
}

TEST_F(ClipboardFindTest, FindSelectsMatchingTitlesAndItsKeysStepThroughThem) {
    OpenWithTitles({"Abba", "Cab", "xyz", "Gabriel"});
    List().SelectOnly({2}, 2);
    ASSERT_NE(OpenFind(), nullptr);
    EXPECT_EQ(Caption(), "Find");
    EXPECT_TRUE(List().SelectedRows().empty());  // the selection is put aside

    Type("a");
    Type("ab");
    EXPECT_EQ(Caption(), "Find | #1 1:3");
    EXPECT_EQ(List().SelectedRows(), (std::vector<int>{0, 1, 3}));
    EXPECT_EQ(List().FocusedRow(), 0);
    Key(Qt::Key_Return);
    EXPECT_EQ(Caption(), "Find | #2 2:3");
    EXPECT_EQ(List().FocusedRow(), 1);
    EXPECT_EQ(List().SelectedRows(), (std::vector<int>{0, 1, 3}));  // all stay selected
    Key(Qt::Key_Enter);
    Key(Qt::Key_Return);
    EXPECT_EQ(Caption(), "Find | #1 1:3");  // wrapped
    Key(Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(Caption(), "Find | #4 3:3");  // back from the first to the last
    EXPECT_EQ(List().FocusedRow(), 3);

    Type("abz");
    EXPECT_EQ(Caption(), "Find | Zero");
    EXPECT_TRUE(List().SelectedRows().empty());
    Key(Qt::Key_Return);
    EXPECT_EQ(Caption(), "Find | Zero");
    Type("");
    EXPECT_EQ(Caption(), "Find");
    EXPECT_TRUE(List().SelectedRows().empty());

    // Escape puts back the selection and the focus from before, and closes.
    Type("ab");
    Key(Qt::Key_Escape);
    EXPECT_EQ(Caption(), "closed");
    EXPECT_EQ(List().SelectedRows(), std::vector<int>{2});
    EXPECT_EQ(List().FocusedRow(), 2);
}

TEST_F(ClipboardFindTest, ControlEnterKeepsOnlyTheCurrentMatchOrTheOldSelectionWithoutOne) {
    OpenWithTitles({"Abba", "Cab", "xyz", "Gabriel"});
    List().SelectOnly({2}, 2);
    ASSERT_NE(OpenFind(), nullptr);
    Type("AB");
    Key(Qt::Key_Return);
    Key(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(Caption(), "closed");
    EXPECT_EQ(List().SelectedRows(), std::vector<int>{1});  // the second of three matches
    EXPECT_EQ(List().FocusedRow(), 1);

    ASSERT_NE(OpenFind(), nullptr);
    Type("nothing");
    Key(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(Caption(), "closed");
    EXPECT_EQ(List().SelectedRows(), std::vector<int>{1});  // as before this window opened
    EXPECT_EQ(List().FocusedRow(), 1);
}

TEST_F(ClipboardFindTest, SearchTextOutsideAsciiFindsItsTitles) {
    OpenWithTitles({"Café del Mar", "CAFÉ NOIR", "cafe", "東京 Nights", "Tokyo"});
    ASSERT_NE(OpenFind(), nullptr);
    Type("café");
    EXPECT_EQ(List().SelectedRows(), (std::vector<int>{0, 1}));
    Type("東京");
    EXPECT_EQ(List().SelectedRows(), std::vector<int>{3});
    EXPECT_EQ(Caption(), "Find | #4 1:1");
}

TEST_F(ClipboardFindTest, TitlesChangedWhileTheWindowIsOpenAreSearchedAsTheyAreNow) {
    OpenWithTitles({"Abba", "Cab", "xyz"});
    ASSERT_NE(OpenFind(), nullptr);
    Type("a");
    const int title = playlist::ColumnByCommand(playlist::kTitleColumnId);
    List().model().setCell(2, title, "Ångström");
    List().Renumber();  // a change of other cells only
    Type("ån");
    EXPECT_EQ(List().SelectedRows(), std::vector<int>{2});
    List().model().permute({2, 0, 1});
    Type("x");
    Type("åN");
    EXPECT_EQ(List().SelectedRows(), std::vector<int>{0});
    List().model().removeRowList({0});
    Type("x");
    Type("ab");
    EXPECT_EQ(List().SelectedRows(), (std::vector<int>{0, 1}));
}

TEST_F(ClipboardFindTest, TheWindowIsSingleClosesWhenTheFocusLeavesAndKeepsItsPlace) {
    OpenWithTitles({"Abba", "Cab"});
    playlist::FindWindow* find = OpenFind();
    ASSERT_NE(find, nullptr);
    EXPECT_EQ(find->pos(), QPoint(0, 50));  // the first time
    Choose(res::kCmdFind);                  // the open window only gets the focus
    EXPECT_EQ(state_.find.dialog, find);
    Type("ab");
    find->move(120, 80);

    // Clicking into the playlist takes the focus away: the window closes and the matches
    // stay selected.
    state_.handle->activateWindow();
    state_.playlistView->table().setFocus();
    ASSERT_TRUE(ServeUntil([&] { return !state_.find.dialog; }));
    EXPECT_EQ(List().SelectedRows(), (std::vector<int>{0, 1}));
    EXPECT_EQ(Int("find_wnd_x"), 120);
    EXPECT_EQ(Int("find_wnd_y"), 80);

    find = OpenFind();
    ASSERT_NE(find, nullptr);
    EXPECT_EQ(find->pos(), QPoint(120, 80));
}

}  // namespace
}  // namespace app_test
