#include "app/main_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/command_list.h"
#include "app/settings/settings_file.h"
#include "kit/ui_services.h"
#include "playback/player_lock.h"
#include "resources/program_resources.h"
#include "resources/resource_ids.h"

namespace fs = std::filesystem;

namespace {

using playback::PlayerLock;
using playback::PlayerLockGuard;

void EnsureApp() {
    static int argc = 1;
    static char name[] = "app_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) {
        new QApplication(argc, argv);
        QApplication::setQuitOnLastWindowClosed(false);
    }
    res::RegisterProgramResources();
}

bool ServeUntil(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > 20000) return false;  // a guard against hangs only
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

// An output that opens at once and plays nothing; enough for the window's online and
// offline states.
class SilentOutput : public quorvel::AudioOutput {
  public:
    bool open() override { return true; }
    void close() override {}
    void start(quorvel::RenderCallback, void*) override { running_ = true; }
    void stop() override { running_ = false; }
    bool isRunning() override { return running_; }
    double sampleRate() override { return 44100.0; }

  private:
    bool running_ = false;
};

// Reads every ".flac" path as a track with empty tags, and nothing else.
class BlankTags : public quorvel::TagReader {
  public:
    const char* type() override { return "FLAC"; }
    const char* title() override { return ""; }
    const char* artist() override { return ""; }
    const char* album() override { return ""; }
    const char* genre() override { return ""; }
    int32_t trackNumber() override { return 0; }
    int32_t year() override { return 0; }
    const char* comment() override { return ""; }
    int32_t bitrate() override { return 0; }
    double sampleRate() override { return 44100; }
    int32_t channels() override { return 2; }
    double length() override { return 1; }
    int64_t fileSize() override { return 0; }
    const char* fileName() override { return ""; }
    const char* filePath() override { return ""; }
    const char* fileExtension() override { return "flac"; }
    const char* sha1() override { return ""; }
};

quorvel::TagReader* BlankTagsForFlac(const char* path) {
    std::string p = path;
    return p.size() > 5 && p.compare(p.size() - 5, 5, ".flac") == 0 ? new BlankTags : nullptr;
}

class MainWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        EnsureApp();
        kit::SetUi(&ui_);
        char tmpl[] = "/tmp/qmain_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        folder_ = tmpl;
        settings_ = std::make_unique<SettingsFile>((folder_ / "quorvel.ini").string());
    }
    void TearDown() override {
        if (state_.handle) Exit();
        kit::SetUi(nullptr);
        fs::remove_all(folder_);
    }

    MainDialog* Open(bool withAudio = false) {
        MainWindowEnv env;
        env.settings = settings_.get();
        env.programFolder = folder_.string() + "/";
        env.settingsFolder = folder_.string() + "/";
        env.postQuit = [this](int code) { quitCodes_.push_back(code); };
        env.playlistOptions.createTagger = BlankTagsForFlac;
        if (withAudio) {
            env.audioOptions.createStreamer = [](const char*) -> quorvel::AudioOutput* {
                return new SilentOutput;
            };
            env.audioOptions.threadMode = playback::AudioThreadMode::kManual;
        }
        auto* window = new MainDialog(state_, env);
        EXPECT_TRUE(window->Create());
        return window;
    }

    void Exit() {
        QPointer<MainDialog> window(state_.handle);
        state_.handle->SendCommand(res::kCmdExit);
        EXPECT_EQ(state_.handle, nullptr);
        EXPECT_TRUE(ServeUntil([&] { return window.isNull(); }));
    }

    int Int(const char* key) { return settings_->ReadInt("quorvel", key, -999); }

    kit::RecordingUiServices ui_;
    fs::path folder_;
    std::unique_ptr<SettingsFile> settings_;
    MainWindow state_;
    std::vector<int> quitCodes_;
};

