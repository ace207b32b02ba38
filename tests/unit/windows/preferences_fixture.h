// The preferences window under test: a real Player and audio system behind it, fed by a
// scripted source and a hand-pumped output, and scripted colour, folder and message
// dialogs. Each test opens the window as the program's command does.
#pragma once

#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "kit/ui_services.h"
#include "playback_test_doubles.h"
#include "windows/preferences_window.h"
#include "windows_fixture.h"

namespace preferences_test {

using playback::PlayerLock;
using playback::PlayerLockGuard;
using playback_test::OutputState;
using playback_test::PumpedOutput;
using playback_test::ScriptedSource;
using windows::PreferencesWindow;
using windows_test::EnsureApp;
using windows_test::ServeUntil;

// A file that cannot be opened reads as an empty string.
inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A plugin's settings page that only records what the window does with it.
struct PageLog {
    // These counts let a test check that the window creates and destroys the plugin page in
    // matching numbers.
    int created = 0, destroyed = 0;
    void* parent = nullptr;
    QPoint at;
};
// The page keeps only a reference to its log, so the log must outlive it. The fixture's `pageLog_`
// member does.
class RecordingPage : public quorvel::SettingsPage {
  public:
    explicit RecordingPage(PageLog& log) : log_(log) {}
    ~RecordingPage() override { ++log_.destroyed; }
    // The page records the parent handle and position it is given and does nothing else.
    void create(void* parent, int32_t x, int32_t y) override {
        ++log_.created;
        log_.parent = parent;
        log_.at = QPoint(x, y);
    }

  private:
    PageLog& log_;
};

// The track length is 10 seconds at 44,100 frames per second, which is 441,000 frames.
inline constexpr int64_t kTrackFrames = 10 * 44100;

class PreferencesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        EnsureApp();
        // The recording UI services are installed before any window exists and removed in
        // TearDown.
        kit::SetUi(&ui_);
        // Every path the Player opens gets a ScriptedSource of `kTrackFrames` frames, logged in
        // `sources_`.
        player_ = std::make_unique<playback::Player>(playback::PlayerOptions{
            [this](const char*) { return new ScriptedSource(sources_, kTrackFrames, 0.25); }, {}});
        audio_ = std::make_unique<playback::AudioSystem>(
            *player_, settings(),
            playback::AudioSystemOptions{[this](const char* name) -> quorvel::AudioOutput* {
                                             // Every output name the audio system asks for is
                                             // recorded. Only WaveFile and Null get a
                                             // PumpedOutput; any other name gets null.
                                             started_.push_back(name);
                                             for (const char* known : {"WaveFile", "Null"})
                                                 if (std::string(known) == name)
                                                     return new PumpedOutput(output_);
                                             return nullptr;
                                         },
                                         playback::AudioThreadMode::kManual});
        // The audio system's command 40214 is answered by opening the preferences window. Other
        // ids are ignored.
        audio_->SetCommandSender([this](int id) {
            if (id == 40214) Open();
        });
        // Storing WaveFile as the audio system makes the fixture's known output the one chosen.
        settings().WriteString("preferences", "audio_system_name", "WaveFile");
    }
    void TearDown() override {
        // Any open window is cancelled, and events are served until its slot empties, before the
        // objects it uses are destroyed.
        if (auto* open = window()) open->SendCommand(1087);
        ServeUntil([&] { return slot_.isNull(); });
        // The audio system was built on `*player_`, so it is reset before the Player.
        audio_.reset();
        player_.reset();
        kit::SetUi(nullptr);
    }

    SettingsFile& settings() { return temp_.file(); }
    std::string Ini() { return ReadFile(settings().path()); }
    // Int returns -999 and Text returns "-" for a missing key, which marks "not written".
    int Int(const char* key) { return settings().ReadInt("preferences", key, -999); }
    std::string Text(const char* key) { return settings().ReadString("preferences", key, "-"); }

    // The callbacks record what the window does. Colours go to `applied_`. Names come from
    // `names_`. Every page request goes to `pagesAsked_`, and only WaveFile gets a RecordingPage.
    // `memory_` is a member, so whatever `ShowPreferences` keeps in it lasts across openings
    // within one test.
    PreferencesWindow* Open() {
        windows::PreferencesEnv env;
        env.settings = &settings();
        env.player = player_.get();
        env.audio = audio_.get();
        env.applyColors = [this](int background, int text) {
            applied_.push_back({background, text});
        };
        env.registeredNames = [this] { return names_; };
        env.createPage = [this](const char* system) -> quorvel::SettingsPage* {
            pagesAsked_.push_back(system);
            return std::string(system) == "WaveFile" ? new RecordingPage(pageLog_) : nullptr;
        };
        windows::ShowPreferences(slot_, memory_, env);
        return window();
    }
    PreferencesWindow* window() {
        auto* open = qobject_cast<PreferencesWindow*>(slot_.data());
        // A window that still exists but reports `IsDestroyed` counts as closed.
        return open && !open->IsDestroyed() ? open : nullptr;
    }
    // Presses a button of the window (OK 1086, Cancel 1087, Apply 1088) and lets it go.
    void Press(int id) {
        QPointer<PreferencesWindow> pressed(window());
        static_cast<QPushButton*>(pressed->Control(id))->click();
        // Apply leaves the window open, so only OK and Cancel wait for it to go. The window must
        // be open when this is called.
        ServeUntil([&] { return id == 1088 || pressed.isNull(); });
    }
    // The page number of an output's page among the fixture's systems.
    static int OutputPage(const std::string& system) {
        // The page number is found among the two outputs this fixture provides.
        return windows::OutputPageNumber({"WaveFile", "Null"}, system);
    }
    bool ApplyEnabled() { return window()->Control(1088)->isEnabled(); }
    bool WaitForApply(bool enabled) {
        return ServeUntil([&] { return ApplyEnabled() == enabled; });
    }

    template <typename Page>
    Page* Shown() {
        return qobject_cast<Page*>(window()->pageWindow());
    }
    QComboBox* Combo(int id) {
        return static_cast<QComboBox*>(window()->pageWindow()->Control(id));
    }
    void Click(int id) { static_cast<QPushButton*>(window()->pageWindow()->Control(id))->click(); }

    void PlayRow(int row) {
        PlayerLockGuard lock(PlayerLock());
        player_->pathList() = {"/music/a.flac", "/music/b.flac"};
        player_->PlayTrack(row, true);
        // Half a second has been heard.
        for (int i = 0; i < 40; ++i) {
            player_->RunAudioCycle();
            output_.Pump(551);
        }
    }

    playback_test::TempSettings temp_;
    kit::RecordingUiServices ui_;
    playback_test::SourceLog sources_;
    OutputState output_;
    std::unique_ptr<playback::Player> player_;
    std::unique_ptr<playback::AudioSystem> audio_;
    std::vector<std::string> started_;
    // `registeredNames` returns this list. Only WaveFile has the full set of device, streamer and
    // properties names.
    std::vector<std::string> names_ = {"audio_device:WaveFile", "audio_streamer:WaveFile",
                                       "audio_properties:WaveFile", "audio_device:Null", "pcmsrc"};
    std::vector<std::string> pagesAsked_;
    PageLog pageLog_;
    std::vector<std::pair<int, int>> applied_;
    QPointer<QWidget> slot_;
    windows::PreferencesMemory memory_;
};

}  // namespace preferences_test
