// Gapless track changes: when the current track's source has ended, the track that would
// follow it is chosen by the same rules as an ordinary track change, opened at once and
// queued in the FIFO right behind the current track's last sample. The change of the
// current track itself (row, path, queue, length) waits until the output starts playing
// the new track's first block, so everything that watches the Player sees the change when
// it is heard, not when it is decoded.
#include <memory>

#include "playback/player.h"

namespace playback {

std::optional<Player::FollowingChoice> Player::ChooseFollowing() {
    // The same order as AdvanceAfterTrackEnd: the queue first (even with stop after
    // current), then nothing after a stop-after-current track, then shuffle, the next row,
    // or the first row again with repeat.
    if (!playQueue_.empty()) {
        const std::string& head = playQueue_.front();
        return FollowingChoice{head, RowOf(head, -1), true};
    }
    const int count = static_cast<int>(pathList_.size());
    if (stopAfterCurrent_ || count == 0) return std::nullopt;
    int i;
    if (shuffleOn_) {
        i = static_cast<int>(RandomBelowOrEqual(static_cast<uint32_t>(count - 1)));
    } else {
        i = currentIndex_ + 1;
        if (i < 0 || i >= count) {
            if (!repeatOn_) return std::nullopt;
            i = 0;
        }
    }
    return FollowingChoice{pathList_[static_cast<size_t>(i)], i, false};
}

bool Player::OpenUpcoming() {
    if (upcomingRefused_ || !playbackSettings_.gapless) return false;
    upcomingRefused_ = true;  // until a track has opened and delivered samples
    std::optional<FollowingChoice> choice = ChooseFollowing();
    if (!choice) return false;
    auto up = std::make_unique<UpcomingTrack>();
    up->source = OpenSource(choice->path);
    if (!up->source) return false;
    up->path = std::move(choice->path);
    up->index = choice->index;
    up->fromQueue = choice->fromQueue;
    up->length = up->source->length();
    up->gain = TrackGain(up->path);
    up->stopAfterCurrent = stopAfterCurrent_;
    up->repeatOn = repeatOn_;
    up->shuffleOn = shuffleOn_;
    // A track that delivers nothing gets no mark, and would never become current: it is
    // left to the ordinary track change, which skips it as before.
    const int n = ReadBlock(*up->source, up->gain);
    if (n <= 0) {
        delete up->source;
        return false;
    }
    if (++lastMark_ == 0) ++lastMark_;
    up->mark = lastMark_;
    sampleFifo_.Enqueue(readBuffer_.data(), n, up->mark);
    up->bytesQueued = static_cast<int64_t>(n) * 8;
    upcoming_ = std::move(up);
    upcomingRefused_ = false;
    return true;
}

void Player::ReadUpcoming() {
    UpcomingTrack& up = *upcoming_;
    const int n = ReadBlock(*up.source, up.gain);
    if (n <= 0) {
        up.ended = true;
        return;
    }
    sampleFifo_.Enqueue(readBuffer_.data(), n);
    up.bytesQueued += static_cast<int64_t>(n) * 8;
}

bool Player::UpcomingStillChosen() const {
    const UpcomingTrack& up = *upcoming_;
    if (up.stopAfterCurrent != stopAfterCurrent_ || up.repeatOn != repeatOn_ ||
        up.shuffleOn != shuffleOn_) {
        return false;
    }
    if (up.fromQueue) return !playQueue_.empty() && playQueue_.front() == up.path;
    if (!playQueue_.empty()) return false;
    return up.index >= 0 && static_cast<size_t>(up.index) < pathList_.size() &&
           pathList_[static_cast<size_t>(up.index)] == up.path;
}

void Player::FollowUpcoming() {
    if (heardMark_.load(std::memory_order_acquire) == upcoming_->mark) {
        CommitUpcoming();
        return;
    }
    if (UpcomingStillChosen()) return;
    // Once the output has taken the first block the new track is being heard: it stays,
    // and the output callback's wake-up makes it current.
    if (sampleFifo_.DropFromMark(upcoming_->mark)) DropUpcoming();
}

void Player::CommitUpcoming() {
    std::unique_ptr<UpcomingTrack> up = std::move(upcoming_);
    delete source_.exchange(up->source, std::memory_order_acq_rel);
    if (up->fromQueue) {
        if (!playQueue_.empty() && playQueue_.front() == up->path) {
            playQueue_.erase(playQueue_.begin());
        }
        const int row = RowOf(up->path, up->index);
        if (row >= 0) currentIndex_ = row;
    } else {
        // Rows may have moved since the choice: the row that holds the path is current.
        const int row = RowOf(up->path, up->index);
        currentIndex_ = row >= 0 ? row : up->index;
        stopAfterCurrent_ = false;
    }
    currentPath_ = std::move(up->path);
    lengthSeconds_ = up->length;
    gainFactor_ = up->gain;
    positionSeconds_ = 0.0;
    endOfStream_.store(up->ended, std::memory_order_release);
    upcomingRefused_ = false;
    TellTrackChange();
}

void Player::DropUpcoming() {
    if (upcoming_) delete upcoming_->source;
    upcoming_.reset();
    upcomingRefused_ = false;
}

int Player::RowOf(const std::string& path, int hint) const {
    if (hint >= 0 && static_cast<size_t>(hint) < pathList_.size() &&
        pathList_[static_cast<size_t>(hint)] == path) {
        return hint;
    }
    for (size_t i = 0; i < pathList_.size(); ++i) {
        if (pathList_[i] == path) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace playback
