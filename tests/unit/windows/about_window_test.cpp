// The About window: the credits' structure, how they scroll and fade, and the window
// around them.
#include "windows/about_window.h"

#include <algorithm>

#include "resources/resource_ids.h"
#include "windows_fixture.h"

namespace windows_test {
namespace {

using windows::CreditsScroll;

const windows::BuildInfo kBuild{"2.30 (x64)", "Dec 15 2026 17:00:00",
                                "0123456789abcdef0123456789abcdef01234567"};

std::vector<bool> Gaps() {
    std::vector<bool> gaps;
    for (const std::string& line : windows::CreditsText(kBuild)) gaps.push_back(line.empty());
    return gaps;
}

TEST(Credits, NinetyEightLinesInTheirOrderWithTwentyThreeGaps) {
    const auto lines = windows::CreditsText(kBuild);
    EXPECT_EQ(lines[0], "Quorvel");
    EXPECT_EQ(lines[1], "Version: 2.30 (x64)");
    EXPECT_EQ(lines[2], "Build timestamp: Dec 15 2026 17:00:00");
    EXPECT_EQ(lines[3], "Source revision: 0123456789abcdef0123456789abcdef01234567");
    EXPECT_EQ(lines[4], "");
    EXPECT_EQ(lines[5], "Developed by:");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), ""), 23);
    // The last gap comes before the two closing lines; every block opens with a heading.
    EXPECT_EQ(lines[95], "");
    EXPECT_EQ(lines[96], "Quorvel");
    EXPECT_FALSE(lines[97].empty());
    for (size_t i = 5; i < 95; ++i) {
        if (lines[i - 1].empty()) {
            EXPECT_EQ(lines[i].back(), ':') << lines[i];
        }
    }
    EXPECT_NE(windows::AlternativeCreditsLine(lines[0]), lines[0]);
    EXPECT_NE(windows::AlternativeCreditsLine(lines[6]), lines[6]);
    EXPECT_EQ(windows::AlternativeCreditsLine(lines[5]), lines[5]);
}

TEST(CreditsScroll, FirstLineStartsNearTheBottomAndMovesUpOnePixelPerFrame) {
    CreditsScroll scroll(Gaps());
    auto frame = scroll.Layout();
    ASSERT_FALSE(frame.empty());
    EXPECT_EQ(frame[0].index, 0);
    EXPECT_EQ(frame[0].top, 194);
    ASSERT_EQ(frame.size(), 2u);  // the second line's top is at the bottom edge
    EXPECT_EQ(frame[1].top, 210);
    scroll.Animate();
    frame = scroll.Layout();
    EXPECT_EQ(frame[0].top, 193);
    EXPECT_EQ(scroll.alpha(), 255);
    // Only lines between -16 and 210 are drawn.
    for (int i = 0; i < 300; ++i) {
        scroll.Animate();
        for (const auto& line : scroll.Layout()) {
            EXPECT_GE(line.top, -CreditsScroll::kLineHeight);
            EXPECT_LE(line.top, CreditsScroll::kVisibleHeight);
        }
    }
}

TEST(CreditsScroll, AfterTheLastLineIsWellAboveTheTopTheListFadesInFortySixFramesAndRestarts) {
    CreditsScroll scroll(Gaps());
    scroll.Layout();
    const int32_t end = scroll.end();
    // Run to the frame where the fade begins.
    int frames = 0;
    while (scroll.offset() <= end && frames < 100000) {
        scroll.Animate();
        scroll.Layout();
        ++frames;
    }
    EXPECT_EQ(scroll.offset(), end + 1);
    EXPECT_TRUE(scroll.Layout().empty());  // the last line has left the image
    // The last line is 105 pixels above the top when the list ends.
    int fadeFrames = 0;
    int lastAlpha = scroll.alpha();
    while (scroll.offset() == end + 1) {
        scroll.Animate();
        ++fadeFrames;
        if (scroll.offset() == end + 1) {
            EXPECT_LT(scroll.alpha(), lastAlpha);
            lastAlpha = scroll.alpha();
        }
    }
    EXPECT_EQ(fadeFrames, 46);
    EXPECT_EQ(scroll.alpha(), 255);
    EXPECT_EQ(scroll.offset(), -32);
    // It starts 32 pixels below where it first started.
    auto frame = scroll.Layout();
    EXPECT_TRUE(frame.empty());  // the first line at 226 is below the image
    for (int i = 0; i < 32; ++i) scroll.Animate();
    frame = scroll.Layout();
    ASSERT_FALSE(frame.empty());
    EXPECT_EQ(frame[0].index, 0);
    EXPECT_EQ(frame[0].top, 194);
    EXPECT_EQ(scroll.end(), end);
}

