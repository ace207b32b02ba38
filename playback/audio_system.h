// The audio system: the output object of the configured output plugin and the decoding
// thread that feeds the Player's FIFO. It runs while both exist.
//
// Threads: Start and Stop are called on the UI thread. The decoding thread runs
// Player::RunAudioCycle until Stop tells it to end. Between cycles it sleeps until the
// Player's DecoderWake rings (a command, or the output having drained the FIFO below its
// prebuffer); only after a track change does it run again after 1 ms. Nothing plays, so
// nothing wakes it.
// Ownership: the audio system owns the output object and the thread; it does not own the
// Player, which must outlive it (destroy or Stop the audio system before the Player).
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <utility>

#include "quorvel_plugin.h"

class QWidget;
class SettingsFile;

namespace playback {

class Player;

// The main window's "&Preferences..." command; sent when the configured system is missing.
inline constexpr int kPreferencesCommandId = 40214;
inline constexpr const char kAudioSystemNameKey[] = "audio_system_name";
inline constexpr const char kLastPageKey[] = "last_page";
inline constexpr const char kPreferencesSection[] = "preferences";
// The audio-system page of the preferences window.
inline constexpr int kAudioSystemPage = 2;
// ALSA's "default" device reaches PipeWire or PulseAudio on a desktop.
inline constexpr const char kDefaultAudioSystemName[] = "ALSA";

// Creates the output object registered as "audio_streamer:" + name, or null.
using StreamerFactory = std::function<quorvel::AudioOutput*(const char* systemName)>;
// Delivers a command id to the main window synchronously.
using CommandSender = std::function<void(int commandId)>;
// Called on the output's own thread when the output reports its device gone: it must only
// post HandleLostOutput to the UI thread.
using LostNotifier = std::function<void()>;
// True when the named system's output is registered and opens (its server answers).
using SystemAnswers = std::function<bool(const char* systemName)>;

enum class AudioThreadMode {
    kOwnThread,    // a real thread that sleeps until there is work
    kManual,       // no thread: tests call RunCycle (the system still counts as running)
    kUnavailable,  // creating the thread fails, as when the system is out of threads
};

struct AudioSystemOptions {
    // Null means the plugin host's CreateAudioStreamer.
    StreamerFactory createStreamer;
    AudioThreadMode threadMode = AudioThreadMode::kOwnThread;
    // Asked at a start that finds no audio system stored. Null means the plugin host's
    // outputs when createStreamer is null too; with test outputs and no probe, a first
    // start keeps kDefaultAudioSystemName without storing it.
    SystemAnswers probeSystem = nullptr;
};

class AudioSystem {
  public:
    // Attaches itself to `player`. `settings` must outlive it.
    AudioSystem(Player& player, SettingsFile& settings, AudioSystemOptions options = {});
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;
    // Stops the system and detaches from the player.
    ~AudioSystem();

    // How the "&Preferences..." command reaches the main window (set by the main window).
    void SetCommandSender(CommandSender sender) { sendCommand_ = std::move(sender); }
    // How a lost output reaches the UI thread (set by the main window before Start).
    void SetLostNotifier(LostNotifier notifier) { notifyLost_ = std::move(notifier); }

    // Creates the configured output and the decoding thread, then opens the output. A
    // missing system opens the preferences on the audio page instead; a failed open is
    // reported in a message box owned by `mainWindow` and leaves the system running.
    void Start(QWidget* mainWindow);
    // Stops playback, frees the FIFO blocks, stops, closes and destroys the output, then
    // ends the decoding thread. Returns at once when there is no output.
    void Stop();

    // UI thread, posted by the LostNotifier: when the running output reported its device
    // gone, stops the audio system as Stop does and tells the user once, naming the output
    // and the reason, in a box owned by `mainWindow`. Nothing to do otherwise.
    void HandleLostOutput(QWidget* mainWindow);
    // UI thread, before Play: after a loss, starts the audio system anew, so that Play
    // opens the output again, until it opens. A failed open is then told by Play alone
    // (TakeUntoldFailure).
    void RestartAfterLoss(QWidget* mainWindow);

    // Both the output object and the decoding thread exist. Any thread.
    bool IsRunning() const;
    // The output object, or null. Any thread; valid while the caller holds the PlayerLock
    // or is the UI thread.
    quorvel::AudioOutput* output() const { return output_.load(std::memory_order_acquire); }
    // The output's sample rate in Hz as read after opening; 0.0 without an output. Any
    // thread.
    double outputRate() const { return outputRate_.load(std::memory_order_acquire); }

    // The output opened at the last Start, so something can be heard. Any thread.
    bool OutputOpen() const { return outputOpen_.load(std::memory_order_acquire); }
    // Why the output did not open, the first time it is asked after each failed Start
    // (so that pressing Play says it once); "" otherwise. UI thread.
    std::string TakeUntoldFailure() { return std::exchange(untoldFailure_, std::string()); }

    // One decoding cycle without the sleep (AudioThreadMode::kManual; tests).
    void RunCycle();

  private:
    void ThreadMain();
    void StartOutput(QWidget* mainWindow, bool boxOnFailure);
    // The stored system; at a first start the chosen one, stored from then on.
    std::string SystemName();
    // Any thread: the output's report, kept once per start.
    static void OnOutputLost(quorvel::AudioOutput* output, const char* reason);

    Player& player_;
    SettingsFile& settings_;
    StreamerFactory createStreamer_;
    AudioThreadMode threadMode_;
    CommandSender sendCommand_;
    LostNotifier notifyLost_;
    SystemAnswers probeSystem_;
    std::string systemName_;  // UI thread: the system of the last Start

    // The first report of a loss since the last Start: 0 none, 1 being written, 2 kept,
    std::atomic<int> lostState_{0};  // 3: told, until the next Start
    char lostReason_[256] = {};
    bool stoppedByLoss_ = false;  // UI thread

    // Written on the UI thread only; read by any thread.
    std::atomic<quorvel::AudioOutput*> output_{nullptr};
    std::atomic<double> outputRate_{0.0};
    std::atomic<bool> threadExists_{false};
    std::atomic<bool> outputOpen_{false};
    std::string untoldFailure_;  // UI thread only
    std::atomic<bool> audioThreadQuit_{false};
    std::thread thread_;  // UI thread only
};

// The rate GetHardwareSampleRate hands to plugins: the running output's, else 0.0. Any
// thread. Published by the audio system that opened an output most recently.
double CurrentHardwareSampleRate();

}  // namespace playback