TEST_F(MainWindowTest, FirstStartUsesDefaultsAndExitSavesThem) {
    MainDialog* window = Open();
    EXPECT_EQ(state_.handle, window);
    EXPECT_EQ(window->windowTitle(), "Quorvel");
    EXPECT_EQ(window->pos(), QPoint(50, 50));
    EXPECT_EQ(window->size(), QSize(1024, 768));
    EXPECT_FALSE(window->isMaximized());
    EXPECT_TRUE(window->HasTimer(kMenuRefreshTimer));
    EXPECT_TRUE(window->HasTimer(kTitleTimer));
    {
        PlayerLockGuard lock(PlayerLock());
        playback::Player& p = *window->player();
        EXPECT_EQ(p.volumeDecibels(), 0.0);
        EXPECT_FALSE(p.repeatOn());
        EXPECT_FALSE(p.shuffleOn());
        EXPECT_TRUE(p.showElapsed());
        EXPECT_EQ(p.currentIndex(), 0);
    }
    // The transport strip across the top, the playlist panel filling the rest.
    ASSERT_TRUE(state_.transportPanel && state_.playlistView);
    EXPECT_EQ(state_.transportPanel->geometry(),
              QRect(0, 0, 1024, state_.transportPanel->height()));
    EXPECT_EQ(state_.playlistView->geometry().top(), state_.transportPanel->height());
    EXPECT_EQ(state_.playlistView->geometry().bottom(), 767);
    // No audio system is configured: the preferences page to choose one is remembered.
    EXPECT_EQ(settings_->ReadInt("preferences", "last_page", 0), 2);

    Exit();
    EXPECT_EQ(quitCodes_, std::vector<int>{0});
    struct Key {
        const char* key;
        int value;
    } keys[] = {
        {"main_wnd_x", 50},        {"main_wnd_y", 50},   {"main_wnd_w", 1024}, {"main_wnd_h", 768},
        {"main_wnd_maximized", 0}, {"current_track", 0}, {"repeat", 0},        {"shuffle", 0},
        {"time_elapsed", 1}};
    for (const Key& k : keys) EXPECT_EQ(Int(k.key), k.value) << k.key;
    EXPECT_EQ(settings_->ReadString("quorvel", "volume_db", ""), "0.00");
}

TEST_F(MainWindowTest, StoredStateIsRestoredAndVolumeTextIsReadLikeAtof) {
    struct Case {
        const char* text;
        double decibels;
        const char* saved;
    } cases[] = {
        {"-12.5", -12.5, "-12.50"},
        {"not a number", 0.0, "0.00"},
        {"-200", -150.0, "-150.00"},  // the Player clamps
        {"-3dB", -3.0, "-3.00"},
    };
    for (const Case& c : cases) {
        settings_->WriteString("quorvel", "volume_db", c.text);
        settings_->WriteInt("quorvel", "repeat", 1);
        settings_->WriteInt("quorvel", "shuffle", 1);
        settings_->WriteInt("quorvel", "time_elapsed", 0);
        MainDialog* window = Open();
        {
            PlayerLockGuard lock(PlayerLock());
            playback::Player& p = *window->player();
            EXPECT_EQ(p.volumeDecibels(), c.decibels) << c.text;
            EXPECT_TRUE(p.repeatOn());
            EXPECT_TRUE(p.shuffleOn());
            EXPECT_FALSE(p.showElapsed());
        }
        Exit();
        EXPECT_EQ(settings_->ReadString("quorvel", "volume_db", ""), c.saved) << c.text;
        EXPECT_EQ(Int("repeat"), 1);
        EXPECT_EQ(Int("time_elapsed"), 0);
    }
}

TEST_F(MainWindowTest, GeometryKeepsTheNormalFrameAndSkipsNegativePositions) {
    settings_->WriteInt("quorvel", "main_wnd_x", 120);
    settings_->WriteInt("quorvel", "main_wnd_y", 80);
    settings_->WriteInt("quorvel", "main_wnd_w", 700);
    settings_->WriteInt("quorvel", "main_wnd_h", 500);
    MainDialog* window = Open();
    EXPECT_EQ(window->pos(), QPoint(120, 80));
    EXPECT_EQ(window->size(), QSize(700, 500));

    window->resize(640, 480);
    window->move(-300, 40);  // partly on a monitor left of the primary one
    ServeUntil([&] { return window->pos().x() == -300; });
    EXPECT_EQ(state_.savedGeometry.x, 120);
    EXPECT_EQ(state_.savedGeometry.width, 640);

    window->showMaximized();
    ServeUntil([&] { return window->isMaximized(); });
    Exit();
    EXPECT_EQ(Int("main_wnd_x"), 120);
    EXPECT_EQ(Int("main_wnd_y"), 80);
    EXPECT_EQ(Int("main_wnd_w"), 640);
    EXPECT_EQ(Int("main_wnd_h"), 480);
    EXPECT_EQ(Int("main_wnd_maximized"), 1);

    // The next start restores the normal frame, then maximises.
    window = Open();
    EXPECT_TRUE(window->isMaximized());
}

