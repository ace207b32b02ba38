// The Player: the one object that holds everything about playback — the current track,
// the open decoder, the pause, mute, repeat, shuffle and stop-after-current flags, the
// volume, the play queue, the shuffle generator, the sample FIFO towards the output, the
// path of every playlist row, and the track clipboard.
//
// Threads and locking: every operation and accessor below must be called with the
// PlayerLock held (player_lock.h), except where a comment says otherwise. The output
// callback never takes the PlayerLock: it reads the few values it needs (paused, whether a
// source is loaded, end of stream, volume) as atomics and uses only the FIFO's own lock.
//
// The Player plays only while an AudioSystem (audio_system.h) is attached and running;
// without it the operations that start, move or stop playback do nothing.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "playback/decoder_wake.h"
#include "playback/replay_gain.h"
#include "playback/sample_fifo.h"
#include "quorvel_plugin.h"

namespace playback {

class AudioSystem;

// The file path of every playlist row, in row order. Paths compare byte for byte.
using PathList = std::vector<std::string>;
// Paths queued to play next, oldest first (the head plays next).
using PlayQueue = std::vector<std::string>;
inline constexpr int kPlayQueueCapacity = 505;
// The last cut or copied tracks, in the in-memory form of the playlist format (lines each
// followed by a NUL byte). May contain NUL bytes.
using TrackClipboard = std::string;

inline constexpr double kMinVolumeDecibels = -150.0;
inline constexpr double kMaxVolumeDecibels = 0.0;
inline constexpr int kDefaultPrebufferMs = 1200;
// Values asked of the source per read (2048 stereo frames).
inline constexpr int kReadBlockValues = 4096;

// What the decoding thread does after a cycle.
enum class CycleNext {
    kSleep,     // nothing to do until a command or the output callback wakes it
    kRunAgain,  // a new track was opened: its first samples are read in the next cycle
};

// Opens a file for playback; null when no plugin can. Called with the PlayerLock held.
using SourceFactory = std::function<quorvel::PcmSource*(const char* path)>;

// A seed for a new random generator: the calendar time and the processor clock, folded,
// plus the number of generators seeded before in this run. Any thread.
uint32_t NewGeneratorSeed();

struct PlayerOptions {
    // Null means the plugin host's CreatePcmSource.
    SourceFactory createSource;
    // Where a track's ReplayGain information is found when it is opened; null: nowhere
    // (every track plays at the default gain while ReplayGain is on).
    GainLookup lookupGain;
};

class Player {
  public:
    explicit Player(PlayerOptions options = {});
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;
    // Stop and detach the audio system first. Destroys the source, then the PathList, the
    // clipboard, the queue, the read buffer and the FIFO blocks.
    ~Player();

    // --- Transport (PlayerLock held) ---

    // Opens and starts a track; index -1 means the queue head if any, else the current
    // track. `manual` clears stop-after-current.
    void PlayTrack(int index, bool manual);
    // Stops the output, closes the source, empties the FIFO. Current row and path stay.
    void StopPlayback();
    // One row on (back), randomly with shuffle; plays it only when a track is loaded.
    void NextTrack();
    void PreviousTrack();
    // Chooses and starts what follows a track that has played out. Called by the decoding
    // thread once the source has ended and the FIFO has drained.
    void AdvanceAfterTrackEnd();
    // Only while the audio system runs and a track is loaded.
    void TogglePause();
    void ToggleRepeat() { repeatOn_ = !repeatOn_; }
    void ToggleShuffle() { shuffleOn_ = !shuffleOn_; }
    void ToggleStopAfterCurrent() { stopAfterCurrent_ = !stopAfterCurrent_; }
    // Empties the FIFO, then asks the source to seek (no clamping). Needs a loaded track.
    void SeekTo(double seconds);
    // Clamps to -150..0 dB; ignored while muted.
    void SetVolumeDecibels(double decibels);
    // Mutes, or restores the volume saved at muting. Decided by the volume, not the flag.
    void ToggleMuted();
    // Files that could not be opened when they should have played: how many so far (any
    // thread), and the path of the last (PlayerLock held).
    uint32_t openFailures() const { return openFailures_.load(std::memory_order_acquire); }
    const std::string& lastOpenFailure() const { return lastOpenFailure_; }
    // Gapless and ReplayGain settings; a new ReplayGain mode applies from the next track
    // opened, a new gapless setting from the next track end.
    void SetPlaybackSettings(const PlaybackSettings& settings) { playbackSettings_ = settings; }
    const PlaybackSettings& playbackSettings() const { return playbackSettings_; }
    // Called, with the PlayerLock held and on whichever thread made it, after each change of
    // the loaded track or of its pause: the decoding thread moves on at a track's end with
    // nobody asking, so whoever shows the playing track learns it from here instead of
    // asking the Player many times a second. The hook must only hand the news on (post it
    // to its own thread); empty: nobody is told.
    void SetTrackChangeHook(std::function<void()> hook) { trackChangeHook_ = std::move(hook); }
    // Makes a row current without playing it; an index out of range makes row 0 current.
    void SetCurrentTrack(int index);
    // Row of the first path equal to the queue head; 0 when the queue is empty or the head
    // is not in the PathList.
    int QueueHeadIndex() const;
    // These two take the PlayerLock themselves.
    void RemoveLastQueued();
    void ClearPlayQueue();
    // Takes ownership of a new clipboard text (null clears it), freeing the previous one.
    void SetTrackClipboard(std::unique_ptr<TrackClipboard> text);
    // Hands the clipboard text over to the caller, leaving none (a copy reuses its memory).
    std::unique_ptr<TrackClipboard> TakeTrackClipboard() { return std::move(trackClipboard_); }
    // Audible position in seconds: the source's position minus what is still buffered.
    // Stores it in positionSeconds.
    double GetPlayPosition();

