#include "mpeg_decoder.h"

#include <mpg123.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "file_probe.h"
#include "frame_sync.h"
#include "media_format.h"
#include "media_limits.h"

namespace mpeg {

namespace {
// Frames must start within this many bytes after the ID3v2 tag; the run is looked for in a
// slightly larger window so the fourth frame of a run starting near the limit fits.
constexpr std::size_t kSearchLimit = 64 * 1024;
constexpr std::size_t kProbeWindow = kSearchLimit + 4 * 2881;
// A decode() call delivers at least this many samples (8 frames of layer III), as few calls
// as the host's reads need.
constexpr std::size_t kFloatsPerDecode = 1152 * 2 * 8;
// What one read of the file takes in: about two seconds at 256 kbit/s.
constexpr std::size_t kWindowBytes = 64 * 1024;
constexpr long kSeekPreframes = 32;
// mpg123 reports success without samples only around a format change; more of those in a
// row than this means it is going nowhere, and the stream ends.
constexpr int kMaxEmptyReads = 256;

bool IsOtherFormat(const std::vector<uint8_t>& head) {
    static const char* const kSignatures[] = {"fLaC", "RIFF", "OggS", "FORM", "MThd"};
    for (const char* s : kSignatures) {
        if (head.size() >= 4 && std::memcmp(head.data(), s, 4) == 0) return true;
    }
    return false;
}

struct Probe {
    bool mpegAudio = false;
    bool lengthInHeader = false;  // a Xing/Info frame counts the frames
};

mpg123_ssize_t ReadInput(void* input, void* buffer, std::size_t count) {
    return static_cast<MpegDecoder::Input*>(input)->read(buffer, count);
}

off_t SeekInput(void* input, off_t offset, int whence) {
    return static_cast<off_t>(static_cast<MpegDecoder::Input*>(input)->seek(offset, whence));
}

Probe ProbeFile(const media_file::RegularFile& file) {
    Probe probe;
    // A file of a format with a signature of its own is left to its plugin, even when
    // something in it looks like a run of MPEG frames.
    const media_format::Format format = media_format::SniffFormat(file);
    if (format != media_format::Format::kMp3 && format != media_format::Format::kUnknown) {
        return probe;
    }
    const uint64_t start = decoders::SkipId3v2(file);
    const std::vector<uint8_t> window = file.read(start, kProbeWindow + 1);
    if (window.size() < 4 || IsOtherFormat(window)) return probe;
    const bool wholeFile = window.size() <= kProbeWindow;
    const std::optional<std::size_t> first =
        FindFrameRun(window.data(), window.size(), kSearchLimit, wholeFile);
    if (!first) return probe;
    probe.mpegAudio = true;
    probe.lengthInHeader = HasXingFrameCount(window.data() + *first, window.size() - *first);
    return probe;
}
}  // namespace

std::unique_ptr<MpegDecoder> MpegDecoder::Open(const char* path) {
    media_file::RegularFile file = media_file::RegularFile::Open(path);
    if (!file.isOpen()) return nullptr;
    const Probe probe = ProbeFile(file);
    if (!probe.mpegAudio) return nullptr;
    std::unique_ptr<MpegDecoder> decoder(new MpegDecoder());
    if (!decoder->handle_ || !decoder->start(std::move(file), probe.lengthInHeader)) return nullptr;
    return decoder;
}

long MpegDecoder::Input::read(void* buffer, std::size_t count) {
    const uint64_t size = file_.size();
    if (position_ >= size || count == 0) return 0;
    count = static_cast<std::size_t>(std::min<uint64_t>(count, size - position_));
    const bool inWindow =
        position_ >= windowStart_ && position_ + count <= windowStart_ + window_.size();
    if (!inWindow && count >= kWindowBytes) {
        // A large read goes to the file directly.
        const std::size_t got = file_.readInto(position_, buffer, count);
        position_ += got;
        return static_cast<long>(got);
    }
    if (!inWindow) {
        const std::size_t want = static_cast<std::size_t>(std::min<uint64_t>(kWindowBytes, size - position_));
        window_.resize(want);
        window_.resize(file_.readInto(position_, window_.data(), want));
        windowStart_ = position_;
        count = std::min(count, window_.size());
        if (count == 0) return 0;
    }
    std::memcpy(buffer, window_.data() + (position_ - windowStart_), count);
    position_ += count;
    return static_cast<long>(count);
}

int64_t MpegDecoder::Input::seek(int64_t offset, int whence) {
    int64_t base = 0;
    if (whence == SEEK_CUR)
        base = static_cast<int64_t>(position_);
    else if (whence == SEEK_END)
        base = static_cast<int64_t>(file_.size());
    else if (whence != SEEK_SET)
        return -1;
    int64_t target = 0;
    if (__builtin_add_overflow(base, offset, &target) || target < 0) return -1;
    position_ = static_cast<uint64_t>(target);
    return target;
}

MpegDecoder::MpegDecoder() : handle_(mpg123_new(nullptr, nullptr)) {}

MpegDecoder::~MpegDecoder() {
    if (!handle_) return;
    mpg123_close(handle_);
    mpg123_delete(handle_);
}

bool MpegDecoder::start(media_file::RegularFile file, bool lengthInHeader) {
    mpg123_handle* h = handle_;
    // Gapless: the encoder's delay and padding, from the LAME/Xing header, are cut away.
    mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0.0);
    // A layer III frame may take its data from up to 511 bytes of earlier frames (the bit
    // reservoir); small variable-rate frames of a quiet passage reach back eight frames or
    // more. Decoding that many before a seek point makes seeks exact instead of silent.
    mpg123_param(h, MPG123_PREFRAMES, kSeekPreframes, 0.0);
    // Whatever the file holds, deliver stereo 32-bit floats; mpg123 duplicates mono.
    mpg123_format_none(h);
    const long* rates = nullptr;
    std::size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (std::size_t i = 0; i < rateCount; ++i) {
        mpg123_format(h, rates[i], MPG123_STEREO, MPG123_ENC_FLOAT_32);
    }
    // mpg123 reads the file that was checked to be a regular file through this object, which
    // keeps it open until mpg123 has closed its handle.
    input_ = std::make_unique<Input>(std::move(file));
    if (mpg123_replace_reader_handle(h, ReadInput, SeekInput, nullptr) != MPG123_OK ||
        mpg123_open_handle(h, input_.get()) != MPG123_OK) {
        return false;
    }
    int channels = 0, encoding = 0;
    if (mpg123_getformat(h, &rate_, &channels, &encoding) != MPG123_OK ||
        !media_limits::PlausibleSampleRate(static_cast<double>(rate_)) || channels != 2 ||
        encoding != MPG123_ENC_FLOAT_32) {
        return false;
    }
    // Without a frame count in a Xing/Info header mpg123 only estimates the length from the
    // first frames; a scan of all frame headers makes it exact. The scan reads the whole file
    // (about 0.2 s for ten minutes at 192 kbit/s), so it is skipped when the header knows,
    // unless what it says no real file has: then the frames themselves are counted.
    if (!lengthInHeader && mpg123_scan(h) != MPG123_OK) return false;
    off_t length = mpg123_length(h);
    if (lengthInHeader && !PlausibleLength(length)) {
        if (mpg123_scan(h) != MPG123_OK) return false;
        length = mpg123_length(h);
    }
    if (length <= 0 || !PlausibleLength(length)) return false;
    total_ = static_cast<int64_t>(length);
    return mpg123_seek(h, 0, SEEK_SET) == 0;
}

