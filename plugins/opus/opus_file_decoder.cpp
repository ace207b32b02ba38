#include "opus_file_decoder.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "media_format.h"
#include "media_limits.h"

namespace opus {

namespace {

// The longest Opus packet is 120 ms; at 48 kHz with the most channels a mix folds, that is
// the buffer one read fills. A link with more channels is never read.
constexpr std::size_t kBufferValues = 5760 * media_limits::kMaxChannels;
// Holes (lost or damaged pages) skipped in a row before the stream counts as broken.
constexpr int kMaxHolesPerRead = 16;

int ReadCallback(void* cursor, unsigned char* buffer, int count) {
    if (count <= 0) return 0;
    return static_cast<int>(
        static_cast<decoders::FileCursor*>(cursor)->read(buffer, static_cast<std::size_t>(count)));
}

int SeekCallback(void* cursor, opus_int64 offset, int whence) {
    return static_cast<decoders::FileCursor*>(cursor)->seek(offset, whence) ? 0 : -1;
}

opus_int64 TellCallback(void* cursor) {
    return static_cast<decoders::FileCursor*>(cursor)->tell();
}

// The cursor belongs to the decoder, which outlives libopusfile's use of it.
constexpr OpusFileCallbacks kCallbacks{&ReadCallback, &SeekCallback, &TellCallback, nullptr};

// A hostile stream could decode to infinities or NaNs, which would poison the resampler's
// filter for the rest of the run.
void SilenceNonFinite(std::vector<double>& out, std::size_t from) {
    for (std::size_t i = from; i < out.size(); ++i) {
        if (!std::isfinite(out[i])) out[i] = 0.0;
    }
}

}  // namespace

std::unique_ptr<OpusFileDecoder> OpusFileDecoder::Open(const char* path) {
    media_file::RegularFile file = media_file::RegularFile::Open(path);
    if (!file.isOpen()) return nullptr;
    // Ownership is decided by the shared sniff alone, before libopusfile sees a byte.
    const media_format::Sniffed sniffed = media_format::Sniff(file);
    if (sniffed.format != media_format::Format::kOggOpus) return nullptr;
    std::unique_ptr<OpusFileDecoder> decoder(
        new OpusFileDecoder(decoders::FileCursor(std::move(file), sniffed.offset)));
    if (!decoder->start()) return nullptr;
    return decoder;
}

OpusFileDecoder::OpusFileDecoder(decoders::FileCursor cursor) : cursor_(std::move(cursor)) {}

OpusFileDecoder::~OpusFileDecoder() {
    if (file_) op_free(file_);
}

bool OpusFileDecoder::start() {
    file_ = op_open_callbacks(&cursor_, &kCallbacks, nullptr, 0, nullptr);
    // The callbacks can seek, so libopusfile has scanned the links and knows each length.
    if (!file_ || !op_seekable(file_)) return false;
    // The header's output gain is part of the stream's level as its producer meant it;
    // libopusfile applies it unless told otherwise, and this states that it must.
    if (op_set_gain_offset(file_, OP_HEADER_GAIN, 0) != 0) return false;
    if (!measureLinks() || !useLink(0)) return false;
    buffer_.resize(kBufferValues);
    return true;
}

bool OpusFileDecoder::measureLinks() {
    const int links = op_link_count(file_);
    int64_t total = 0;
    int playing = 0;
    for (int link = 0; link < links; ++link) {
        if (!media_limits::PlausibleChannels(op_channel_count(file_, link))) break;
        const ogg_int64_t frames = op_pcm_total(file_, link);
        if (frames < 0 || frames > INT64_MAX - total) return false;
        total += frames;
        ++playing;
    }
    links_ = playing;
    total_ = total;
    return total_ > 0 && media_limits::PlausibleLength(total_, sampleRate());
}

bool OpusFileDecoder::useLink(int link) {
    if (link == mixLink_) return true;
    if (link < 0 || link >= links_) return false;
    const int channels = op_channel_count(file_, link);
    if (!media_limits::PlausibleChannels(channels)) return false;
    // libopusfile hands out mapping family 1 (and mono or stereo) in Vorbis order.
    mix_ = std::make_unique<decoders::StereoMix>(decoders::VorbisOrder(channels));
    mixLink_ = link;
    return true;
}

int OpusFileDecoder::readFrames(int* link) {
    for (int holes = 0; holes <= kMaxHolesPerRead; ++holes) {
        const int n = op_read_float(file_, buffer_.data(), static_cast<int>(buffer_.size()), link);
        if (n != OP_HOLE) return n > 0 ? n : 0;
    }
    return 0;
}

bool OpusFileDecoder::decode(std::vector<double>& out) {
    if (ended_ || position_ >= total_) return false;
    int link = -1;
    const int n = readFrames(&link);
    // The samples are interleaved by their own link's channel count; a link that the mix
    // cannot fold ends the stream rather than being read with another layout.
    if (n <= 0 || !useLink(link) ||
        static_cast<std::size_t>(n) * static_cast<std::size_t>(mix_->channels()) > buffer_.size()) {
        ended_ = true;
        return false;
    }
    // Never past the length announced, whatever the pages say.
    const int64_t frames = std::min<int64_t>(n, total_ - position_);
    const std::size_t before = out.size();
    mix_->mixInterleaved(buffer_.data(), static_cast<std::size_t>(frames), out);
    SilenceNonFinite(out, before);
    position_ += frames;
    return true;
}

bool OpusFileDecoder::seek(int64_t frame) {
    if (frame < 0 || frame >= total_ || op_pcm_seek(file_, frame) != 0) {
        ended_ = true;
        return false;
    }
    position_ = frame;
    ended_ = false;
    return true;
}

}  // namespace opus
