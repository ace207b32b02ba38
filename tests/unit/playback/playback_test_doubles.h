// Deterministic stand-ins for the plugins the engine talks to: a PCM source that plays a
// scripted constant tone per track, and an output whose render callback the test pumps.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "playback/audio_system.h"
#include "playback/player.h"
#include "playback/player_lock.h"
#include "quorvel_plugin.h"
#include "settings/settings_file.h"

namespace playback_test {

inline constexpr double kRate = 44100.0;

// Every opened source of a test: which paths were opened and how often.
struct SourceLog {
    std::vector<std::string> opened;
    int open = 0;  // sources alive
};

// Delivers `frames` stereo frames whose left value is `level` and right value -`level`.
class ScriptedSource : public quorvel::PcmSource {
  public:
    ScriptedSource(SourceLog& log, int64_t frames, double level)
        : log_(log), frames_(frames), level_(level) {
        ++log_.open;
    }
    ~ScriptedSource() override { --log_.open; }
    int channelCount() override { return 2; }
    double length() override { return static_cast<double>(frames_) / kRate; }
    double position() override { return positionOverride_ ? *positionOverride_ : next_ / kRate; }
    void seek(double seconds) override {
        seeks.push_back(seconds);
        next_ = static_cast<int64_t>(seconds * kRate);
        if (next_ < 0) next_ = 0;
    }
    int read(double* buffer, int count) override {
        ++reads;
        if (next_ >= frames_) return 0;
        int delivered = 0;
        for (int i = 0; i + 1 < count; i += 2) {
            const bool inside = next_ < frames_;
            buffer[i] = inside ? level_ : 0.0;
            buffer[i + 1] = inside ? -level_ : 0.0;
            if (inside) {
                ++next_;
                delivered = i + 2;
            }
        }
        return delivered;
    }
    // Makes position() report a fixed time.
    void PinPosition(double seconds) { positionOverride_ = std::make_unique<double>(seconds); }

    int reads = 0;
    std::vector<double> seeks;

  private:
    SourceLog& log_;
    int64_t frames_;
    double level_;
    int64_t next_ = 0;
    std::unique_ptr<double> positionOverride_;
};

// What a test sees of the output even after the audio system destroyed it.
struct OutputState {
    bool openResult = true;
    double rate = kRate;
    int created = 0, opened = 0, started = 0, stopped = 0, closed = 0, destroyed = 0;
    bool running = false;
    std::vector<std::string> hints;  // "pause", "resume" and "discard", in order
    quorvel::RenderCallback callback = nullptr;
    void* context = nullptr;

    // Calls the render callback the way an output thread would.
    std::vector<double> Pump(int frames, int channels = 2, double fill = 99.0) {
        std::vector<double> buffer(static_cast<size_t>(frames * channels), fill);
        if (running && callback) callback(context, buffer.data(), frames * channels, channels);
        return buffer;
    }
};

class PumpedOutput : public quorvel::AudioOutput {
  public:
    explicit PumpedOutput(OutputState& state) : state_(state) { ++state_.created; }
    ~PumpedOutput() override { ++state_.destroyed; }
    bool open() override {
        ++state_.opened;
        return state_.openResult;
    }
    void close() override { ++state_.closed; }
    void start(quorvel::RenderCallback callback, void* context) override {
        ++state_.started;
        state_.callback = callback;
        state_.context = context;
        state_.running = true;
    }
    void stop() override {
        ++state_.stopped;
        state_.running = false;
    }
    bool isRunning() override { return state_.running; }
    double sampleRate() override { return state_.rate; }
    void setPaused(bool paused) override { state_.hints.push_back(paused ? "pause" : "resume"); }
    void discardBuffered() override { state_.hints.push_back("discard"); }

