// The real program on a private X server (Xvfb): a track with an embedded cover is added
// and played, the artwork window is opened from the OPTIONS menu and the preview window
// from the playlist's context menu, both are found on the screen, and a screenshot of the
// whole screen is kept in the build folder (test_artifacts/track_windows_e2e.png).
#include <gtest/gtest.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QThread>
#include <filesystem>
#include <fstream>

#include "audio_fixtures.h"
#include "end_to_end_test.h"

namespace fs = std::filesystem;

namespace {

constexpr QRgb kCoverRed = 0xFFE01010;
constexpr QRgb kCoverBlue = 0xFF1030E0;

// Four quadrants, red and blue, so the cover is easy to find on the screen.
QByteArray CoverJpeg() {
    QImage image(400, 400, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, 200, 200, QColor::fromRgb(kCoverRed));
    painter.fillRect(200, 200, 200, 200, QColor::fromRgb(kCoverRed));
    painter.fillRect(200, 0, 200, 200, QColor::fromRgb(kCoverBlue));
    painter.fillRect(0, 200, 200, 200, QColor::fromRgb(kCoverBlue));
    painter.end();
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 95);
    return data;
}

bool WriteTrack(const std::string& path) {
    quorvel::fixtures::ToneSpec tone;
    tone.seconds = 30;
    if (!quorvel::fixtures::WriteFlacTone(path, tone)) return false;
    const QByteArray cover = CoverJpeg();
    TagLib::FLAC::File file(path.c_str());
    auto* picture = new TagLib::FLAC::Picture;
    picture->setType(TagLib::FLAC::Picture::FrontCover);
    picture->setMimeType("image/jpeg");
    picture->setData(TagLib::ByteVector(cover.constData(), static_cast<unsigned>(cover.size())));
    file.addPicture(picture);
    return file.save();
}

bool HasProgram(const char* name) {
    return QProcess::execute("sh", {"-c", QString("command -v %1 >/dev/null").arg(name)}) == 0;
}

// Runs a tool against the private display; its standard output.
QString RunTool(const QString& display, const QString& program, const QStringList& args) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    process.setProcessEnvironment(env);
    process.start(program, args);
    process.waitForFinished(20000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

class TrackWindowsEndToEnd : public quorvel::test_support::EndToEndTest {
  protected:
    void SetUp() override {
        EndToEndTest::SetUp();
        if (HasFatalFailure()) return;
        for (const char* tool : {"Xvfb", "xdotool", "import"})
            if (!HasProgram(tool)) GTEST_SKIP() << tool << " is not installed";
        StartXvfb();
        if (HasFatalFailure()) return;
        // The windows placed apart, so that the screenshot shows each of them.
        InstallPortableProgram(
            "[preferences]\naudio_system_name=Null\n"
            "[quorvel]\nmain_wnd_x=20\nmain_wnd_y=20\nmain_wnd_w=820\nmain_wnd_h=700\n"
            "artwork_wnd_x=880\nartwork_wnd_y=40\nartwork_wnd_w=300\nartwork_wnd_h=300\n"
            "preview_artwork_wnd_x=380\npreview_artwork_wnd_y=420\n"
            "preview_artwork_wnd_w=700\npreview_artwork_wnd_h=480\n");
    }
    void TearDown() override {
        EndToEndTest::TearDown();
        if (xvfb_) {
            xvfb_->terminate();
            if (!xvfb_->waitForFinished(5000)) xvfb_->kill();
            xvfb_->waitForFinished(5000);
        }
    }

    // A display number nobody uses, chosen here (never :9).
    void StartXvfb() {
        for (int n = 71; n < 140; ++n) {
            if (fs::exists("/tmp/.X11-unix/X" + std::to_string(n)) ||
                fs::exists("/tmp/.X" + std::to_string(n) + "-lock"))
                continue;
            xvfb_ = std::make_unique<QProcess>();
            xvfb_->start(
                "Xvfb", {QString(":%1").arg(n), "-screen", "0", "1280x960x24", "-nolisten", "tcp"});
            for (int waited = 0; waited < 10000; waited += 50) {
                if (fs::exists("/tmp/.X11-unix/X" + std::to_string(n))) {
                    display_ = QString(":%1").arg(n);
                    return;
                }
                if (xvfb_->state() == QProcess::NotRunning) break;
                QThread::msleep(50);
            }
            xvfb_->kill();
            xvfb_->waitForFinished(5000);
            xvfb_.reset();
        }
        FAIL() << "no X server could be started";
    }

    QProcess* Start(const QStringList& args) {
        QProcessEnvironment extra;
        extra.insert("DISPLAY", display_);
        extra.insert("QT_QPA_PLATFORM", "xcb");
        return EndToEndTest::Start(program_, args, extra);
    }

    // The id of the first window whose title is exactly `title`, empty while none.
    QString WaitForWindow(const QString& title, int limitMs = 15000) {
        for (int waited = 0; waited < limitMs; waited += 100) {
            QString ids = RunTool(display_, "xdotool",
                                  {"search", "--onlyvisible", "--name", "^" + title + "$"});
            if (!ids.isEmpty()) return ids.split('\n').first();
            QThread::msleep(100);
        }
        return {};
    }
    void Xdotool(const QStringList& args) {
        RunTool(display_, "xdotool", args);
        QThread::msleep(300);
    }

    std::unique_ptr<QProcess> xvfb_;
    QString display_;
};

int CountNear(const QImage& image, QRgb colour) {
    int count = 0;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2) {
            QRgb p = image.pixel(x, y);
            if (std::abs(qRed(p) - qRed(colour)) < 40 &&
                std::abs(qGreen(p) - qGreen(colour)) < 40 &&
                std::abs(qBlue(p) - qBlue(colour)) < 40)
                ++count;
        }
    return count;
}

