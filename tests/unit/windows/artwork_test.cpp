// Finding covers (files beside the track, then the embedded picture through the real tags
// plugin) and the artwork window that shows the current track's cover.
#include <QMenu>
#include <filesystem>

#include "test_images.h"
#include "track_windows_fixture.h"
#include "windows/artwork_window.h"

namespace track_windows_test {
namespace {

using windows::ArtworkWindow;
using windows::LookupArtwork;

// JPEG compression shifts colours a little, which is why the checks below use thresholds such as >
// 0xE0 or masks instead of exact values.
Bytes Jpeg(uint32_t rgb, int side = 64) {
    JpegParams params;
    params.rgb = rgb;
    params.width = params.height = side;
    return MakeJpeg(params);
}

// Embedded pictures are read through the real tags plugins, so each test writes actual FLAC files
// to disk.
windows::ArtworkLookupOptions RealLookup() {
    windows::ArtworkLookupOptions options;
    options.createPictureReader = RealPictureReaders();
    return options;
}

// Candidates follow this order in the track's folder: front.jpg, cover.jpg, the file name with its
// last extension replaced by .jpg, then folder.jpg. A dot in a folder name is not taken for an
// extension. A name without an extension just gains .jpg. Backslash paths are split the same way.
TEST(ArtworkCandidates, FolderNamesThenTheTracksOwnNameThenFolderJpg) {
    struct Case {
        std::string path;
        std::vector<std::string> candidates;
    } cases[] = {
        {"/music/a/song.flac",
         {"/music/a/front.jpg", "/music/a/cover.jpg", "/music/a/song.jpg", "/music/a/folder.jpg"}},
        {"/music/a.b/song",
         {"/music/a.b/front.jpg", "/music/a.b/cover.jpg", "/music/a.b/song.jpg",
          "/music/a.b/folder.jpg"}},
        {"C:\\m\\x.y.mp3",
         {"C:\\m\\front.jpg", "C:\\m\\cover.jpg", "C:\\m\\x.y.jpg", "C:\\m\\folder.jpg"}},
    };
    for (const Case& c : cases) EXPECT_EQ(windows::ArtworkFileCandidates(c.path), c.candidates);
}

// Files are added in rising priority, so each step shows the newly added, higher-ranked source
// taking over from the previous winner.
TEST(ArtworkLookup, TheFirstCandidateThatDecodesWins) {
    fx::TempDir dir;
    const std::string track = dir.file("song.flac");
    ASSERT_TRUE(WriteFlacWithPicture(track, Jpeg(0x0000FF)));  // blue inside
    auto colourOf = [&] {
        auto found = LookupArtwork(track, RealLookup());
        // When nothing is found, 0x123456 is returned, a colour that none of the checks below
        // accept.
        return found.picture ? found.picture->image().pixel(5, 5) & 0xFFFFFF : 0x123456u;
    };
    // With no image files beside the track yet, the lookup falls back to the picture embedded in
    // the FLAC.
    EXPECT_TRUE(colourOf() > 0 && (colourOf() & 0xFF) > 0xE0);  // embedded blue
    ASSERT_TRUE(WriteFile(dir.file("folder.jpg"), Jpeg(0x00FF00)));
    EXPECT_GT((colourOf() >> 8) & 0xFF, 0xE0u);  // green
    ASSERT_TRUE(WriteFile(dir.file("song.jpg"), Jpeg(0xFFFF00)));
    ASSERT_TRUE(WriteFile(dir.file("cover.jpg"), Jpeg(0xFF0000)));
    // Masking with 0xE0E0E0 keeps the top three bits of each channel, so a near-pure red from the
    // JPEG compares as 0xE00000.
    EXPECT_EQ(colourOf() & 0xE0E0E0, 0xE00000u);  // red: cover.jpg before song.jpg
    // A damaged front.jpg is passed over.
    ASSERT_TRUE(WriteFile(dir.file("front.jpg"), Bytes{0xFF, 0xD8, 0xFF, 0x00, 0x01}));
    // The broken front.jpg ranks first but fails to decode, so cover.jpg still wins. A candidate
    // is taken only if it decodes.
    EXPECT_EQ(colourOf() & 0xE0E0E0, 0xE00000u);
    ASSERT_TRUE(WriteFile(dir.file("front.jpg"), Jpeg(0xFFFFFF)));
    EXPECT_EQ(colourOf() & 0xE0E0E0, 0xE0E0E0u);  // white: front.jpg first
}

// Each picture is stored under a MIME type that may not match its bytes. The lookup must go by the
// data itself and refuse non-images, a truncated JPEG, and a PNG whose header claims 20000x20000
// pixels.
TEST(ArtworkLookup, EmbeddedPicturesAreDecodedByWhatTheyAreNotWhatTheyClaim) {
    fx::TempDir dir;
    const Bytes green = Jpeg(0x00FF00);
    struct Case {
        const char* name;
        Bytes picture;
        std::string mime;
        bool found;
    } cases[] = {
        {"jpeg.flac", Jpeg(0x00FF00), "image/jpeg", true},
        {"jpeg_as_png.flac", Jpeg(0x00FF00), "image/png", true},
        {"png_as_jpeg.flac", MakePng(20, 20, 0xFF00FF00), "image/jpeg", true},
        {"text_as_jpeg.flac", Bytes(300, 'x'), "image/jpeg", false},
        {"cut_jpeg.flac", Bytes(green.begin(), green.begin() + 40), "image/jpeg", false},
        {"huge_png.flac", PngClaimingSize(20000, 20000), "image/png", false},
    };
    for (const Case& c : cases) {
        const std::string track = dir.file(c.name);
        ASSERT_TRUE(WriteFlacWithPicture(track, c.picture, c.mime)) << c.name;
        auto found = LookupArtwork(track, RealLookup());
        // The FLAC itself is readable in every case, so a reader is made even when the picture is
        // refused.
        EXPECT_TRUE(found.readerMade) << c.name;
        EXPECT_EQ(found.picture != nullptr, c.found) << c.name;
        if (found.picture) {
            // Every picture that is found is the green image, checked near pixel (2, 2) within
            // Near's tolerance.
            EXPECT_TRUE(Near(found.picture->image(), 2, 2, 0x00FF00)) << c.name;
        }
    }
    // A file no plugin reads: no reader, no picture.
    ASSERT_TRUE(WriteFile(dir.file("noise.flac"), fx::RandomBytes(5000, 3)));
    auto none = LookupArtwork(dir.file("noise.flac"), RealLookup());
    // readerMade separates a file that no plugin could open from one that opened but held no
    // picture.
    EXPECT_FALSE(none.readerMade);
    EXPECT_EQ(none.picture, nullptr);
}

// current_ is what the window's currentPath callback reports, and closed_ counts onClosed calls.
// Tests steer the window by changing current_ and then serving events.
class ArtworkWindowTest : public TrackWindowsTest {
  protected:
    // A window a test left open goes before the test's callbacks and folder.
    void TearDown() override {
        QPointer<kit::Dialog> window = slot_.data();
        if (window) window->Destroy();
        // The QPointer becomes null once the window is deleted. Waiting for that makes the window
        // go before the base TearDown, while the callbacks that capture this are still valid.
        ServeUntil([&] { return window.isNull(); });
        TrackWindowsTest::TearDown();
    }
    ArtworkWindow* Toggle() {
        windows::ArtworkWindowOptions options;
        options.currentPath = [this] { return current_; };
        options.onClosed = [this] { ++closed_; };
        options.lookup = RealLookup();
        // Toggle opens a window into slot_ when none is there and closes it otherwise. That is why
        // the returned slot_ is nullptr after a closing toggle.
        ArtworkWindow::Toggle(slot_, nullptr, *settings_, options);
        return slot_;
    }
    // The colour in the middle of what the window shows.
    uint32_t ShownColour() {
        const QImage& buffer = slot_->backBuffer();
        return buffer.pixel(buffer.width() / 4, buffer.height() / 4) & 0xFFFFFF;
    }