TEST_F(MainWindowTest, TitleShowsQueueHeadAndTransientStatusThenReturns) {
    MainDialog* window = Open();
    {
        PlayerLockGuard lock(PlayerLock());
        playback::Player& p = *window->player();
        for (int i = 1; i <= 15; ++i) p.pathList().push_back("/m/" + std::to_string(i));
        p.playQueue() = {"/m/12", "/m/3", "/m/4"};
    }
    EXPECT_EQ(window->ComposeTitle(), "Quorvel | Next: 12 [3]");
    ASSERT_TRUE(ServeUntil([&] { return window->windowTitle() == "Quorvel | Next: 12 [3]"; }));
    {
        PlayerLockGuard lock(PlayerLock());
        window->player()->pathList().erase(window->player()->pathList().begin() + 11);
    }
    EXPECT_EQ(window->ComposeTitle(), "Quorvel | Next: 1 [3]");

    std::vector<QString> titles;
    QObject::connect(window, &QWidget::windowTitleChanged,
                     [&](const QString& t) { titles.push_back(t); });
    window->ShowTransientStatus("| Cut 42 bytes");
    EXPECT_FALSE(window->HasTimer(kTitleTimer));
    ASSERT_TRUE(ServeUntil([&] { return window->HasTimer(kTitleTimer); }));
    ASSERT_TRUE(ServeUntil([&] { return titles.size() >= 2; }));
    EXPECT_EQ(titles.front(), "Quorvel | Cut 42 bytes");
    EXPECT_EQ(titles.back(), "Quorvel | Next: 1 [3]");
    {
        PlayerLockGuard lock(PlayerLock());
        window->player()->playQueue().clear();
    }
    EXPECT_EQ(window->ComposeTitle(), "Quorvel");
}

TEST_F(MainWindowTest, GoesOfflineInTheBackgroundAndOnlineWhenActivated) {
    MainDialog* window = Open(true);
    ASSERT_TRUE(window->audioSystem()->IsRunning());

    window->SendActivateApp(false);
    EXPECT_FALSE(window->audioSystem()->IsRunning());
    EXPECT_EQ(window->windowTitle(), "Quorvel | Offline");
    EXPECT_FALSE(window->HasTimer(kTitleTimer));
    EXPECT_FALSE(window->HasTimer(kMenuRefreshTimer));
    EXPECT_FALSE(state_.transportPanel->HasTimer(kTransportRefreshTimer));

    window->SendActivateApp(true);
    EXPECT_TRUE(window->audioSystem()->IsRunning());
    EXPECT_EQ(window->windowTitle(), "Quorvel");
    EXPECT_TRUE(window->HasTimer(kTitleTimer));
    EXPECT_TRUE(window->HasTimer(kMenuRefreshTimer));
    EXPECT_TRUE(state_.transportPanel->HasTimer(kTransportRefreshTimer));

    // With the preferences window open, deactivation changes nothing.
    QWidget preferences;
    state_.preferences = &preferences;
    window->SendActivateApp(false);
    EXPECT_TRUE(window->audioSystem()->IsRunning());
    state_.preferences = nullptr;

    // Hidden, nothing of the program is active: the idle check releases the device.
    window->hide();
    ASSERT_TRUE(ServeUntil([&] { return !window->audioSystem()->IsRunning(); }));
    EXPECT_EQ(window->windowTitle(), "Quorvel | Offline");
}

TEST_F(MainWindowTest, ForwardedCommandsReachTheirActionsAndBadOnesAreIgnored) {
    MainDialog* window = Open();
    EXPECT_TRUE(window->SendCopyData(CmdHide, ""));
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(window->SendCopyData(CmdShow, ""));
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->SendCopyData(0, ""));
    EXPECT_TRUE(window->SendCopyData(11, "junk"));
    EXPECT_FALSE(window->SendCopyData(CmdAddFile, "no terminator.flac"));
    EXPECT_TRUE(window->SendCopyData(CmdAddFile, PathPayload("/m/a b.flac")));
    EXPECT_TRUE(window->SendCopyData(CmdAddFile, std::string("/m/c.flac\0junk", 14)));
    EXPECT_TRUE(window->SendCopyData(CmdAddFile, PathPayload("/m/unreadable.txt")));
    {
        PlayerLockGuard lock(PlayerLock());
        EXPECT_EQ(window->player()->pathList(), (playback::PathList{"/m/a b.flac", "/m/c.flac"}));
    }
    EXPECT_EQ(state_.playlistView->playlist().model().count(), 2);
    EXPECT_TRUE(window->SendCopyData(CmdNewPlaylist, ""));
    EXPECT_EQ(state_.playlistView->playlist().model().count(), 0);
    EXPECT_TRUE(window->SendCopyData(CmdStop, ""));
    EXPECT_TRUE(window->SendCopyData(CmdNext, ""));
    EXPECT_TRUE(quitCodes_.empty());

    // The close box takes the Exit path.
    QPointer<MainDialog> alive(window);
    window->close();
    EXPECT_EQ(state_.handle, nullptr);
    EXPECT_EQ(quitCodes_, std::vector<int>{0});
    EXPECT_TRUE(ServeUntil([&] { return alive.isNull(); }));
    EXPECT_EQ(Int("main_wnd_w"), 1024);
}

}  // namespace
