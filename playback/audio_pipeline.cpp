// The decoding side and the output side of the player's FIFO, and the play position.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "playback/player.h"
#include "playback/player_lock.h"

namespace playback {
namespace {

// 10^(dB / 20) = exp(dB * ln(10) / 20).
constexpr double kDecibelsToExponent = 0.11512925464970228;

// Seconds of audio held by `bytes` of interleaved doubles; 0 when the rate or the channel
// count is unknown, so that a missing rate never divides by zero.
double BufferedSeconds(int32_t bytes, int channels, double rate) {
    const double bytesPerSecond = channels * rate * 8.0;
    return bytesPerSecond > 0.0 ? bytes / bytesPerSecond : 0.0;
}

// Copies the first two values of each frame of a whole block; the block is used up.
void CopyWholeBlock(const SampleBlock& block, int frames, double* out, int channels) {
    const double* in = block.Unread();
    for (int f = 0; f < frames; ++f) {
        out[f * channels] = in[2 * f];
        out[f * channels + 1] = in[2 * f + 1];
    }
}

// Fills `need` output values from the front of a larger block and consumes what was used.
void CopyPartOfBlock(SampleBlock& block, int need, double* out, int channels) {
    const double* in = block.Unread();
    for (int i = 0; i < need; i += channels) {
        out[i] = *in++;
        out[i + 1] = *in++;
    }
    const int64_t consumed = static_cast<int64_t>(2 * need / channels) * 8;
    block.readOffset = static_cast<int32_t>(
        std::clamp<int64_t>(block.readOffset + consumed, 0, block.SizeBytes()));
}

// A source that throws has failed: its stream ends there, and the decoding thread goes on.
int ReadSource(quorvel::PcmSource& source, double* buffer, int count) {
    try {
        return source.read(buffer, count);
    } catch (...) {
        return 0;
    }
}

}  // namespace

int Player::BufferedMs() {
    quorvel::PcmSource* source = this->source();
    const double rate = OutputRate();
    const int channels = source ? source->channelCount() : 0;
    // Without a rate nothing can be timed or played: the FIFO counts as full, since
    // reading on would only fill memory.
    if (rate <= 0.0 || channels <= 0) return std::numeric_limits<int32_t>::max();
    const double ms = BufferedSeconds(sampleFifo_.byteCount(), channels, rate) * 1000.0;
    return static_cast<int32_t>(std::min(ms, 2147483647.0));
}

bool Player::NeedsMoreAudio() {
    if (endOfStream() || !isLoaded()) return false;
    return BufferedMs() < prebufferMs_;
}

int64_t Player::PrebufferBytes() {
    quorvel::PcmSource* source = this->source();
    const double rate = OutputRate();
    const int channels = source ? source->channelCount() : 0;
    if (rate <= 0.0 || channels <= 0) return 0;
    // Rounded down, so that a FIFO below it always needs more audio.
    return static_cast<int64_t>(std::floor(prebufferMs_ * channels * 8.0 * rate / 1000.0));
}

int64_t Player::WakeLevel() {
    // With nothing more to read the thread waits for the FIFO to drain (or, with a track
    // queued behind, for the output to reach it: the callback rings then). Otherwise it
    // sleeps until half the prebuffer has been played and then reads the whole half at
    // once: one wake-up per half prebuffer instead of one per output period, with more
    // than half a second still queued when it wakes.
    const bool readable = upcoming_ ? !upcoming_->ended : !endOfStream();
    return readable ? PrebufferBytes() / 2 : 1;
}

int Player::ReadBlock(quorvel::PcmSource& source, double gain) {
    readBuffer_.resize(kReadBlockValues);
    int n = std::min(ReadSource(source, readBuffer_.data(), kReadBlockValues), kReadBlockValues);
    n -= n % 2;  // whole stereo frames
    if (n > 0 && gain != 1.0) {
        for (int i = 0; i < n; ++i) readBuffer_[static_cast<size_t>(i)] *= gain;
    }
    return std::max(n, 0);
}

void Player::FillFifo() {
    while (BufferedMs() < prebufferMs_) {
        if (!endOfStream()) {
            quorvel::PcmSource* source = this->source();
            const int n = source ? ReadBlock(*source, gainFactor_) : 0;
            if (n <= 0) {
                endOfStream_.store(true, std::memory_order_release);
                continue;
            }
            sampleFifo_.Enqueue(readBuffer_.data(), n);
            continue;
        }
        if (!upcoming_ && !OpenUpcoming()) break;
        if (upcoming_->ended) break;
        ReadUpcoming();
    }
}

CycleNext Player::RunAudioCycle() {
    PlayerLockGuard lock(PlayerLock());
    if (paused() || !isLoaded()) {
        decoderWake_.SetWakeLevel(0);  // only a command changes that
        return CycleNext::kSleep;
    }
    if (upcoming_) FollowUpcoming();
    FillFifo();
    // The FIFO now holds the prebuffer or the whole rest of the track.
    priming_.store(false, std::memory_order_release);
    if (!upcoming_ && endOfStream() && sampleFifo_.byteCount() == 0) {
        AdvanceAfterTrackEnd();
        decoderWake_.SetWakeLevel(0);
        return CycleNext::kRunAgain;  // the next track's first samples come in the next cycle
    }
    decoderWake_.SetWakeLevel(WakeLevel());
    return CycleNext::kSleep;
}

double Player::GetPlayPosition() {
    quorvel::PcmSource* source = this->source();
    if (!source) {
        positionSeconds_ = 0.0;
        return 0.0;
    }
    // What is queued behind the current track is not part of its position.
    int64_t bytes = sampleFifo_.byteCount();
    if (upcoming_) bytes = std::max<int64_t>(0, bytes - upcoming_->bytesQueued);
    const double buffered =
        BufferedSeconds(static_cast<int32_t>(bytes), source->channelCount(), OutputRate());
    positionSeconds_ = source->position() - buffered;
    return positionSeconds_;
}

int Player::RenderCallback(void* context, double* buffer, int count, int channels) {
    auto& player = *static_cast<Player*>(context);
    SampleFifo& fifo = player.sampleFifo_;
    const size_t bytes = static_cast<size_t>(std::max(count, 0)) * sizeof(double);
    std::memset(buffer, 0, bytes);
    if (player.paused() || !player.isLoaded() || channels < 2) return 0;
    if (player.priming_.load(std::memory_order_acquire)) return 0;
    if (player.endOfStream() && fifo.byteCount() == 0) {
        player.decoderWake_.NotifyIfBelow(0);
        return 0;
    }
    // Only whole frames are filled; a count that is not a multiple of the channels would
    // otherwise let the last pair run past the buffer.
    const int usable = count - count % channels;
    int written = 0;
    while (written < usable) {
        SampleBlock* block = fifo.Dequeue();
        if (!block) break;  // ran dry: the rest stays silent
        if (block->trackMark != 0) {
            // The track queued behind the last one is heard from here on.
            player.heardMark_.store(block->trackMark, std::memory_order_release);
            block->trackMark = 0;
            player.decoderWake_.Notify();
        }
        const int frames = block->RemainingBytes() / 8 / 2;
        const int need = usable - written;
        if (frames * channels <= need) {
            CopyWholeBlock(*block, frames, buffer + written, channels);
            written += frames * channels;
            fifo.Recycle(block);
            continue;
        }
        CopyPartOfBlock(*block, need, buffer + written, channels);
        written = usable;
        if (block->readOffset >= block->SizeBytes() / 2) block->Compact();
        if (block->RemainingBytes() >= static_cast<int32_t>(sizeof(double))) {
            fifo.PushFront(block);
        } else {
            fifo.Recycle(block);
        }
    }
    player.decoderWake_.NotifyIfBelow(fifo.byteCount());
    const double volume = player.volumeDecibels();
    if (volume < 0.0) {
        const double factor = std::exp(volume * kDecibelsToExponent);
        for (int i = 0; i < count; ++i) buffer[i] *= factor;
    }
    return 0;
}

}  // namespace playback