    std::string current_;
    int closed_ = 0;
    QPointer<ArtworkWindow> slot_;
};

// The test changes only current_, so the window must ask currentPath again by itself. ServeUntil
// runs events until trackedPath catches up.
TEST_F(ArtworkWindowTest, ShowsTheCurrentTracksCoverAndFollowsTrackChanges) {
    const std::string a = dir_.file("a/one.flac"), b = dir_.file("b/two.flac");
    std::filesystem::create_directories(dir_.file("a"));
    std::filesystem::create_directories(dir_.file("b"));
    ASSERT_TRUE(WriteFlacWithPicture(a, Jpeg(0xFF0000)));
    ASSERT_TRUE(WriteFlacWithPicture(b, Jpeg(0x0000FF)));
    current_ = a;
    ArtworkWindow* window = Toggle();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->trackedPath(), a);
    // The cover is red, which is the top byte of the 0xRRGGBB value.
    EXPECT_GT(ShownColour() >> 16, 0xE0u);
    current_ = b;
    ASSERT_TRUE(ServeUntil([&] { return window->trackedPath() == b; }));
    // Blue, the low byte, now shows the second track's cover.
    EXPECT_GT(ShownColour() & 0xFF, 0xE0u);
    current_.clear();  // stopped: black
    ASSERT_TRUE(ServeUntil([&] { return window->trackedPath().empty(); }));
    EXPECT_EQ(ShownColour(), 0u);
    EXPECT_FALSE(window->hasImage());
    // A track without any cover shows black too.
    current_ = dir_.file("missing.flac");
    // The missing file has no picture and no candidate images, so trackedPath updates while the
    // window stays black.
    ASSERT_TRUE(ServeUntil([&] { return window->trackedPath() == current_; }));
    EXPECT_EQ(ShownColour(), 0u);
}

// The defaults are a 300x300 window at (200, 200). A second toggle closes it, calls onClosed once,
// and stores the position and size under quorvel/artwork_wnd_*.
TEST_F(ArtworkWindowTest, TheCommandTogglesAndClosingWritesThePlace) {
    ArtworkWindow* window = Toggle();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->size(), QSize(300, 300));
    EXPECT_EQ(window->pos(), QPoint(200, 200));
    EXPECT_EQ(window->CheckedSize(), 40293);  // "0.1": 300 pixels
    window->move(120, 130);
    QPointer<ArtworkWindow> watch = window;
    EXPECT_EQ(Toggle(), nullptr);
    EXPECT_EQ(closed_, 1);
    // Deletion finishes after Toggle returns, so the test waits for the QPointer to clear before
    // it reads the settings.
    EXPECT_TRUE(ServeUntil([&] { return watch.isNull(); }));
    EXPECT_EQ(settings_->ReadInt("quorvel", "artwork_wnd_x", 0), 120);
    EXPECT_EQ(settings_->ReadInt("quorvel", "artwork_wnd_w", 0), 300);
    ASSERT_NE(Toggle(), nullptr);
    slot_->SendCommand(2);  // Escape
    // Closing through the command also calls onClosed, which brings the count to 2.
    EXPECT_EQ(closed_, 2);
}

