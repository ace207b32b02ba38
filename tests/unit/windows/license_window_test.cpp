// The license window: the file's text, what a missing or damaged file shows, its keys and
// its size and place.
#include "windows/license_window.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextLayout>
#include <fstream>
#include <iterator>

#include "resources/resource_ids.h"
#include "windows_fixture.h"

namespace windows_test {
namespace {

class LicenseWindowTest : public WindowsTest {
  protected:
    // Returns null when `slot_` holds nothing or something other than a LicenseWindow, so callers
    // check the result before using it.
    windows::LicenseWindow* Open() {
        windows::LicenseWindow::Open(slot_, owner_.get(), settings_.get(), programFolder_);
        return qobject_cast<windows::LicenseWindow*>(slot_.data());
    }
    // Opens the window and waits until it shows the whole file.
    windows::LicenseWindow* OpenFilled() {
        windows::LicenseWindow* window = Open();
        // `IsFilling` stays true while the text is still being added part by part. Waiting until
        // it is false means the box holds the whole file. If the wait times out, the failure is
        // recorded and the window is still returned.
        if (window) {
            EXPECT_TRUE(ServeUntil([&] { return !window->IsFilling(); }));
        }
        return window;
    }
    QString Shown() { return OpenFilled()->textBox()->toPlainText(); }
    // The QPointer is taken before Escape so that `WaitClosed` can follow the window while `slot_`
    // is being cleared. An ASSERT inside this void helper ends only the helper, not the calling
    // test.
    void Close() {
        QPointer<QWidget> window(slot_);
        Press(static_cast<windows::LicenseWindow*>(slot_.data())->textBox(), Qt::Key_Escape);
        ASSERT_TRUE(WaitClosed(slot_, window));
    }
    QPointer<QWidget> slot_;
};

TEST_F(LicenseWindowTest, ShowsTheFileReadOnlyBlackOnWhiteAndEscapeClosesIt) {
    // The non-ASCII name checks that the file is read as UTF-8, since the box is compared against
    // `QString::fromUtf8` of the same bytes.
    WriteFile("license.txt", "MIT License\n\nCopyright (c) 2026 Grüße\n");
    windows::LicenseWindow* window = OpenFilled();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "Quorvel license");
    EXPECT_EQ(window->className(), "license_superhost");
    QPlainTextEdit* text = window->textBox();
    EXPECT_EQ(text->toPlainText(), QString::fromUtf8("MIT License\n\nCopyright (c) 2026 Grüße\n"));
    EXPECT_TRUE(text->isReadOnly());
    EXPECT_FALSE(text->textCursor().hasSelection());
    EXPECT_EQ(text->textCursor().position(), 0);
    EXPECT_EQ(text->palette().color(QPalette::Text), QColor(Qt::black));
    EXPECT_EQ(text->palette().color(QPalette::Base), QColor(Qt::white));
    // The box is read-only, so the typed x and a Delete at position 0 must leave the text as it
    // was. Without read-only, Delete would remove the leading M.
    Type(text, "x");
    Press(text, Qt::Key_Delete);
    EXPECT_EQ(text->toPlainText().left(3), "MIT");
    // A second `Open` while the window exists hands back the same window.
    EXPECT_EQ(Open(), window);  // one window
    Close();
}

TEST_F(LicenseWindowTest, MissingEmptyOrDamagedFilesShowWhatCanBeShown) {
    // Each case is closed before the next one, so every `Shown` opens a new window on the file as
    // it is at that moment.
    EXPECT_EQ(Shown(), "");  // no file at all
    Close();
    WriteFile("license.txt", "");
    EXPECT_EQ(Shown(), "");
    Close();
    // Invalid UTF-8 shows replacement characters; a NUL byte ends the text.
    WriteFile("license.txt", std::string("ab\xff\xfe", 4) + std::string("cd\0ef", 5));
    // Each invalid byte becomes U+FFFD, which is EF BF BD in UTF-8. The "ef" after the NUL is
    // dropped. The literal is split because "cd" written straight after \xBD would be read as more
    // hex digits.
    EXPECT_EQ(Shown(), QString::fromUtf8("ab\xEF\xBF\xBD\xEF\xBF\xBD"
                                         "cd"));
    Close();
    // A folder in the file's place is no file.
    std::filesystem::remove(folder_ / "license.txt");
    std::filesystem::create_directory(folder_ / "license.txt");
    EXPECT_EQ(Shown(), "");
}

TEST_F(LicenseWindowTest, ALargeTextIsShownAtOnceAndCompletedPartByPart) {
    std::string text;
    // 20,000 lines of about 25 bytes each come to roughly half a megabyte, large enough to be
    // filled in several parts.
    for (int i = 0; i < 20000; ++i) text += "Line " + std::to_string(i) + " of a long license\n";
    // The emoji is a four-byte UTF-8 sequence at the very end. If a part boundary split it and
    // each part were decoded alone, the final comparison would show replacement characters instead
    // of the emoji.
    text += std::string(70000, 'x') + "\xF0\x9F\x8E\xB5";  // one long line, one emoji
    WriteFile("license.txt", text);
    windows::LicenseWindow* window = Open();
    ASSERT_NE(window, nullptr);
    // The first part appears while filling is still under way, so the window shows text before it
    // has read everything.
    ASSERT_TRUE(ServeUntil([&] { return !window->textBox()->toPlainText().isEmpty(); }));
    EXPECT_TRUE(window->IsFilling());
    EXPECT_TRUE(window->textBox()->toPlainText().startsWith("Line 0 of a long license\n"));
    ASSERT_TRUE(ServeUntil([&] { return !window->IsFilling(); }));
    EXPECT_EQ(window->textBox()->toPlainText(), QString::fromStdString(text));
    // After the last part the cursor is back at the start, so the view is not left at the end of
    // the appended text.
    EXPECT_EQ(window->textBox()->textCursor().position(), 0);
    // Once filling finishes, its timer has been stopped.
    EXPECT_FALSE(window->HasTimer(windows::kLicenseFillTimer));
    Close();
}

TEST_F(LicenseWindowTest, TheTextBoxFollowsTheWindowAndEachOpeningHasTheDefaultSize) {
    WriteFile("license.txt", "text");
    windows::LicenseWindow* window = OpenFilled();
    ASSERT_NE(window, nullptr);
    // With nothing stored yet, the first opening uses 400 by 400 at (0, 50).
    window->show();
    EXPECT_EQ(window->size(), QSize(400, 400));
    EXPECT_EQ(window->pos(), QPoint(0, 50));
    window->resize(500, 300);
    // The text box is resized through event handling, so the test serves events until its width
    // follows the window.
    ASSERT_TRUE(ServeUntil([&] { return window->textBox()->width() == 500; }));
    EXPECT_EQ(window->textBox()->height(), 300);
    window->move(30, 40);
    // Closing stores the place under `license_wnd_x` and `license_wnd_y`, but the size is not
    // kept: reopening restores the place and goes back to 400 by 400.
    Close();
    EXPECT_EQ(Int("license_wnd_x"), 30);
    EXPECT_EQ(Int("license_wnd_y"), 40);
    window = Open();
    EXPECT_EQ(window->size(), QSize(400, 400));
    EXPECT_EQ(window->pos(), QPoint(30, 40));
}

// The shipped license in the window's 400 pixels: each paragraph is wrapped once, by the
// box, so no line ends short in the middle of a paragraph.
TEST_F(LicenseWindowTest, TheShippedLicenseWrapsOnlyAtTheBoxEdge) {
    // With no `QUORVEL_BIN_DIR` set, the license is read from the current directory.
    const char* bin = std::getenv("QUORVEL_BIN_DIR");
    std::ifstream in(std::string(bin ? bin : ".") + "/license.txt", std::ios::binary);
    const std::string shipped((std::istreambuf_iterator<char>(in)), {});
    // A missing file makes the ifstream read nothing, so the size check stops the test before it
    // measures an empty text.
    ASSERT_GT(shipped.size(), 500u);
    WriteFile("license.txt", shipped);
    windows::LicenseWindow* window = OpenFilled();
    ASSERT_NE(window, nullptr);
    window->show();
    QPlainTextEdit* box = window->textBox();
    // The viewport gets its real width only after `show` has been processed, hence the wait.
    ASSERT_TRUE(ServeUntil([&] { return box->viewport()->width() > 300; }));
    // The usable line width is the viewport width less the document margin on both sides.
    const qreal textWidth = box->viewport()->width() - 2 * box->document()->documentMargin();
    int wrapped = 0;
    for (QTextBlock block = box->document()->begin(); block.isValid(); block = block.next()) {
        if (block.text().isEmpty()) continue;  // a gap between paragraphs
        const QTextLayout* layout = block.layout();
        // A paragraph goes on in the next block when that is not a gap.
        const bool goesOn = block.next().isValid() && !block.next().text().isEmpty();
        for (int i = 0; i < layout->lineCount(); ++i) {
            // Every line except the last line of a paragraph must fill more than 60% of the width.
            // With a textWidth of 380, for example, such lines must be wider than 228 pixels. A
            // shorter line would mean a hard line break inside the paragraph.
            const bool paragraphEnd = i == layout->lineCount() - 1 && !goesOn;
            if (paragraphEnd) continue;
            EXPECT_GT(layout->lineAt(i).naturalTextWidth(), textWidth * 0.6)
                << "a short line inside: " << block.text().toStdString();
        }
        // At least one paragraph must take several lines, which shows that the box, not the file,
        // does the wrapping.
        wrapped += layout->lineCount() > 1 ? 1 : 0;
    }
    EXPECT_GT(wrapped, 0) << "the long paragraphs are wrapped by the box";
    Close();
}

}  // namespace
}  // namespace windows_test