TEST_F(TrackWindowsEndToEnd, BothArtworkWindowsShowTheEmbeddedCover) {
    const std::string track = (root_ / "Cover track.flac").string();
    ASSERT_TRUE(WriteTrack(track));
    QStringList add = {"--add"};
    for (int i = 0; i < 12; ++i) add << QString::fromStdString(track);
    QProcess* instance = Start(add);
    ASSERT_TRUE(WaitUntilListening(instance));
    const QString main = WaitForWindow("Quorvel.*");
    ASSERT_FALSE(main.isEmpty());
    EXPECT_EQ(Finish(Start({"--play"})), 0);

    // OPTIONS > View artwork, from the keyboard.
    Xdotool({"windowfocus", "--sync", main});
    Xdotool({"key", "alt+o"});
    Xdotool({"key", "a"});
    const QString artwork = WaitForWindow("Artwork");
    EXPECT_FALSE(artwork.isEmpty()) << "the artwork window did not open";

    // A row of the playlist, then its context menu's Preview artwork.
    Xdotool({"mousemove", "--window", main, "300", "150"});
    Xdotool({"click", "1"});
    Xdotool({"click", "3"});
    Xdotool({"key", "v"});
    const QString preview = WaitForWindow("Preview artwork.*");
    EXPECT_FALSE(preview.isEmpty()) << "the preview window did not open";
    QThread::msleep(1500);

    const fs::path shot = fs::path(SCREENSHOT_DIR) / "track_windows_e2e.png";
    fs::create_directories(shot.parent_path());
    RunTool(display_, "import", {"-window", "root", QString::fromStdString(shot.string())});
    QImage screen(QString::fromStdString(shot.string()));
    ASSERT_FALSE(screen.isNull());
    // Every second pixel of every second row is counted: the artwork window's 300 x 300
    // cover gives 11,250 of each colour, a 200 x 200 tile 5,000 more (less its caption).
    EXPECT_GT(CountNear(screen, kCoverRed), 14000);
    EXPECT_GT(CountNear(screen, kCoverBlue), 14000);

    EXPECT_EQ(Finish(Start({"--exit"})), 0);
    EXPECT_EQ(Finish(instance), 0);
}

}  // namespace
