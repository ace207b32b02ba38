// The preview window: thumbnails of the selected tracks that have a cover, their layout and
// captions, playing a row by clicking, scrolling, and closing while the loader works.
#include <QKeyEvent>
#include <QMouseEvent>
#include <chrono>
#include <thread>

#include "test_images.h"
#include "track_windows_fixture.h"
#include "windows/artwork_tile.h"
#include "windows/preview_artwork_window.h"

namespace track_windows_test {
namespace {

using windows::PreviewArtworkWindow;

// Tiles start at (20, 20) and step 220 pixels across and down; a tile goes to a new row when x +
// 220 would pass the width. The height is the last row's top plus 180.
TEST(PreviewLayout, TilesFillRowsOf220PixelsAndWrapAtTheRightEdge) {
    int height = 0;
    auto places = windows::LayoutTiles(4, 700, &height);
    ASSERT_EQ(places.size(), 4u);
    EXPECT_EQ(places[0], QPoint(20, 20));
    EXPECT_EQ(places[1], QPoint(240, 20));
    EXPECT_EQ(places[2], QPoint(460, 20));  // 460 + 220 = 680 fits
    EXPECT_EQ(places[3], QPoint(20, 240));
    EXPECT_EQ(height, 240 + 180);
    // A root narrower than one tile still puts one tile in each row.
    places = windows::LayoutTiles(2, 100, &height);
    EXPECT_EQ(places[1], QPoint(20, 240));
    // With no tiles the height is 180 on its own.
    windows::LayoutTiles(0, 700, &height);
    EXPECT_EQ(height, 180);
}

TEST(PreviewCaption, LongNamesAreCutTo38BytesAndDots) {
    // A 42-byte name is kept whole; at 43 bytes it is cut to 38 bytes plus "...". Only the part
    // after the last '/' or '\' is used.
    const std::string name42(42, 'a'), name43(43, 'b');
    EXPECT_EQ(windows::TileCaption("/m/" + name42), name42);
    EXPECT_EQ(windows::TileCaption("/m/" + name43), std::string(38, 'b') + "...");
    EXPECT_EQ(windows::TileCaption("C:\\m\\x.flac"), "x.flac");
    // A cut inside a two-byte character backs off to its start.
    std::string accented = std::string(37, 'c') + "\xC3\xA9" + std::string(10, 'd');
    EXPECT_EQ(windows::TileCaption(accented), std::string(37, 'c') + "...");
}

TEST(PreviewCaption, TheShownCaptionWithItsDotsFitsTheTile) {
    EnsureApp();
    // TileCaption cuts by bytes; the shown caption can then be cut further so that its width fits
    // kTileSide. When it is cut it ends in "...", and what is left is a prefix of the name.
    struct Case {
        std::string name;
        bool cut;
    } cases[] = {
        {std::string(43, 'W') + ".flac", true},  // wide letters: cut further than 38 bytes
        {std::string(43, 'i'), true},            // narrow ones: the 38 bytes fit
        {std::string(40, 'M'), true},            // whole by its length, too wide to show
        {"x.flac", false},
    };
    for (const Case& c : cases) {
        // A tile with an empty image and row 0 is enough to measure the caption.
        windows::ArtworkTile tile(QImage(), windows::TileCaption("/m/" + c.name), 0, nullptr);
        const QString shown = tile.shownCaption();
        const QRect bounds = QFontMetrics(tile.captionFont()).boundingRect(shown);
        EXPECT_LE(bounds.right(), windows::kTileSide) << c.name;
        EXPECT_GE(bounds.left(), 0) << c.name;
        EXPECT_EQ(shown.endsWith("..."), c.cut) << c.name;
        // Without the dots, the shown text must be where the name starts; an uncut caption must
        // equal the whole name.
        EXPECT_TRUE(QString::fromStdString(c.name).startsWith(shown.chopped(c.cut ? 3 : 0)))
            << c.name;
    }
    windows::ArtworkTile narrow(QImage(), windows::TileCaption("/m/" + std::string(43, 'i')), 0,
                                nullptr);
    // Narrow letters keep the full 38 bytes from TileCaption, with no further cut.
    EXPECT_EQ(narrow.shownCaption().toStdString(), std::string(38, 'i') + "...");
}

class PreviewWindowTest : public TrackWindowsTest {
  protected:
    // A window a test left open goes before the test's callbacks and folder.
    void TearDown() override {
        // The window is destroyed and waited for before the base teardown, so no callback runs
        // after the test's folder and callbacks are gone.
        QPointer<kit::Dialog> window = slot_.data();
        if (window) window->Destroy();
        ServeUntil([&] { return window.isNull(); });
        TrackWindowsTest::TearDown();
    }
    // Opens or reuses the window in slot_, reading real cover pictures unless a test passes its
    // own readers, and records each row the window asks to play.
    PreviewArtworkWindow* Open(std::vector<std::string> paths, std::vector<int> rows,
                               windows::PictureReaderFactory readers = RealPictureReaders()) {
        windows::PreviewArtworkOptions options;
        options.lookup.createPictureReader = std::move(readers);
        options.playRow = [this](int row) { played_.push_back(row); };
        return PreviewArtworkWindow::Open(slot_, nullptr, *settings_, std::move(paths),
                                          std::move(rows), options);
    }
    void Close() {
        QPointer<PreviewArtworkWindow> window = slot_;
        // Command 2 closes the window; the wait checks that it is really destroyed.
        if (window) window->SendCommand(2);
        EXPECT_TRUE(ServeUntil([&] { return window.isNull(); }));
    }
    // Writes a FLAC file whose embedded picture is a 400×400 JPEG of one colour and returns its
    // path.
    std::string Track(const std::string& name, uint32_t rgb) {
        JpegParams params;
        params.rgb = rgb;
        params.width = params.height = 400;
        const std::string path = dir_.file(name);
        EXPECT_TRUE(WriteFlacWithPicture(path, MakeJpeg(params)));
        return path;
    }
    // Sends a left press and then a release at the same point straight to the window, with no
    // event loop in between.
    void Click(PreviewArtworkWindow* window, QPoint at) {
        QMouseEvent press(QEvent::MouseButtonPress, at, window->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, window->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(window, &release);
    }
    void Key(PreviewArtworkWindow* window, int key) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(window, &event);
    }

