// The main window under test: a private settings folder, scripted UI services, tags for
// every ".flac" path, and optionally a silent output that opens at once.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <filesystem>
#include <functional>

#include "app/main_window.h"
#include "kit/ui_services.h"
#include "playback/player_lock.h"
#include "resources/program_resources.h"
#include "resources/resource_ids.h"
#include "settings/settings_file.h"

namespace app_test {

namespace fs = std::filesystem;

using playback::PlayerLock;
using playback::PlayerLockGuard;

inline void EnsureApp() {
    static int argc = 1;
    static char name[] = "app_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) {
        new QApplication(argc, argv);
        QApplication::setQuitOnLastWindowClosed(false);
    }
    res::RegisterProgramResources();
}

inline bool ServeUntil(const std::function<bool()>& done) {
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

// Reads every ".flac" path as a track with empty tags but its own path, and nothing else.
class BlankTags : public quorvel::TagReader {
  public:
    explicit BlankTags(std::string path) : path_(std::move(path)) {}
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
    const char* filePath() override { return path_.c_str(); }
    const char* fileExtension() override { return "flac"; }
    const char* sha1() override { return ""; }

  private:
    std::string path_;
};

inline quorvel::TagReader* BlankTagsForFlac(const char* path) {
    std::string p = path;
    return p.size() > 5 && p.compare(p.size() - 5, 5, ".flac") == 0 ? new BlankTags(p) : nullptr;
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
        // A window closed by the test itself may still wait for its deferred delete; it
        // must go while the state it points at is alive.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        kit::SetUi(nullptr);
        fs::remove_all(folder_);
    }

    MainDialog* Open(bool withAudio = false) {
        MainWindowEnv env;
        env.settings = settings_.get();
        env.programFolder = folder_.string() + "/";
        env.settingsFolder = folder_.string() + "/";
        env.postQuit = [this](int code) { quitCodes_.push_back(code); };
        env.autosave = autosave_;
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
    SessionAutosave::Options autosave_;
};

}  // namespace app_test