class AboutWindowTest : public WindowsTest {
  protected:
    windows::AboutWindow* Open() {
        windows::AboutWindow::Open(slot_, owner_.get(), settings_.get(), kBuild);
        return qobject_cast<windows::AboutWindow*>(slot_.data());
    }
    QPointer<QWidget> slot_;
};

TEST_F(AboutWindowTest, OpensOnceAtItsPlaceDrawsTheCreditsAndEscapeClosesIt) {
    windows::AboutWindow* window = Open();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "About Quorvel");
    EXPECT_EQ(window->className(), "about_superhost");
    EXPECT_EQ(window->pos(), QPoint(0, 50));
    EXPECT_EQ(window->size(), QSize(630, 210));
    EXPECT_TRUE(window->HasTimer(windows::kAboutTimer));
    // A second opening gives the same window.
    EXPECT_EQ(Open(), window);

    // The frames move the credits: the first line's silver pixels appear at the bottom.
    ASSERT_TRUE(ServeUntil([&] { return window->scroll().offset() >= 20; }));
    const QImage image = window->image();
    int lit = 0;
    for (int y = 150; y < 210; ++y)
        for (int x = 0; x < 630; ++x) lit += qRed(image.pixel(x, y)) > 0x40;
    EXPECT_GT(lit, 20);
    EXPECT_EQ(image.pixel(0, 0), 0xFF000000u);

    window->move(120, 80);
    QPointer<QWidget> alive(window);
    Press(window, Qt::Key_Escape);
    EXPECT_TRUE(WaitClosed(slot_, alive));
    EXPECT_EQ(Int("about_wnd_x"), 120);
    EXPECT_EQ(Int("about_wnd_y"), 80);

    // Reopening starts at the saved place with the animation from the beginning.
    window = Open();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->pos(), QPoint(120, 80));
    EXPECT_EQ(window->scroll().offset(), 0);
    EXPECT_EQ(window->scroll().alpha(), 255);
}

// Also run with QT_SCALE_FACTOR=2 (the windows_tests_scaled test).
TEST_F(AboutWindowTest, CreditsAreDrawnWithTheScreensPixels) {
    windows::AboutWindow* window = Open();
    ASSERT_NE(window, nullptr);
    const qreal ratio = window->devicePixelRatioF();
    ASSERT_TRUE(ServeUntil([&] { return window->scroll().offset() >= 20; }));
    EXPECT_EQ(window->image().size(), QSize(630, 210) * ratio);
    const QImage shown = window->grab().toImage();
    ASSERT_EQ(shown.size(), QSize(630, 210) * ratio);
    // Text drawn at the screen's density has detail finer than one window pixel: some
    // blocks of ratio x ratio screen pixels are not of one colour. An enlarged image's are.
    const int step = static_cast<int>(ratio);
    int lit = 0, detailed = 0;
    for (int y = 0; y + step <= shown.height(); y += step) {
        for (int x = 0; x + step <= shown.width(); x += step) {
            const QRgb first = shown.pixel(x, y);
            bool uniform = true;
            for (int dy = 0; dy < step; ++dy)
                for (int dx = 0; dx < step; ++dx) uniform &= shown.pixel(x + dx, y + dy) == first;
            lit += qRed(first) > 0x40;
            detailed += !uniform;
        }
    }
    EXPECT_GT(lit, 20);
    if (step > 1) {
        EXPECT_GT(detailed, lit / 4) << "the credits are enlarged from a smaller image";
    }
}

TEST_F(AboutWindowTest, TheCloseBoxClosesItAsEscapeDoes) {
    windows::AboutWindow* window = Open();
    ASSERT_NE(window, nullptr);
    QPointer<QWidget> alive(window);
    window->close();
    EXPECT_TRUE(WaitClosed(slot_, alive));
    EXPECT_EQ(Int("about_wnd_y"), 50);
}

}  // namespace
}  // namespace windows_test
