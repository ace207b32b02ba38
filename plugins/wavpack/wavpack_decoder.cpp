#include "wavpack_decoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "channel_mask.h"
#include "media_format.h"
#include "media_limits.h"

namespace wavpack {

namespace {

// Frames unpacked per decode(): the buffers are sized by this, never by the header.
constexpr int64_t kBlockFrames = 4096;

// The correction file of "name.wv" is "name.wvc" beside it.
std::string CorrectionPath(const std::string& path) {
    const std::size_t n = path.size();
    if (n < 3 || path[n - 3] != '.' || (path[n - 2] != 'w' && path[n - 2] != 'W') ||
        (path[n - 1] != 'v' && path[n - 1] != 'V')) {
        return {};
    }
    return path + (path[n - 1] == 'V' ? "C" : "c");
}

}  // namespace

std::unique_ptr<WavpackDecoder> WavpackDecoder::Open(const char* path) {
    media_file::RegularFile file = media_file::RegularFile::Open(path);
    if (!file.isOpen()) return nullptr;
    const media_format::Sniffed sniffed = media_format::Sniff(file);
    if (sniffed.format != media_format::Format::kWavPack) return nullptr;
    std::unique_ptr<WavpackDecoder> decoder(new WavpackDecoder());
    if (!decoder->start(std::move(file), sniffed.offset, path)) return nullptr;
    return decoder;
}

WavpackDecoder::~WavpackDecoder() {
    closeContext();
}

bool WavpackDecoder::start(media_file::RegularFile file, uint64_t offset, const std::string& path) {
    file_ = std::make_unique<StreamReader>(std::move(file), offset);
    const std::string correctionPath = CorrectionPath(path);
    if (!correctionPath.empty()) {
        media_file::RegularFile correction = media_file::RegularFile::Open(correctionPath.c_str());
        if (correction.isOpen()) {
            correction_ = std::make_unique<StreamReader>(std::move(correction), 0);
        }
    }
    if (!openContext() || !readHeader()) return false;
    mix_ = std::make_unique<decoders::StereoMix>(
        LayoutOfMask(static_cast<uint32_t>(WavpackGetChannelMask(context_)), channels_));
    samples_.resize(static_cast<std::size_t>(kBlockFrames * channels_));
    if (floating_) floats_.resize(samples_.size());
    // A header followed by nothing decodable is not a file we can play.
    return decode(firstBlock_) && !firstBlock_.empty();
}

bool WavpackDecoder::openContext() {
    closeContext();
    file_->rewind();
    if (correction_) correction_->rewind();
    // Floats come normalised to -1..1 whatever exponent the file was written with.
    const int flags = OPEN_NORMALIZE | (correction_ ? OPEN_WVC : 0);
    char error[80] = {};
    context_ = WavpackOpenFileInputEx64(StreamReader::Callbacks(), file_.get(), correction_.get(),
                                        error, flags, 0);
    errors_ = 0;
    return context_ != nullptr;
}

void WavpackDecoder::closeContext() {
    if (context_) context_ = WavpackCloseFile(context_);
    context_ = nullptr;
}

bool WavpackDecoder::readHeader() {
    rate_ = WavpackGetSampleRate(context_);
    channels_ = WavpackGetNumChannels(context_);
    const int bytes = WavpackGetBytesPerSample(context_);
    const int bits = WavpackGetBitsPerSample(context_);
    floating_ = (WavpackGetMode(context_) & MODE_FLOAT) != 0;
    total_ = WavpackGetNumSamples64(context_);
    bits_ = bytes * 8;
    // Values no real file has are refused here, before anything is sized by them.
    return media_limits::PlausibleSampleRate(rate_) && media_limits::PlausibleChannels(channels_) &&
           bytes >= 1 && bytes <= 4 && bits >= 1 && bits <= bits_ && (!floating_ || bytes == 4) &&
           total_ > 0 && media_limits::PlausibleLength(total_, rate_);
}

bool WavpackDecoder::decode(std::vector<double>& out) {
    if (!firstBlock_.empty()) {
        out.insert(out.end(), firstBlock_.begin(), firstBlock_.end());
        firstBlock_.clear();
        return true;
    }
    if (ended_ || !context_ || position_ >= total_) return false;
    if (!unpack(out)) {
        ended_ = true;
        return false;
    }
    return true;
}

bool WavpackDecoder::unpack(std::vector<double>& out) {
    const auto frames = static_cast<uint32_t>(std::min(kBlockFrames, total_ - position_));
    const uint32_t got = WavpackUnpackSamples(context_, samples_.data(), frames);
    if (got == 0 || got > frames) return false;
    const std::size_t values = static_cast<std::size_t>(got) * static_cast<std::size_t>(channels_);
    if (floating_) {
        // The library hands out the floats' bit patterns in its integers.
        std::memcpy(floats_.data(), samples_.data(), values * sizeof(float));
        std::replace_if(
            floats_.begin(), floats_.begin() + static_cast<std::ptrdiff_t>(values),
            [](float v) { return !std::isfinite(v); }, 0.0f);
        mix_->mixInterleaved(floats_.data(), got, out);
    } else {
        mix_->mixInterleaved(samples_.data(), got, bits_, out);
    }
    position_ += got;
    // The library mutes a block whose checksum fails and carries on; a damaged file ends
    // here instead, after the frames that came before the damage.
    const int errors = WavpackGetNumErrors(context_);
    if (errors > errors_) {
        errors_ = errors;
        ended_ = true;
    }
    return true;
}

bool WavpackDecoder::seek(int64_t frame) {
    firstBlock_.clear();
    if (frame < 0 || frame >= total_ || !context_) return false;
    if (WavpackSeekSample64(context_, frame)) {
        position_ = frame;
        ended_ = false;
        return true;
    }
    // After a failed seek the context may not be used again: a fresh one at the start keeps
    // the next seek possible, and until then the stream has ended.
    ended_ = true;
    if (!openContext() || WavpackGetNumSamples64(context_) != total_) closeContext();
    position_ = 0;
    return false;
}

}  // namespace wavpack
