#include "playback/audio_system.h"

#include <chrono>
#include <cstring>
#include <system_error>

#include "kit/thread_priority.h"
#include "kit/ui_services.h"
#include "playback/first_audio_system.h"
#include "playback/player.h"
#include "playback/player_lock.h"
#include "plugin_host/plugin_host.h"
#include "settings/settings_file.h"

namespace playback {
namespace {

// The rate GetHardwareSampleRate answers; mirrors the output object's rate, which exists
// once per process.
std::atomic<double> hardwareSampleRate{0.0};

double QueryHardwareSampleRate() {
    return hardwareSampleRate.load(std::memory_order_acquire);
}

constexpr size_t kMaxSystemNameLength = 2047;

// The audio system an output's loss report goes to; one exists per process.
std::atomic<AudioSystem*> lostReportTarget{nullptr};

// No INI value holds a line break, so this default tells a missing key.
constexpr const char kNoValue[] = "\n";

}  // namespace

double CurrentHardwareSampleRate() {
    return QueryHardwareSampleRate();
}

AudioSystem::AudioSystem(Player& player, SettingsFile& settings, AudioSystemOptions options)
    : player_(player),
      settings_(settings),
      createStreamer_(std::move(options.createStreamer)),
      threadMode_(options.threadMode),
      probeSystem_(std::move(options.probeSystem)) {
    if (!createStreamer_) {
        createStreamer_ = host::CreateAudioStreamer;
        if (!probeSystem_) probeSystem_ = HostOutputAnswers;
    }
    host::SetHardwareSampleRateQuery(&QueryHardwareSampleRate);
    lostReportTarget.store(this);
    host::SetOutputLostHandler(&AudioSystem::OnOutputLost);
    PlayerLockGuard lock(PlayerLock());
    player_.AttachAudioSystem(this);
}

AudioSystem::~AudioSystem() {
    Stop();
    AudioSystem* self = this;
    lostReportTarget.compare_exchange_strong(self, nullptr);
    PlayerLockGuard lock(PlayerLock());
    if (player_.audioSystem() == this) player_.AttachAudioSystem(nullptr);
}

bool AudioSystem::IsRunning() const {
    return output() != nullptr && threadExists_.load(std::memory_order_acquire);
}

std::string AudioSystem::SystemName() {
    std::string name = settings_.ReadString(kPreferencesSection, kAudioSystemNameKey, kNoValue);
    if (name == kNoValue) {
        if (!probeSystem_) return kDefaultAudioSystemName;
        name = ChooseFirstAudioSystem(probeSystem_);
        settings_.WriteString(kPreferencesSection, kAudioSystemNameKey, name);
    }
    if (name.size() > kMaxSystemNameLength) name.resize(kMaxSystemNameLength);
    return name;
}

void AudioSystem::Start(QWidget* mainWindow) {
    StartOutput(mainWindow, true);
}

void AudioSystem::RestartAfterLoss(QWidget* mainWindow) {
    if (!stoppedByLoss_) return;
    StartOutput(mainWindow, false);
    // Still gone: the next Play tries again.
    stoppedByLoss_ = !OutputOpen();
}

void AudioSystem::StartOutput(QWidget* mainWindow, bool boxOnFailure) {
    // A start that found no thread left its output behind: release the device first.
    Stop();
    stoppedByLoss_ = false;
    // The old output is gone, so a new report can only be about the new one.
    lostState_.store(0, std::memory_order_release);
    const std::string name = SystemName();
    systemName_ = name;

    quorvel::AudioOutput* output = createStreamer_(name.c_str());
    if (!output) {
        settings_.WriteInt(kPreferencesSection, kLastPageKey, kAudioSystemPage);
        if (sendCommand_) sendCommand_(kPreferencesCommandId);
        return;
    }
    output_.store(output, std::memory_order_release);

    audioThreadQuit_.store(false, std::memory_order_release);
    bool threadStarted = true;
    if (threadMode_ == AudioThreadMode::kUnavailable) threadStarted = false;
    if (threadMode_ == AudioThreadMode::kOwnThread) {
        try {
            thread_ = std::thread(&AudioSystem::ThreadMain, this);
        } catch (const std::system_error&) {
            // Without its thread the audio system does not count as running; the output
            // stays in place and the next Stop releases it.
            threadStarted = false;
        }
    }
    threadExists_.store(threadStarted, std::memory_order_release);

    const bool opened = output->open();
    const double rate = output->sampleRate();
    outputRate_.store(rate, std::memory_order_release);
    hardwareSampleRate.store(rate, std::memory_order_release);
    outputOpen_.store(opened, std::memory_order_release);
    untoldFailure_.clear();
    if (!opened) {
        if (boxOnFailure) {
            kit::Ui().MessageBox(mainWindow, "Quorvel error",
                                 "Quorvel cannot initialize the audio system: " + name);
        }
        untoldFailure_ = "Quorvel cannot play: the audio system " + name +
                         " could not be initialized. Choose another one in the preferences.";
    }
}

void AudioSystem::OnOutputLost(quorvel::AudioOutput* output, const char* reason) {
    AudioSystem* self = lostReportTarget.load();
    if (!self) return;
    quorvel::AudioOutput* current = self->output();
    if (!current || (output && output != current)) return;
    // Only the first report is kept: an output may report from several of its threads.
    int expected = 0;
    if (!self->lostState_.compare_exchange_strong(expected, 1, std::memory_order_acq_rel)) return;
    std::strncpy(self->lostReason_, reason, sizeof(self->lostReason_) - 1);
    self->lostReason_[sizeof(self->lostReason_) - 1] = '\0';
    self->lostState_.store(2, std::memory_order_release);
    if (self->notifyLost_) self->notifyLost_();
}

void AudioSystem::HandleLostOutput(QWidget* mainWindow) {
    int expected = 2;
    // Taken over (3), so that a repeated notice finds nothing to tell.
    if (!lostState_.compare_exchange_strong(expected, 3, std::memory_order_acq_rel)) return;
    std::string reason = lostReason_;
    while (!reason.empty() && (reason.back() == '.' || reason.back() == ' ')) reason.pop_back();
    if (reason.empty()) reason = "the device went away";
    Stop();
    stoppedByLoss_ = true;
    kit::Ui().MessageBox(mainWindow, "Quorvel error",
                         "The audio output \"" + systemName_ + "\" stopped: " + reason + ".");
}

void AudioSystem::Stop() {
    quorvel::AudioOutput* output = this->output();
    if (!output) return;
    {
        PlayerLockGuard lock(PlayerLock());
        player_.StopPlayback();
        SampleFifo& fifo = player_.sampleFifo();
        std::lock_guard fifoLock(fifo.fifoLock());
        fifo.DestroyAll();
        // Detached under the PlayerLock, so that no Player operation on another thread can
        // reach the output while it is closed and destroyed below.
        output_.store(nullptr, std::memory_order_release);
        outputOpen_.store(false, std::memory_order_release);
        outputRate_.store(0.0, std::memory_order_release);
        hardwareSampleRate.store(0.0, std::memory_order_release);
    }
    if (output->isRunning()) output->stop();
    output->close();
    delete output;

    audioThreadQuit_.store(true, std::memory_order_release);
    player_.decoderWake().Notify();
    if (thread_.joinable()) thread_.join();
    threadExists_.store(false, std::memory_order_release);
}

void AudioSystem::RunCycle() {
    player_.RunAudioCycle();
}

void AudioSystem::ThreadMain() {
    // Decoding must keep ahead of the output even while the desktop is busy.
    kit::RaiseCurrentThreadPriority();
    DecoderWake& wake = player_.decoderWake();
    while (!audioThreadQuit_.load(std::memory_order_acquire)) {
        const uint32_t token = wake.Arm();
        // No exception ends the decoding thread (a plugin's factory that throws while the
        // next track opens, say): the cycle is lost, and the next one starts a moment later.
        bool failed = false;
        CycleNext next = CycleNext::kRunAgain;
        try {
            next = player_.RunAudioCycle();
        } catch (...) {
            failed = true;
        }
        if (audioThreadQuit_.load(std::memory_order_acquire)) break;
        if (failed)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        else if (next == CycleNext::kRunAgain)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        else
            wake.Wait(token);
    }
}

}  // namespace playback