    // --- Decoding thread ---

    // One cycle of the decoding thread, without its sleep: takes the PlayerLock, tops the
    // FIFO up to prebufferMs and advances when the track has played out. Before it returns
    // it tells the output callback when to wake the thread: once the FIFO falls below
    // prebufferMs, or once it is empty after the source ended.
    CycleNext RunAudioCycle();
    // The decoding thread's alarm clock. Any thread.
    DecoderWake& decoderWake() { return decoderWake_; }
    // True while the FIFO holds less than prebufferMs of audio and the current track still
    // has samples to read (PlayerLock held).
    bool NeedsMoreAudio();
    // The path of the track opened ahead and queued behind the current one (gapless), or
    // "" when there is none.
    std::string upcomingPath() const { return upcoming_ ? upcoming_->path : std::string(); }

    // --- Output callback (any thread, no PlayerLock) ---

    // Fills `count` doubles (frames x channels) from the FIFO and applies the volume.
    // `context` is the Player. Always returns 0. Matches quorvel::RenderCallback.
    static int RenderCallback(void* context, double* buffer, int count, int channels);

    // --- State (PlayerLock held unless noted) ---

    PathList& pathList() { return pathList_; }
    const PathList& pathList() const { return pathList_; }
    PlayQueue& playQueue() { return playQueue_; }
    const PlayQueue& playQueue() const { return playQueue_; }
    // Null when nothing was cut or copied. Valid until the next SetTrackClipboard.
    const TrackClipboard* trackClipboard() const { return trackClipboard_.get(); }

    int currentIndex() const { return currentIndex_; }
    // Moves the current row without touching currentPath (the playlist's renumbering).
    void setCurrentIndex(int index) { currentIndex_ = index; }
    const std::string& currentPath() const { return currentPath_; }

    // The next four may also be read without the PlayerLock.
    bool paused() const { return paused_.load(std::memory_order_acquire); }
    bool isLoaded() const { return source_.load(std::memory_order_acquire) != nullptr; }
    bool endOfStream() const { return endOfStream_.load(std::memory_order_acquire); }
    double volumeDecibels() const { return volumeDecibels_.load(std::memory_order_acquire); }

    double savedVolumeDecibels() const { return savedVolumeDecibels_; }
    bool muted() const { return muted_; }
    bool repeatOn() const { return repeatOn_; }
    void setRepeatOn(bool on) { repeatOn_ = on; }
    bool shuffleOn() const { return shuffleOn_; }
    void setShuffleOn(bool on) { shuffleOn_ = on; }
    bool stopAfterCurrent() const { return stopAfterCurrent_; }
    bool showElapsed() const { return showElapsed_; }
    void setShowElapsed(bool elapsed) { showElapsed_ = elapsed; }
    double lengthSeconds() const { return lengthSeconds_; }
    double positionSeconds() const { return positionSeconds_; }
    int prebufferMs() const { return prebufferMs_; }
    // The open decoder, or null. Owned by the Player.
    quorvel::PcmSource* source() const { return source_.load(std::memory_order_acquire); }

    SampleFifo& sampleFifo() { return sampleFifo_; }
    std::mt19937& random() { return random_; }
    // A uniform integer in 0..n (n >= 0), by masking draws of the generator.
    uint32_t RandomBelowOrEqual(uint32_t n);

    // --- Audio system link (UI thread; called by AudioSystem) ---

