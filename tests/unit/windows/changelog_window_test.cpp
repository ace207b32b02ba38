// The changelog window: the file in a read-only editor, the keys that move, search and
// close, and files that are missing, damaged or large.
#include "windows/changelog_window.h"

#include <QClipboard>
#include <QGuiApplication>

#include "resources/resource_ids.h"
#include "windows_fixture.h"

namespace windows_test {
namespace {

using windows::ChangelogViewer;

// Each line ends in a newline, so the viewer also shows an empty line after the last one: count +
// 1 lines in all.
std::string NumberedLines(int count) {
    std::string text;
    for (int i = 1; i <= count; ++i) text += "Line " + std::to_string(i) + "\n";
    return text;
}

class ChangelogWindowTest : public WindowsTest {
  protected:
    // Opens the window and waits until the file has been taken over.
    ChangelogViewer* Open() {
        // Returns nullptr if slot_ holds no ChangelogWindow. The file is read in the background,
        // so checks must wait until IsLoading turns false.
        windows::ChangelogWindow::Open(slot_, owner_.get(), settings_.get(), programFolder_);
        auto* window = qobject_cast<windows::ChangelogWindow*>(slot_.data());
        if (!window) return nullptr;
        window->show();
        ChangelogViewer* viewer = window->viewer();
        EXPECT_TRUE(ServeUntil([&] { return !viewer->IsLoading(); }));
        return viewer;
    }
    void Ctrl(QWidget* target, int key) { Press(target, key, Qt::ControlModifier); }
    QPointer<QWidget> slot_;
};

// A CRLF ending counts as one line break. Three newlines give four lines, the last of them empty.
// Typing, the editing keys, paste and cut all leave the text unchanged.
TEST_F(ChangelogWindowTest, ShowsTheFileFromItsStartAndTypingChangesNothing) {
    WriteFile("changelog.txt", "Quorvel changelog\r\n\tTabbed\n2.30\n");
    ChangelogViewer* viewer = Open();
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(slot_->windowTitle(), "Quorvel changelog");
    EXPECT_EQ(static_cast<kit::Dialog*>(slot_.data())->className(), "changelog_superhost");
    EXPECT_EQ(slot_->size(), QSize(620, 505));
    EXPECT_EQ(slot_->pos(), QPoint(0, 50));
    EXPECT_TRUE(static_cast<kit::Dialog*>(slot_.data())->HasTimer(windows::kChangelogTimer));
    ASSERT_EQ(viewer->lineCount(), 4);
    EXPECT_EQ(viewer->lineText(0), "Quorvel changelog");
    // A tab at column 0 becomes eight spaces.
    EXPECT_EQ(viewer->lineText(1), "        Tabbed");
    EXPECT_EQ(viewer->cursorLine(), 0);
    EXPECT_EQ(viewer->cursorColumn(), 0);

    Type(viewer, "xyz 1");
    for (int key : {Qt::Key_Return, Qt::Key_Backspace, Qt::Key_Delete, Qt::Key_Insert, Qt::Key_Tab})
        Press(viewer, key);
    Ctrl(viewer, Qt::Key_V);
    Ctrl(viewer, Qt::Key_X);
    EXPECT_EQ(viewer->lineCount(), 4);
    EXPECT_EQ(viewer->lineText(0), "Quorvel changelog");
    EXPECT_EQ(viewer->lineText(2), "2.30");
    // Focus stays inside the window kept in slot_.
    EXPECT_EQ(slot_, viewer->window());
}

TEST_F(ChangelogWindowTest, CursorAndPageKeysMoveAndScroll) {
    WriteFile("changelog.txt", NumberedLines(500));
    ChangelogViewer* viewer = Open();
    ASSERT_NE(viewer, nullptr);
    const int page = viewer->visibleLines();
    ASSERT_GT(page, 5);
    Press(viewer, Qt::Key_PageDown);
    EXPECT_EQ(viewer->cursorLine(), page);
    EXPECT_EQ(viewer->topLine(), page);
    Press(viewer, Qt::Key_Down);
    Press(viewer, Qt::Key_End);
    EXPECT_EQ(viewer->cursorLine(), page + 1);
    // End puts the cursor after the last character, so the column equals the line's length.
    EXPECT_EQ(viewer->cursorColumn(), viewer->lineText(page + 1).size());
    Press(viewer, Qt::Key_Home);
    EXPECT_EQ(viewer->cursorColumn(), 0);
    // Shift extends the selection, which Ctrl+C copies.
    Press(viewer, Qt::Key_End, Qt::ShiftModifier);
    EXPECT_EQ(viewer->selectedText(), viewer->lineText(page + 1));
    Press(viewer, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), viewer->lineText(page + 1));
    // Home without Shift drops the selection.
    Press(viewer, Qt::Key_Home);
    EXPECT_EQ(viewer->selectedText(), "");
    Press(viewer, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(viewer->cursorLine(), 500);  // the empty line after the last newline
    EXPECT_GE(viewer->topLine() + page, 500);
    Press(viewer, Qt::Key_PageUp);
    EXPECT_EQ(viewer->cursorLine(), 500 - page);
    Press(viewer, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(viewer->cursorLine(), 0);
    EXPECT_EQ(viewer->topLine(), 0);
}

// Search ignores case ("betA" finds "Beta"). Ctrl+G goes to the next match and wraps, and Ctrl+P
// goes back. Ctrl+O takes a line number that counts from 1, so typing 4 gives cursorLine 3.
TEST_F(ChangelogWindowTest, CtrlFSearchesCtrlGFindsTheNextAndCtrlCCopiesTheMatch) {
    WriteFile("changelog.txt", "alpha\nBeta one\nbeta two\ngamma\n");
    ChangelogViewer* viewer = Open();
    ASSERT_NE(viewer, nullptr);
    Ctrl(viewer, Qt::Key_F);
    ASSERT_TRUE(viewer->inPrompt());
    // In the prompt every key goes to it: Escape leaves the prompt, not the window.
    Type(viewer, "x");
    Press(viewer, Qt::Key_Escape);
    EXPECT_FALSE(viewer->inPrompt());
    ASSERT_TRUE(slot_);

    Ctrl(viewer, Qt::Key_F);
    // The prompt starts empty rather than keeping the cancelled "x".
    EXPECT_EQ(viewer->promptText(), "");
    Type(viewer, "betx");
    // Backspace edits the prompt text, not the document.
    Press(viewer, Qt::Key_Backspace);
    Type(viewer, "A");
    EXPECT_EQ(viewer->promptText(), "betA");
    Press(viewer, Qt::Key_Return);
    EXPECT_FALSE(viewer->inPrompt());
    // The match is selected, so the selection has the case of the document, not of the search
    // text.
    EXPECT_EQ(viewer->cursorLine(), 1);
    EXPECT_EQ(viewer->selectedText(), "Beta");
    Ctrl(viewer, Qt::Key_C);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Beta");
    Ctrl(viewer, Qt::Key_G);
    EXPECT_EQ(viewer->cursorLine(), 2);
    EXPECT_EQ(viewer->selectedText(), "beta");
    Ctrl(viewer, Qt::Key_G);  // wraps round to the first match
    EXPECT_EQ(viewer->cursorLine(), 1);
    Ctrl(viewer, Qt::Key_P);  // and back
    EXPECT_EQ(viewer->cursorLine(), 2);

    Ctrl(viewer, Qt::Key_F);
    Type(viewer, "delta");
    Press(viewer, Qt::Key_Return);
    EXPECT_EQ(viewer->cursorLine(), 2);  // nothing found: the cursor stays
    EXPECT_EQ(viewer->statusText(), "Not found: delta");

    Ctrl(viewer, Qt::Key_O);
    Type(viewer, "4");
    // Enter on the keypad confirms the prompt just as Return does.
    Press(viewer, Qt::Key_Enter);
    EXPECT_EQ(viewer->cursorLine(), 3);
    EXPECT_EQ(viewer->lineText(viewer->cursorLine()), "gamma");
}

// Ctrl+W and Escape both close the window. Its position is saved under changelog_wnd_x/y and used
// on the next opening. Opening while a window is already open keeps that same window.
TEST_F(ChangelogWindowTest, EscapeAndCtrlWCloseTheWindowAndItsPlaceIsKept) {
    WriteFile("changelog.txt", "text\n");
    ChangelogViewer* viewer = Open();
    ASSERT_NE(viewer, nullptr);
    QPointer<QWidget> window(slot_);
    Press(viewer, Qt::Key_W);  // W alone is a character
    EXPECT_TRUE(slot_);
    window->move(70, 90);
    Ctrl(viewer, Qt::Key_W);
    EXPECT_TRUE(WaitClosed(slot_, window));
    EXPECT_EQ(Int("changelog_wnd_x"), 70);
    EXPECT_EQ(Int("changelog_wnd_y"), 90);

    viewer = Open();
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(slot_->pos(), QPoint(70, 90));
    window = slot_;
    windows::ChangelogWindow::Open(slot_, owner_.get(), settings_.get(), programFolder_);
    EXPECT_EQ(slot_, window);  // one window
    Press(viewer, Qt::Key_Escape);
    EXPECT_TRUE(WaitClosed(slot_, window));
}

// A missing file and an empty file each show one empty line.
TEST_F(ChangelogWindowTest, MissingEmptyAndInvalidFilesOpenAsWhatTheyHold) {
    ChangelogViewer* viewer = Open();  // no file
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->lineCount(), 1);
    EXPECT_EQ(viewer->lineText(0), "");
    QPointer<QWidget> window(slot_);
    Press(viewer, Qt::Key_Escape);
    ASSERT_TRUE(WaitClosed(slot_, window));

    WriteFile("changelog.txt", "");
    viewer = Open();
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->lineCount(), 1);
    window = slot_;
    Press(viewer, Qt::Key_Escape);
    ASSERT_TRUE(WaitClosed(slot_, window));