    std::vector<int> played_;
    QPointer<PreviewArtworkWindow> slot_;
};

TEST_F(PreviewWindowTest, OneTileForEachTrackWithACoverInSelectionOrder) {
    const std::string red = Track("red.flac", 0xFF0000), blue = Track("blue.flac", 0x0000FF);
    // Of the four paths, only red and blue yield tiles: bare.flac holds 100 'z' bytes instead of
    // an image, and missing.flac does not exist.
    ASSERT_TRUE(WriteFlacWithPicture(dir_.file("bare.flac"), Bytes(100, 'z')));
    PreviewArtworkWindow* window =
        Open({red, dir_.file("bare.flac"), dir_.file("missing.flac"), blue}, {3, 5, 6, 9});
    ASSERT_NE(window, nullptr);
    // The title carries " | Loading..." until every path has been processed.
    EXPECT_EQ(window->windowTitle().toStdString(), "Preview artwork | Loading...");
    ASSERT_TRUE(ServeUntil([&] { return window->AllProcessed() && window->TileCount() == 2; }));
    ASSERT_TRUE(ServeUntil([&] { return window->windowTitle() == "Preview artwork"; }));
    EXPECT_EQ(window->Tile(0).caption(), "red.flac");
    // Tiles keep the order of the selection and carry their own rows, 3 and 9, not their tile
    // index.
    EXPECT_EQ(window->Tile(0).row(), 3);
    EXPECT_EQ(window->Tile(1).caption(), "blue.flac");
    EXPECT_EQ(window->Tile(1).row(), 9);
    EXPECT_EQ(window->Tile(1).GetPosition().topLeft(), QPoint(240, 20));
    // Clicking a tile plays its row.
    Click(window, QPoint(300, 100));
    EXPECT_EQ(played_, std::vector<int>{9});
    Click(window, QPoint(5, 5));  // between tiles: nothing
    EXPECT_EQ(played_, std::vector<int>{9});
    Close();
    // The width is saved when the window closes.
    EXPECT_EQ(settings_->ReadInt("quorvel", "preview_artwork_wnd_w", 0), 800);
}

TEST_F(PreviewWindowTest, KeysScrollWithinTheContent) {
    const std::string track = Track("t.flac", 0x00FF00);
    std::vector<std::string> paths(12, track);
    std::vector<int> rows = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    PreviewArtworkWindow* window = Open(paths, rows);
    ASSERT_TRUE(ServeUntil([&] { return window->TileCount() == 12; }));
    // At 700 pixels three tiles fit in a row, so 12 tiles take four rows: 20 + 3·220 + 180 = 860.
    window->resize(700, 400);  // three tiles a row: four rows
    Serve(100);
    ASSERT_EQ(window->ContentHeight(), 20 + 3 * 220 + 180);
    // Scrolling stops at the content height less 200.
    const int maximum = window->ContentHeight() - 200;
    Key(window, Qt::Key_Down);
    // Each key moves from the current position and is clamped between 0 and the maximum. Down
    // moves 15 and PageDown 200; End and Home jump to the ends.
    EXPECT_EQ(window->ScrollPosition(), 15);
    Key(window, Qt::Key_PageDown);
    EXPECT_EQ(window->ScrollPosition(), 215);
    Key(window, Qt::Key_Up);
    EXPECT_EQ(window->ScrollPosition(), 185);
    Key(window, Qt::Key_End);
    EXPECT_EQ(window->ScrollPosition(), maximum);
    Key(window, Qt::Key_PageDown);
    EXPECT_EQ(window->ScrollPosition(), maximum);
    Key(window, Qt::Key_Home);
    EXPECT_EQ(window->ScrollPosition(), 0);
    Key(window, Qt::Key_Up);
    EXPECT_EQ(window->ScrollPosition(), 0);
    Key(window, Qt::Key_PageDown);
    Serve(100);
    // After one PageDown from 0 the first tile is drawn 200 pixels higher, at 20 − 200.
    EXPECT_EQ(window->Tile(0).GetPosition().top(), 20 - 200);
    Key(window, Qt::Key_Escape);
    EXPECT_TRUE(ServeUntil([&] { return slot_.isNull(); }));
}

TEST_F(PreviewWindowTest, ClosingWhileTheLoaderWorksNeitherHangsNorLeaks) {
    const std::string track = Track("t.flac", 0x00FF00);
    std::vector<std::string> paths(300, track);
    std::vector<int> rows(300, 0);
    auto real = RealPictureReaders();
    // A 3 ms delay per read makes the 300 reads last long enough for the window to be closed while
    // the loader is still working.
    auto slow = [real](const char* path) {
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        return real(path);
    };
    PreviewArtworkWindow* window = Open(paths, rows, slow);
    ASSERT_TRUE(ServeUntil([&] { return window->TileCount() >= 2; }));
    EXPECT_FALSE(window->AllProcessed());
    // Closing must end the loader's work without waiting for all 300 reads and without hanging.
    Close();
}

TEST_F(PreviewWindowTest, ASecondCommandWhileOpenKeepsTheFirstSelection) {
    const std::string track = Track("t.flac", 0x00FF00);
    PreviewArtworkWindow* window = Open({track}, {4});
    // A second open while the window is up returns it and ignores the new paths and rows.
    EXPECT_EQ(Open({track, track}, {1, 2}), window);
    ASSERT_TRUE(ServeUntil([&] { return window->AllProcessed() && window->TileCount() == 1; }));
    Serve(100);
    EXPECT_EQ(window->TileCount(), 1u);
    EXPECT_EQ(window->Tile(0).row(), 4);
    Close();
    // With an empty selection no window is opened.
    EXPECT_EQ(Open({}, {}), nullptr);
}

TEST_F(PreviewWindowTest, LosingTheFocusClosesTheWindow) {
    const std::string track = Track("t.flac", 0x00FF00);
    PreviewArtworkWindow* window = Open({track}, {0});
    // Some platforms never activate the window, so the test is skipped there instead of failing.
    if (!ServeUntil([&] { return window->isActiveWindow(); }, 2000))
        GTEST_SKIP() << "this platform does not activate windows";
    QWidget other;
    other.resize(100, 100);
    other.show();
    // Another window taking activation must close the preview.
    other.activateWindow();
    EXPECT_TRUE(ServeUntil([&] { return slot_.isNull(); }));
}

}  // namespace
}  // namespace track_windows_test