    void AttachAudioSystem(AudioSystem* system) { audioSystem_ = system; }
    AudioSystem* audioSystem() const { return audioSystem_; }
    // True while the attached audio system has both its output and its decoding thread.
    bool AudioSystemRunning() const;

  private:
    // A track opened ahead of time and queued in the FIFO right behind the current one's
    // last sample. It becomes the current track once the output starts playing its first
    // block; until then a change to what it was chosen from (the queue, the rows, repeat,
    // shuffle, stop after current) takes it out of the FIFO again and chooses anew.
    struct UpcomingTrack {
        quorvel::PcmSource* source = nullptr;  // owned
        uint32_t mark = 0;                     // carried by its first FIFO block
        std::string path;
        int index = -1;  // its row; -1 for a queued path that is in no row
        bool fromQueue = false;
        bool ended = false;
        double length = 0.0;
        double gain = 1.0;
        int64_t bytesQueued = 0;
        bool stopAfterCurrent = false;
        bool repeatOn = false;
        bool shuffleOn = false;
    };
    struct FollowingChoice {
        std::string path;
        int index = -1;
        bool fromQueue = false;
    };

    quorvel::AudioOutput* Output() const;
    double OutputRate() const;
    void DestroySource();
    // Sets the flag and tells the running output and the decoding thread.
    void SetPaused(bool paused);
    void TellTrackChange() {
        if (trackChangeHook_) trackChangeHook_();
    }
    void MoveByOne(int step);
    int BufferedMs();
    // The FIFO fill in bytes that holds prebufferMs of audio; 0 when it cannot be known.
    int64_t PrebufferBytes();
    int64_t WakeLevel();
    // Reads up to a block from `source` into readBuffer_ with `gain` applied; the number
    // of values read, 0 at the end.
    int ReadBlock(quorvel::PcmSource& source, double gain);
    void FillFifo();
    double TrackGain(const std::string& address);
    // Opens the queue head (fromQueue) or the current row and makes it the current path;
    // null when it does not open, which is counted as an open failure.
    quorvel::PcmSource* OpenChosenTrack(bool fromQueue);
    // Opens what a play address names (track_address.h); null when no plugin can.
    quorvel::PcmSource* OpenSource(const std::string& address);
    int RowOf(const std::string& path, int hint) const;

    // Gapless (gapless.cpp).
    std::optional<FollowingChoice> ChooseFollowing();
    bool OpenUpcoming();
    void ReadUpcoming();
    void FollowUpcoming();
    bool UpcomingStillChosen() const;
    void CommitUpcoming();
    void DropUpcoming();

    SourceFactory createSource_;
    GainLookup lookupGain_;
    PlaybackSettings playbackSettings_;
    AudioSystem* audioSystem_ = nullptr;

    // Guarded by the PlayerLock; the atomics are also read by the output callback.
    std::string currentPath_;
    std::atomic<bool> paused_{false};
    std::atomic<double> volumeDecibels_{0.0};
    double savedVolumeDecibels_ = 0.0;
    bool muted_ = false;
    std::atomic<quorvel::PcmSource*> source_{nullptr};
    double positionSeconds_ = 0.0;
    std::atomic<bool> endOfStream_{false};
    // A track just opened or seeked whose first prebuffer is still being decoded: the
    // output plays silence meanwhile instead of its first few blocks with holes between
    // them, which a busy machine would otherwise make audible.
    std::atomic<bool> priming_{false};
    std::atomic<uint32_t> openFailures_{0};
    std::string lastOpenFailure_;
    double gainFactor_ = 1.0;  // the current track's ReplayGain
    std::unique_ptr<UpcomingTrack> upcoming_;
    // No track could follow the current one gaplessly (none chosen, or it did not open):
    // the track changes the ordinary way once the FIFO has drained.
    bool upcomingRefused_ = false;
    uint32_t lastMark_ = 0;
    // The mark of the last queued track whose first block the output has taken. Written by
    // the output callback.
    std::atomic<uint32_t> heardMark_{0};
    std::function<void()> trackChangeHook_;
    SampleFifo sampleFifo_;
    DecoderWake decoderWake_;
    int prebufferMs_ = kDefaultPrebufferMs;
    double lengthSeconds_ = 0.0;
    std::vector<double> readBuffer_;
    PathList pathList_;
    PlayQueue playQueue_;
    int currentIndex_ = 0;
    bool repeatOn_ = false;
    bool shuffleOn_ = false;
    std::mt19937 random_;
    bool showElapsed_ = true;
    bool stopAfterCurrent_ = false;
    std::unique_ptr<TrackClipboard> trackClipboard_;
};

}  // namespace playback