    // Bytes that are not valid UTF-8, and a NUL byte, do not stop the read. The text after the NUL
    // still arrives.
    WriteFile("changelog.txt", std::string("ok\n\xc3( bad\n\xff") + '\0' + "end");
    viewer = Open();
    ASSERT_NE(viewer, nullptr);
    // There is no final newline, so no empty line follows the text ending in "end".
    ASSERT_EQ(viewer->lineCount(), 3);
    EXPECT_EQ(viewer->lineText(1), QString::fromUtf8("\xEF\xBF\xBD( bad"));
    EXPECT_TRUE(viewer->lineText(2).endsWith("end"));
    // Searching and moving through it works as anywhere.
    Ctrl(viewer, Qt::Key_F);
    Type(viewer, "end");
    Press(viewer, Qt::Key_Return);
    EXPECT_EQ(viewer->cursorLine(), 2);
}

// 400000 numbered lines, the 1 MiB line and "last line" each end in a newline, which adds an empty
// line: 400003 lines in all.
TEST_F(ChangelogWindowTest, ALargeFileOpensWhileTheWindowKeepsAnswering) {
    // About 6 MB, and one line of 1 MB.
    std::string text = NumberedLines(400000);
    text += std::string(1 << 20, 'w') + "\nlast line\n";
    WriteFile("changelog.txt", text);
    windows::ChangelogWindow::Open(slot_, owner_.get(), settings_.get(), programFolder_);
    auto* window = qobject_cast<windows::ChangelogWindow*>(slot_.data());
    ASSERT_NE(window, nullptr);
    ChangelogViewer* viewer = window->viewer();
    // The window is open before the text is read: the read goes on in the background.
    window->show();
    ASSERT_TRUE(ServeUntil([&] { return !viewer->IsLoading(); }));
    EXPECT_EQ(viewer->lineCount(), 400003);
    Press(viewer, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(viewer->cursorLine(), 400002);
    Ctrl(viewer, Qt::Key_F);
    Type(viewer, "last");
    Press(viewer, Qt::Key_Return);
    // "last" is found on index 400001. Up then reaches the long line, where End gives column 1 <<
    // 20.
    EXPECT_EQ(viewer->cursorLine(), 400001);
    Press(viewer, Qt::Key_Up);
    Press(viewer, Qt::Key_End);
    EXPECT_EQ(viewer->cursorColumn(), 1 << 20);
    viewer->repaint();  // draws only the visible part of the long line
    QPointer<QWidget> alive(window);
    Press(viewer, Qt::Key_Escape);
    EXPECT_TRUE(WaitClosed(slot_, alive));
}

}  // namespace
}  // namespace windows_test
