// The tray icon and the track notes wired to a real main window: the tray's menu and
// clicks drive the window and its Player, and each new track is told to a notification
// server of the test's own on a private session bus while the window is not in front.
#include "app/tray_link.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDBusConnection>
#include <QImage>

#include "app/main_window.h"
#include "tests/e2e/desktop/session_bus.h"
#include "tests/unit/app/main_window_fixture.h"
#include "tests/unit/desktop/note_server.h"

namespace app_test {
namespace {

// Two seconds of silence for whatever file is asked for.
class QuietSource : public quorvel::PcmSource {
  public:
    int channelCount() override { return 2; }
    double length() override { return 2.0; }
    double position() override { return static_cast<double>(frame_) / 44100.0; }
    void seek(double seconds) override { frame_ = static_cast<int64_t>(seconds * 44100.0); }
    int read(double* buffer, int count) override {
        const int frames = static_cast<int>(std::min<int64_t>(count / 2, 88200 - frame_));
        std::fill(buffer, buffer + frames * 2, 0.0);
        frame_ += frames;
        return frames * 2;
    }

  private:
    int64_t frame_ = 0;
};

class TrayLinkTest : public MainWindowTest {
  protected:
    // The main window with an output and a source for every file, and rows a.flac, b.flac
    // and c.flac in the test's folder.
    MainDialog* OpenPlayable() {
        MainWindowEnv env;
        env.settings = settings_.get();
        env.programFolder = folder_.string() + "/";
        env.settingsFolder = folder_.string() + "/";
        env.postQuit = [this](int code) { quitCodes_.push_back(code); };
        env.autosave = autosave_;
        env.playlistOptions.createTagger = BlankTagsForFlac;
        env.audioOptions.createStreamer = [](const char*) -> quorvel::AudioOutput* {
            return new SilentOutput;
        };
        env.audioOptions.threadMode = playback::AudioThreadMode::kManual;
        env.playerOptions.createSource = [](const char*) -> quorvel::PcmSource* {
            return new QuietSource;
        };
        auto* window = new MainDialog(state_, env);
        EXPECT_TRUE(window->Create());
        PlayerLockGuard lock(PlayerLock());
        window->player()->pathList() = {Track("a"), Track("b"), Track("c")};
        return window;
    }
    std::string Track(const char* name) {
        return (folder_ / (std::string(name) + ".flac")).string();
    }
    QAction* MenuItem(TrayLink& link, const QString& text) {
        for (QAction* action : link.tray().menu().actions())
            if (action->text() == text) return action;
        ADD_FAILURE() << "no menu item " << text.toStdString();
        return nullptr;
    }
    bool Loaded() {
        PlayerLockGuard lock(PlayerLock());
        return state_.handle && state_.handle->player()->isLoaded();
    }
    bool Paused() {
        PlayerLockGuard lock(PlayerLock());
        return state_.handle->player()->paused();
    }
};

TEST_F(TrayLinkTest, MenuAndClicksDriveTheWindow) {
    MainDialog* window = OpenPlayable();
    TrayLink link(state_, *settings_, QDBusConnection(QStringLiteral("no bus")));

    MenuItem(link, "Play")->trigger();
    ASSERT_TRUE(ServeUntil([&] { return Loaded(); }));
    link.tray().Activate(QSystemTrayIcon::MiddleClick);
    EXPECT_TRUE(Paused());
    link.tray().Activate(QSystemTrayIcon::MiddleClick);
    EXPECT_FALSE(Paused());
    MenuItem(link, "Next")->trigger();
    {
        PlayerLockGuard lock(PlayerLock());
        EXPECT_EQ(window->player()->currentPath(), Track("b"));
    }
    const double before = [&] {
        PlayerLockGuard lock(PlayerLock());
        return window->player()->volumeDecibels();
    }();
    link.tray().Wheel(-120);
    {
        PlayerLockGuard lock(PlayerLock());
        EXPECT_LT(window->player()->volumeDecibels(), before);
    }
    MenuItem(link, "Stop")->trigger();
    EXPECT_FALSE(Loaded());

    // Show/Hide and a click on the icon do what "--hide" and "--show" do.
    ASSERT_TRUE(window->isVisible());
    MenuItem(link, "Show/Hide")->trigger();
    EXPECT_TRUE(ServeUntil([&] { return !window->isVisible(); }));
    link.tray().Activate(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(ServeUntil([&] { return window->isVisible(); }));

    QPointer<MainDialog> alive(window);
    MenuItem(link, "Exit")->trigger();
    EXPECT_EQ(state_.handle, nullptr);
    EXPECT_EQ(quitCodes_, std::vector<int>{0});
    EXPECT_TRUE(ServeUntil([&] { return alive.isNull(); }));
    // Once the window is gone the tray does nothing.
    MenuItem(link, "Play")->trigger();
    link.tray().Activate(QSystemTrayIcon::Trigger);
}

TEST_F(TrayLinkTest, WithoutATrayTheCloseBoxStillExits) {
    settings_->WriteInt("preferences", "close_to_tray", 1);
    MainDialog* window = OpenPlayable();
    TrayLink link(state_, *settings_, QDBusConnection(QStringLiteral("no bus")));
    ASSERT_FALSE(link.tray().shown());  // the tests' offscreen platform has no tray
    QPointer<MainDialog> alive(window);
    window->close();
    EXPECT_TRUE(ServeUntil([&] { return alive.isNull(); }));
    EXPECT_EQ(quitCodes_, std::vector<int>{0});
}

TEST_F(TrayLinkTest, NewTracksAreToldWhileTheWindowIsNotInFront) {
    desktop_test::SessionBus bus;
    if (bus.address().isEmpty()) GTEST_SKIP() << "no dbus-daemon";
    desktop_test::NoteServer server;
    QDBusConnection serverBus = QDBusConnection::connectToBus(bus.address(), "app_notes_server");
    ASSERT_TRUE(serverBus.registerObject(desktop::kNotificationsPath, &server,
                                         QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(serverBus.registerService(desktop::kNotificationsService));
    // The cover beside the tracks.
    QImage cover(40, 40, QImage::Format_RGB32);
    cover.fill(Qt::red);
    ASSERT_TRUE(cover.save(QString::fromStdString((folder_ / "cover.jpg").string()), "JPG"));

    settings_->WriteInt("preferences", "notify_track_change", 1);
    MainDialog* window = OpenPlayable();
    TrayLink link(state_, *settings_,
                  QDBusConnection::connectToBus(bus.address(), "app_notes_client"));
    // Another window in front.
    QWidget front;
    front.show();
    QApplication::setActiveWindow(&front);
    ASSERT_TRUE(ServeUntil([&] { return !window->isActiveWindow(); }));

    window->SendCommand(res::kCmdPlay);
    ASSERT_TRUE(ServeUntil([&] { return server.notes.size() == 1; }));
    window->SendCommand(res::kCmdPause);  // a pause is no new track
    window->SendCommand(res::kCmdPause);
    window->SendCommand(res::kCmdNext);
    ASSERT_TRUE(ServeUntil([&] { return server.notes.size() == 2; }));
    EXPECT_EQ(link.notesSent(), 2);

    const desktop_test::ReceivedNote& first = server.notes[0];
    EXPECT_EQ(first.appName, "Quorvel");
    EXPECT_EQ(first.replacesId, 0u);
    EXPECT_TRUE(first.summary.contains("a")) << first.summary.toStdString();
    EXPECT_TRUE(first.hasImage);
    EXPECT_EQ(first.width, 40);
    EXPECT_EQ(server.notes[1].replacesId, 7u);
    EXPECT_TRUE(server.notes[1].summary.contains("b")) << server.notes[1].summary.toStdString();

    // The window in front: the user sees the track there.
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(ServeUntil([&] { return window->isActiveWindow(); }));
    window->SendCommand(res::kCmdNext);
    {
        PlayerLockGuard lock(PlayerLock());
        ASSERT_EQ(window->player()->currentPath(), Track("c"));
    }
    ServeUntil([&] { return true; });
    QCoreApplication::processEvents();
    EXPECT_EQ(link.notesSent(), 2);

    // Notes turned off in the preferences.
    QApplication::setActiveWindow(&front);
    settings_->WriteInt("preferences", "notify_track_change", 0);
    link.ReadSettings();
    window->SendCommand(res::kCmdPrevious);
    QCoreApplication::processEvents();
    EXPECT_EQ(link.notesSent(), 2);
}

}  // namespace
}  // namespace app_test
