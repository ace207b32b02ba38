#include "sndfile_decoder.h"

#include <algorithm>
#include <cmath>

#include "channel_map.h"
#include "media_format.h"
#include "media_limits.h"

namespace sndfile {

namespace {

// Frames decoded per decode(): the buffers are sized by this, never by the header.
constexpr sf_count_t kBlockFrames = 4096;

bool OwnFormat(media_format::Format format) {
    using enum media_format::Format;
    return format == kWav || format == kAiff || format == kW64;
}

bool OwnContainer(int format) {
    switch (format & SF_FORMAT_TYPEMASK) {
        case SF_FORMAT_WAV:
        case SF_FORMAT_WAVEX:
        case SF_FORMAT_RF64:
        case SF_FORMAT_AIFF:
        case SF_FORMAT_W64:
            return true;
        default:
            return false;
    }
}

bool Floating(int format) {
    const int subtype = format & SF_FORMAT_SUBMASK;
    return subtype == SF_FORMAT_FLOAT || subtype == SF_FORMAT_DOUBLE;
}

// The fewest bytes a sample of the encoding can take, so that a declared length can be
// checked against the file; compressed encodings (ADPCM, GSM) pack several samples a byte.
double MinBytesPerSample(int format) {
    switch (format & SF_FORMAT_SUBMASK) {
        case SF_FORMAT_PCM_S8:
        case SF_FORMAT_PCM_U8:
        case SF_FORMAT_ULAW:
        case SF_FORMAT_ALAW:
            return 1;
        case SF_FORMAT_PCM_16:
            return 2;
        case SF_FORMAT_PCM_24:
            return 3;
        case SF_FORMAT_PCM_32:
        case SF_FORMAT_FLOAT:
            return 4;
        case SF_FORMAT_DOUBLE:
            return 8;
        default:
            return 1.0 / 16;
    }
}

}  // namespace

std::unique_ptr<SndfileDecoder> SndfileDecoder::Open(const char* path) {
    media_file::RegularFile file = media_file::RegularFile::Open(path);
    if (!file.isOpen()) return nullptr;
    // libsndfile would also read FLAC, Ogg and MP3: those files belong to other plugins.
    const media_format::Sniffed sniffed = media_format::Sniff(file);
    if (!OwnFormat(sniffed.format)) return nullptr;
    std::unique_ptr<SndfileDecoder> decoder(
        new SndfileDecoder(VirtualFile(std::move(file), sniffed.offset)));
    if (!decoder->start()) return nullptr;
    return decoder;
}

SndfileDecoder::~SndfileDecoder() {
    if (sndfile_) sf_close(sndfile_);
}

bool SndfileDecoder::start() {
    sndfile_ = sf_open_virtual(VirtualFile::Callbacks(), SFM_READ, &info_, &file_);
    if (!sndfile_ || !OwnContainer(info_.format) || !plausible()) return false;
    floating_ = Floating(info_.format);
    mix_ = std::make_unique<decoders::StereoMix>(ChannelLayout(sndfile_, info_.channels));
    const auto values = static_cast<std::size_t>(kBlockFrames * info_.channels);
    if (floating_) {
        floats_.resize(values);
    } else {
        ints_.resize(values);
    }
    return true;
}

bool SndfileDecoder::plausible() const {
    if (!media_limits::PlausibleSampleRate(info_.samplerate) ||
        !media_limits::PlausibleChannels(info_.channels) || info_.frames <= 0 ||
        !media_limits::PlausibleLength(info_.frames, info_.samplerate)) {
        return false;
    }
    // libsndfile cuts a data chunk that runs past the end of the file to what is there;
    // this holds whatever it does with a header it reads differently.
    const double declaredBytes =
        static_cast<double>(info_.frames) * info_.channels * MinBytesPerSample(info_.format);
    return declaredBytes <= static_cast<double>(file_.length());
}

bool SndfileDecoder::decode(std::vector<double>& out) {
    if (ended_ || position_ >= info_.frames) return false;
    const sf_count_t frames = std::min(kBlockFrames, info_.frames - position_);
    sf_count_t got = 0;
    if (floating_) {
        got = sf_readf_float(sndfile_, floats_.data(), frames);
        // A damaged float file can hold infinities and NaNs, which would poison the
        // resampler's filter for good.
        const auto values = static_cast<std::size_t>(std::max<sf_count_t>(got, 0) * info_.channels);
        std::replace_if(
            floats_.begin(), floats_.begin() + static_cast<std::ptrdiff_t>(values),
            [](float v) { return !std::isfinite(v); }, 0.0f);
        if (got > 0) mix_->mixInterleaved(floats_.data(), static_cast<std::size_t>(got), out);
    } else {
        // Full-scale 32-bit integers: every integer encoding up to 32 bits arrives exactly.
        got = sf_readf_int(sndfile_, ints_.data(), frames);
        if (got > 0) mix_->mixInterleaved(ints_.data(), static_cast<std::size_t>(got), 32, out);
    }
    if (got <= 0) {
        ended_ = true;
        return false;
    }
    position_ += got;
    return true;
}

bool SndfileDecoder::seek(int64_t frame) {
    if (frame < 0 || frame >= info_.frames || sf_seek(sndfile_, frame, SEEK_SET) != frame) {
        ended_ = true;
        return false;
    }
    position_ = frame;
    ended_ = false;
    return true;
}

}  // namespace sndfile
