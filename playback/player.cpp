#include "playback/player.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <utility>

#include "playback/audio_system.h"
#include "playback/player_lock.h"
#include "playback/track_address.h"
#include "plugin_host/plugin_host.h"

namespace playback {
namespace {

constexpr double kEpsilon = 2.220446049250313e-16;

// Folds the bytes of a value, least significant first, as a = a * 257 + byte (mod 2^32).
template <typename T>
uint32_t FoldBytes(T value, int byteCount) {
    uint32_t folded = 0;
    auto bits = static_cast<uint64_t>(value);
    for (int i = 0; i < byteCount; ++i) {
        folded = folded * 257u + static_cast<uint32_t>((bits >> (8 * i)) & 0xffu);
    }
    return folded;
}

// Seeds differ between generators seeded within the same second of the same process.
std::atomic<uint32_t> seedCounter{0};

}  // namespace

uint32_t NewGeneratorSeed() {
    const uint32_t a = FoldBytes(static_cast<int64_t>(std::time(nullptr)), 8);
    const uint32_t b = FoldBytes(static_cast<uint32_t>(std::clock()), 4);
    const uint32_t d = seedCounter.fetch_add(1);
    return (a + d) ^ b;
}

Player::Player(PlayerOptions options)
    : createSource_(std::move(options.createSource)),
      lookupGain_(std::move(options.lookupGain)),
      random_(NewGeneratorSeed()) {
    if (!createSource_) createSource_ = host::CreatePcmSource;
}

Player::~Player() {
    DropUpcoming();
    DestroySource();
    pathList_.clear();
    trackClipboard_.reset();
    playQueue_.clear();
    readBuffer_ = {};
    sampleFifo_.DestroyAll();
}

bool Player::AudioSystemRunning() const {
    return audioSystem_ && audioSystem_->IsRunning();
}

quorvel::AudioOutput* Player::Output() const {
    return audioSystem_ ? audioSystem_->output() : nullptr;
}

double Player::OutputRate() const {
    return audioSystem_ ? audioSystem_->outputRate() : 0.0;
}

void Player::DestroySource() {
    delete source_.exchange(nullptr, std::memory_order_acq_rel);
}

void Player::PlayTrack(int index, bool manual) {
    // Without an open output nothing could be heard: the state stays Stopped rather than
    // showing a track that plays in silence.
    if (!AudioSystemRunning() || !audioSystem_->OutputOpen()) return;
    if (manual) stopAfterCurrent_ = false;
    if (index >= 0) currentIndex_ = index;
    if (pathList_.empty()) {
        StopPlayback();
        return;
    }
    if (paused()) {
        // The loaded track resumes; nothing is reopened.
        if (isLoaded()) SetPaused(false);
        return;
    }
    quorvel::AudioOutput* output = Output();
    if (!output->isRunning()) output->start(&Player::RenderCallback, this);

    DropUpcoming();
    DestroySource();
    // Audio of the old track still queued is dropped, at the output too; at a track's
    // natural end the FIFO is empty and the output plays its last samples out.
    const bool dropped = sampleFifo_.byteCount() > 0;
    priming_.store(true, std::memory_order_release);
    sampleFifo_.ClearFifo();
    if (dropped) output->discardBuffered();
    positionSeconds_ = 0.0;

    quorvel::PcmSource* source = OpenChosenTrack(index < 0);
    // A file that cannot be opened is passed over: playback goes on with the next queued
    // path or row that opens, once round the list at most, rather than stopping in silence.
    const size_t attempts = pathList_.size() + playQueue_.size();
    for (size_t tried = 1; !source && tried < attempts; ++tried) {
        const bool fromQueue = !playQueue_.empty();
        if (!fromQueue) {
            const int count = static_cast<int>(pathList_.size());
            currentIndex_ = (std::clamp(currentIndex_, -1, count - 1) + 1) % count;
        }
        source = OpenChosenTrack(fromQueue);
    }
    if (!source) {
        // Nothing opened: the row after the last one tried is current, nothing plays.
        MoveByOne(+1);
        TellTrackChange();
        return;
    }
    lengthSeconds_ = source->length();
    gainFactor_ = TrackGain(currentPath_);
    endOfStream_.store(false, std::memory_order_release);
    source_.store(source, std::memory_order_release);
    decoderWake_.Notify();
    TellTrackChange();
}

quorvel::PcmSource* Player::OpenChosenTrack(bool fromQueue) {
    quorvel::PcmSource* source = nullptr;
    if (fromQueue && !playQueue_.empty()) {
        std::string head = std::move(playQueue_.front());
        playQueue_.erase(playQueue_.begin());
        source = OpenSource(head);
        currentPath_ = std::move(head);
        for (size_t i = 0; i < pathList_.size(); ++i) {
            if (pathList_[i] == currentPath_) {
                currentIndex_ = static_cast<int>(i);
                break;
            }
        }
    } else if (currentIndex_ >= 0 && static_cast<size_t>(currentIndex_) < pathList_.size()) {
        currentPath_ = pathList_[static_cast<size_t>(currentIndex_)];
        source = OpenSource(currentPath_);
    } else {
        return nullptr;
    }
    if (!source) {
        lastOpenFailure_ = currentPath_.substr(0, currentPath_.find('\0'));
        openFailures_.fetch_add(1, std::memory_order_acq_rel);
    }
    return source;
}

void Player::StopPlayback() {
    if (!AudioSystemRunning()) return;
    stopAfterCurrent_ = false;
    quorvel::AudioOutput* output = Output();
    // Returns only once no callback runs, so the FIFO below is ours.
    if (output->isRunning()) output->stop();
    DropUpcoming();
    DestroySource();
    sampleFifo_.ClearFifo();
    endOfStream_.store(false, std::memory_order_release);
    positionSeconds_ = 0.0;
    paused_.store(false, std::memory_order_release);
    TellTrackChange();
}

void Player::NextTrack() {
    MoveByOne(+1);
}

void Player::PreviousTrack() {
    MoveByOne(-1);
}

void Player::MoveByOne(int step) {
    if (!AudioSystemRunning()) return;
    stopAfterCurrent_ = false;
    const int count = static_cast<int>(pathList_.size());
    if (count == 0) {
        currentIndex_ = 0;
        return;
    }
    if (paused() && isLoaded()) SetPaused(false);
    if (!playQueue_.empty()) {
        if (isLoaded()) PlayTrack(-1, true);
        return;
    }
    int i;
    if (shuffleOn_) {
        i = static_cast<int>(RandomBelowOrEqual(static_cast<uint32_t>(count - 1)));
    } else {
        i = currentIndex_ + step;
        if (i >= count || i < 0) {
            if (!repeatOn_) return;
            i = step > 0 ? 0 : count - 1;
        }
    }
    currentIndex_ = i;
    if (isLoaded()) PlayTrack(i, true);
    SetPaused(false);
}

void Player::AdvanceAfterTrackEnd() {
    if (stopAfterCurrent_) {
        if (!playQueue_.empty()) {
            PlayTrack(-1, false);
        } else {
            StopPlayback();
        }
        return;
    }
    if (!playQueue_.empty()) {
        PlayTrack(-1, false);
        return;
    }
    const int count = static_cast<int>(pathList_.size());
    if (count == 0) {
        StopPlayback();
        return;
    }
    if (shuffleOn_) {
        const int i = static_cast<int>(RandomBelowOrEqual(static_cast<uint32_t>(count - 1)));
        currentIndex_ = i;
        PlayTrack(i, true);
        return;
    }
    const int i = currentIndex_ + 1;
    if (i < count) {
        currentIndex_ = i;
        PlayTrack(i, true);
    } else if (repeatOn_) {
        currentIndex_ = 0;
        PlayTrack(0, true);
    } else {
        StopPlayback();
    }
}

void Player::TogglePause() {
    if (!AudioSystemRunning() || !isLoaded()) return;
    SetPaused(!paused());
}

void Player::SetPaused(bool paused) {
    if (this->paused() == paused) return;
    paused_.store(paused, std::memory_order_release);
    quorvel::AudioOutput* output = Output();
    if (output && output->isRunning()) output->setPaused(paused);
    decoderWake_.Notify();
    TellTrackChange();
}

void Player::SeekTo(double seconds) {
    quorvel::PcmSource* source = source_.load(std::memory_order_acquire);
    if (!source) return;
    priming_.store(true, std::memory_order_release);
    sampleFifo_.ClearFifo();
    if (quorvel::AudioOutput* output = Output()) output->discardBuffered();
    // A track queued behind this one goes with the FIFO. Gapless playback reads ahead to
    // the track's end well before it is heard, so there a source that had reached its end
    // reads again from the new position; otherwise a seek after the end ends the track.
    DropUpcoming();
    if (playbackSettings_.gapless) endOfStream_.store(false, std::memory_order_release);
    source->seek(seconds);
    decoderWake_.Notify();
}

void Player::SetVolumeDecibels(double x) {
    if (muted_) return;
    // "inf" or "nan" from a settings file must not leave a volume no step can change.
    if (!std::isfinite(x)) x = 0.0;
    if (kMinVolumeDecibels - x > kEpsilon * std::max(-kMinVolumeDecibels, std::fabs(x))) {
        x = kMinVolumeDecibels;
    } else if (x - kMaxVolumeDecibels > kEpsilon * std::fabs(x)) {
        x = kMaxVolumeDecibels;
    }
    volumeDecibels_.store(x, std::memory_order_release);
}

void Player::ToggleMuted() {
    const double volume = volumeDecibels();
    if (std::fabs(volume - kMinVolumeDecibels) <=
        kEpsilon * std::max(std::fabs(volume), -kMinVolumeDecibels)) {
        muted_ = false;
        volumeDecibels_.store(savedVolumeDecibels_, std::memory_order_release);
    } else {
        savedVolumeDecibels_ = volume;
        muted_ = true;
        volumeDecibels_.store(kMinVolumeDecibels, std::memory_order_release);
    }
}

quorvel::PcmSource* Player::OpenSource(const std::string& address) {
    std::string path;
    TrackRange range;
    const bool stretch = SplitTrackAddress(address, &path, &range);
    quorvel::PcmSource* source = createSource_(path.c_str());
    if (!source || !stretch) return source;
    auto* part = new RangeSource(source, range);
    // A stretch that starts at or past the file's end (the image was replaced by a
    // shorter one) does not open, like a file that is gone.
    if (part->length() <= 0.0) {
        delete part;
        return nullptr;
    }
    return part;
}

double Player::TrackGain(const std::string& address) {
    if (playbackSettings_.replayGainMode == ReplayGainMode::kOff) return 1.0;
    // The gain of a stretch is its file's: a cue sheet's tracks share the image's tags.
    const std::string path = address.substr(0, address.find('\0'));
    const GainInfo info = lookupGain_ ? lookupGain_(path) : GainInfo{};
    return GainFactor(info, playbackSettings_, shuffleOn_);
}

void Player::SetCurrentTrack(int index) {
    if (index >= 0 && static_cast<size_t>(index) < pathList_.size()) {
        currentPath_ = pathList_[static_cast<size_t>(index)];
        currentIndex_ = index;
    } else {
        currentIndex_ = 0;
    }
}

int Player::QueueHeadIndex() const {
    if (playQueue_.empty()) return 0;
    for (size_t i = 0; i < pathList_.size(); ++i) {
        if (pathList_[i] == playQueue_.front()) return static_cast<int>(i);
    }
    return 0;
}

void Player::RemoveLastQueued() {
    PlayerLockGuard lock(PlayerLock());
    if (!playQueue_.empty()) playQueue_.pop_back();
}

void Player::ClearPlayQueue() {
    PlayerLockGuard lock(PlayerLock());
    playQueue_.clear();
}

void Player::SetTrackClipboard(std::unique_ptr<TrackClipboard> text) {
    trackClipboard_ = std::move(text);
}

uint32_t Player::RandomBelowOrEqual(uint32_t n) {
    uint32_t mask = n;
    for (int shift : {1, 2, 4, 8, 16}) mask |= mask >> shift;
    for (;;) {
        const uint32_t value = static_cast<uint32_t>(random_()) & mask;
        if (value <= n) return value;
    }
}

}  // namespace playback
