#include "vorbis_decoder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "media_format.h"
#include "media_limits.h"

namespace vorbis {

namespace {

// The most frames one decode() asks libvorbisfile for; a packet holds at most 4096.
constexpr int kFramesPerRead = 4096;
// Holes (lost or damaged pages) skipped in a row before the stream counts as broken.
constexpr int kMaxHolesPerRead = 16;

size_t ReadCallback(void* buffer, size_t size, size_t count, void* cursor) {
    if (size == 0 || count > SIZE_MAX / size) return 0;
    return static_cast<decoders::FileCursor*>(cursor)->read(buffer, size * count) / size;
}

int SeekCallback(void* cursor, ogg_int64_t offset, int whence) {
    return static_cast<decoders::FileCursor*>(cursor)->seek(offset, whence) ? 0 : -1;
}

long TellCallback(void* cursor) {
    return static_cast<decoders::FileCursor*>(cursor)->tell();
}

// The cursor belongs to the decoder, which outlives libvorbisfile's use of it.
constexpr ov_callbacks kCallbacks{&ReadCallback, &SeekCallback, nullptr, &TellCallback};

// A hostile stream can decode to infinities or NaNs, which would poison the resampler's
// filter for the rest of the run.
void SilenceNonFinite(std::vector<double>& out, std::size_t from) {
    for (std::size_t i = from; i < out.size(); ++i) {
        if (!std::isfinite(out[i])) out[i] = 0.0;
    }
}

}  // namespace

std::unique_ptr<VorbisDecoder> VorbisDecoder::Open(const char* path) {
    media_file::RegularFile file = media_file::RegularFile::Open(path);
    if (!file.isOpen()) return nullptr;
    // Ownership is decided by the shared sniff alone, before libvorbisfile sees a byte.
    const media_format::Sniffed sniffed = media_format::Sniff(file);
    if (sniffed.format != media_format::Format::kOggVorbis) return nullptr;
    std::unique_ptr<VorbisDecoder> decoder(
        new VorbisDecoder(decoders::FileCursor(std::move(file), sniffed.offset)));
    if (!decoder->start()) return nullptr;
    return decoder;
}

VorbisDecoder::VorbisDecoder(decoders::FileCursor cursor) : cursor_(std::move(cursor)) {}

VorbisDecoder::~VorbisDecoder() {
    if (opened_) ov_clear(&file_);
}

bool VorbisDecoder::start() {
    if (ov_open_callbacks(&cursor_, &file_, nullptr, 0, kCallbacks) != 0) return false;
    opened_ = true;
    // The callbacks can seek, so libvorbisfile has scanned the links and knows each length.
    if (!ov_seekable(&file_)) return false;
    const vorbis_info* info = ov_info(&file_, 0);
    if (!info || !media_limits::PlausibleSampleRate(static_cast<double>(info->rate)) ||
        !media_limits::PlausibleChannels(info->channels)) {
        return false;
    }
    rate_ = info->rate;
    channels_ = info->channels;
    if (!measureLinks()) return false;
    mix_ = std::make_unique<decoders::StereoMix>(decoders::VorbisOrder(channels_));
    // After opening a chained file whose first link is a single page, libvorbisfile starts
    // decoding at the second link; an explicit seek to the start puts it on the first.
    return ov_pcm_seek(&file_, 0) == 0;
}

bool VorbisDecoder::measureLinks() {
    const long links = ov_streams(&file_);
    int64_t total = 0;
    int playing = 0;
    for (long link = 0; link < links; ++link) {
        const vorbis_info* info = ov_info(&file_, static_cast<int>(link));
        if (!info || info->rate != rate_ || info->channels != channels_) break;
        const ogg_int64_t frames = ov_pcm_total(&file_, static_cast<int>(link));
        if (frames < 0 || frames > INT64_MAX - total) return false;
        total += frames;
        ++playing;
    }
    links_ = playing;
    total_ = total;
    return total_ > 0 && media_limits::PlausibleLength(total_, static_cast<double>(rate_));
}

long VorbisDecoder::readFrames(float*** planes, int* link) {
    for (int holes = 0; holes <= kMaxHolesPerRead; ++holes) {
        const long n = ov_read_float(&file_, planes, kFramesPerRead, link);
        if (n != OV_HOLE) return n > 0 ? n : 0;
    }
    return 0;
}

bool VorbisDecoder::decode(std::vector<double>& out) {
    if (ended_ || position_ >= total_) return false;
    float** planes = nullptr;
    int link = 0;
    const long n = readFrames(&planes, &link);
    // Samples of a later link with another layout are never read as this one's.
    const vorbis_info* info = n > 0 && link >= 0 && link < links_ ? ov_info(&file_, link) : nullptr;
    if (!info || info->rate != rate_ || info->channels != channels_ || !planes) {
        ended_ = true;
        return false;
    }
    // Never past the length announced, whatever the pages say.
    const int64_t frames = std::min<int64_t>(n, total_ - position_);
    const std::size_t before = out.size();
    mix_->mix(planes, static_cast<std::size_t>(frames), out);
    SilenceNonFinite(out, before);
    position_ += frames;
    return true;
}

bool VorbisDecoder::seek(int64_t frame) {
    if (frame < 0 || frame >= total_ || ov_pcm_seek(&file_, frame) != 0) {
        ended_ = true;
        return false;
    }
    position_ = frame;
    ended_ = false;
    return true;
}

}  // namespace vorbis