bool MpegDecoder::PlausibleLength(int64_t frames) const {
    return media_limits::PlausibleLength(frames, static_cast<double>(rate_));
}

bool MpegDecoder::decode(std::vector<double>& out) {
    const std::size_t before = out.size();
    // Frame by frame, each converted straight from mpg123's own buffer (no copy between).
    int emptyReads = 0;
    while (!ended_ && out.size() - before < kFloatsPerDecode) {
        off_t frame = 0;
        unsigned char* audio = nullptr;
        std::size_t bytes = 0;
        const int result = mpg123_decode_frame(handle_, &frame, &audio, &bytes);
        const std::size_t floats = audio ? bytes / sizeof(float) : 0;
        if (floats > 0) {
            const auto* samples = reinterpret_cast<const float*>(audio);
            out.insert(out.end(), samples, samples + floats);
            emptyReads = 0;
        } else if (++emptyReads == kMaxEmptyReads) {
            ended_ = true;
            break;
        }
        if (result == MPG123_NEW_FORMAT) {
            long rate = 0;
            int channels = 0, encoding = 0;
            mpg123_getformat(handle_, &rate, &channels, &encoding);
            // A stream that changes its rate midway is not one this source can follow.
            if (rate != rate_ || channels != 2 || encoding != MPG123_ENC_FLOAT_32) ended_ = true;
        } else if (result != MPG123_OK) {
            ended_ = true;  // MPG123_DONE, or an error: the stream ends here
        }
    }
    return out.size() > before;
}

bool MpegDecoder::seek(int64_t frame) {
    if (frame < 0 || frame >= total_) return false;
    const off_t reached = mpg123_seek(handle_, static_cast<off_t>(frame), SEEK_SET);
    ended_ = reached < 0;
    return !ended_;
}

}  // namespace mpeg