// A stored 500x500 matches none of the size items, so none is checked. Choosing an item resizes
// both the window and its back buffer and checks that item.
TEST_F(ArtworkWindowTest, SizeItemsSetTheWindowAndAnUnlistedStoredWidthChecksNone) {
    settings_->WriteInt("quorvel", "artwork_wnd_w", 500);
    settings_->WriteInt("quorvel", "artwork_wnd_h", 500);
    current_ = dir_.file("song.flac");
    ASSERT_TRUE(WriteFile(dir_.file("song.jpg"), Jpeg(0x00FF00)));
    ArtworkWindow* window = Toggle();
    EXPECT_EQ(window->size(), QSize(500, 500));
    EXPECT_EQ(window->CheckedSize(), 0);
    EXPECT_EQ(window->menu()->actions().size(), 7);
    window->SendCommand(40285);  // "1.4"
    EXPECT_EQ(window->size(), QSize(1200, 1200));
    EXPECT_EQ(window->CheckedSize(), 40285);
    EXPECT_EQ(window->backBuffer().size(), QSize(1200, 1200));
    // A pixel near the far corner of the 1200x1200 buffer is green, so the 64-pixel cover was
    // scaled up to the whole buffer.
    EXPECT_GT((window->backBuffer().pixel(1100, 1100) >> 8) & 0xFF, 0xE0u);
    window->SendCommand(40283);  // "0.2"
    EXPECT_EQ(window->size(), QSize(400, 400));
    EXPECT_EQ(window->CheckedSize(), 40283);
    window->SendCommand(2);
    // The width written on close is the last chosen size, 400.
    EXPECT_EQ(settings_->ReadInt("quorvel", "artwork_wnd_w", 0), 400);
}

// The two non-square sizes check that the cover is stretched to fill each dimension separately,
// leaving no unpainted band.
TEST_F(ArtworkWindowTest, AResizedWindowShowsTheWholeCoverAtItsNewSize) {
    // Green with a blue lower right quarter.
    QImage cover(64, 64, QImage::Format_RGB32);
    cover.fill(0x00FF00);
    for (int y = 32; y < 64; ++y)
        for (int x = 32; x < 64; ++x) cover.setPixel(x, y, 0x0000FF);
    current_ = dir_.file("song.flac");
    ASSERT_TRUE(cover.save(QString::fromStdString(dir_.file("song.jpg")), "JPG", 95));
    ArtworkWindow* window = Toggle();
    ASSERT_NE(window, nullptr);
    for (const QSize& size : {QSize(520, 380), QSize(250, 450)}) {
        window->resize(size);
        ServeUntil([&] { return window->size() == size; });
        const QImage shown = window->grab().toImage();
        // The grabbed image may have a device pixel ratio above 1, so window fractions are scaled
        // into image pixels.
        const double ratio = shown.devicePixelRatio();
        auto colourAt = [&](double fx, double fy, uint32_t rgb) {
            // For 520 wide at ratio 1, fx 0.99 gives x = int(0.99 * 519) = 513, inside the blue
            // quarter.
            const int x = static_cast<int>(fx * (size.width() - 1) * ratio);
            const int y = static_cast<int>(fy * (size.height() - 1) * ratio);
            // A tolerance of 40 allows for JPEG error and the blur from scaling where the quarters
            // meet.
            EXPECT_TRUE(Near(shown, x, y, rgb, 40))
                << size.width() << "x" << size.height() << " at " << fx << "," << fy;
        };
        // The whole cover, stretched to the window: the quarters meet in its middle and
        // the far corner is blue, not an unpainted band.
        colourAt(0.01, 0.01, 0x00FF00);
        colourAt(0.40, 0.40, 0x00FF00);
        colourAt(0.99, 0.40, 0x00FF00);
        colourAt(0.40, 0.99, 0x00FF00);
        colourAt(0.60, 0.60, 0x0000FF);
        colourAt(0.99, 0.99, 0x0000FF);
    }
}

}  // namespace
}  // namespace track_windows_test