  private:
    OutputState& state_;
};

// A settings file in a fresh temporary folder, removed afterwards.
class TempSettings {
  public:
    TempSettings() {
        folder_ = std::filesystem::temp_directory_path() /
                  ("quorvel_playback_" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(folder_);
        file_ = std::make_unique<SettingsFile>((folder_ / "quorvel.ini").string());
    }
    ~TempSettings() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    SettingsFile& file() { return *file_; }
    const std::filesystem::path& folder() const { return folder_; }

  private:
    std::filesystem::path folder_;
    std::unique_ptr<SettingsFile> file_;
};

// A Player over scripted tracks, attached to a running audio system whose decoding cycles
// and output callback the test drives by hand.
class Engine {
  public:
    // Track i of the playlist is "/music/<i>.flac" with level (i + 1) / 100; `frames` per
    // track. Paths listed in `unopenable` make every plugin refuse them.
    explicit Engine(int rows = 0, int64_t frames = 3000,
                    playback::AudioThreadMode threadMode = playback::AudioThreadMode::kManual,
                    playback::SystemAnswers probeSystem = {})
        : player_(playback::PlayerOptions{
              [this](const char* path) { return Open(path); },
              [this](const std::string& path) {
                  const auto it = gains.find(path);
                  return it != gains.end() ? it->second : playback::GainInfo{};
              }}),
          system_(player_, settings_.file(),
                  playback::AudioSystemOptions{[this](const char*) -> quorvel::AudioOutput* {
                                                   return missingSystem ? nullptr
                                                                        : new PumpedOutput(output);
                                               },
                                               threadMode, probeSystem}),
          frames_(frames) {
        playback::PlayerLockGuard lock(playback::PlayerLock());
        for (int i = 0; i < rows; ++i) player_.pathList().push_back(Path(i));
        // Most tests follow the ordinary track change; gapless ones turn it on.
        SetGapless(false);
    }
    // Call with the PlayerLock held, or before the engine runs.
    void SetGapless(bool on) {
        playback::PlaybackSettings settings = player_.playbackSettings();
        settings.gapless = on;
        player_.SetPlaybackSettings(settings);
    }
    ~Engine() { system_.Stop(); }

    static std::string Path(int row) { return "/music/" + std::to_string(row) + ".flac"; }
    static double Level(int row) { return (row + 1) / 100.0; }

    void Start() { system_.Start(nullptr); }
    playback::Player& player() { return player_; }
    playback::AudioSystem& system() { return system_; }
    SettingsFile& settings() { return settings_.file(); }
    ScriptedSource* source() { return static_cast<ScriptedSource*>(player_.source()); }

    // Runs decoding cycles and drains the output until the current track has ended and the
    // engine moved on; at most `cycles` rounds.
    void PlayOut(int cycles = 200) {
        const std::string start = player_.currentPath();
        const int opened = static_cast<int>(log.opened.size());
        for (int i = 0; i < cycles; ++i) {
            system_.RunCycle();
            if (static_cast<int>(log.opened.size()) != opened || !player_.isLoaded()) return;
            output.Pump(1024);
        }
    }

    std::map<std::string, int64_t> framesByPath;  // overrides the default length
    std::map<std::string, playback::GainInfo> gains;  // what the tags say, by path
    std::vector<std::string> unopenable;
    bool missingSystem = false;
    SourceLog log;
    OutputState output;

  private:
    quorvel::PcmSource* Open(const char* path) {
        const std::string p = path;
        for (const auto& bad : unopenable) {
            if (bad == p) return nullptr;
        }
        log.opened.push_back(p);
        const auto it = framesByPath.find(p);
        const int64_t frames = it != framesByPath.end() ? it->second : frames_;
        int row = -1;
        for (size_t i = 0; i < player_.pathList().size(); ++i) {
            if (player_.pathList()[i] == p) {
                row = static_cast<int>(i);
                break;
            }
        }
        return new ScriptedSource(log, frames, row >= 0 ? Level(row) : 0.5);
    }

    TempSettings settings_;
    playback::Player player_;
    playback::AudioSystem system_;
    int64_t frames_;
};

}  // namespace playback_test
