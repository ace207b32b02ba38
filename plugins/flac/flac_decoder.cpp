#include "flac_decoder.h"

#include <cstdio>
#include <cstring>

#include "file_probe.h"
#include "media_limits.h"

namespace flac {

namespace {
bool HasFlacSignature(const media_file::RegularFile& file) {
    const std::vector<uint8_t> magic = file.read(decoders::SkipId3v2(file), 4);
    return magic.size() == 4 && std::memcmp(magic.data(), "fLaC", 4) == 0;
}

bool Usable(FLAC__StreamDecoderState state) {
    return state == FLAC__STREAM_DECODER_SEARCH_FOR_METADATA ||
           state == FLAC__STREAM_DECODER_READ_METADATA ||
           state == FLAC__STREAM_DECODER_SEARCH_FOR_FRAME_SYNC ||
           state == FLAC__STREAM_DECODER_READ_FRAME;
}
}  // namespace

std::unique_ptr<FlacDecoder> FlacDecoder::Open(const char* path) {
    media_file::RegularFile file = media_file::RegularFile::Open(path);
    if (!file.isOpen() || !HasFlacSignature(file)) return nullptr;
    std::unique_ptr<FlacDecoder> decoder(new FlacDecoder());
    if (!decoder->decoder_ || !decoder->start(std::move(file))) return nullptr;
    return decoder;
}

FlacDecoder::FlacDecoder() : decoder_(FLAC__stream_decoder_new()) {}

FlacDecoder::~FlacDecoder() {
    if (decoder_) FLAC__stream_decoder_delete(decoder_);  // finishes it and closes the file
}

bool FlacDecoder::start(media_file::RegularFile file) {
    // MD5 checking only costs time: a damaged frame is caught by its CRC.
    FLAC__stream_decoder_set_md5_checking(decoder_, false);
    // libFLAC reads the descriptor that was checked to be a regular file. The stream is the
    // decoder's from here on, also when the initialisation fails: deleting the decoder
    // closes it.
    std::FILE* stream = file.releaseAsStream();
    if (!stream) return false;
    if (FLAC__stream_decoder_init_FILE(decoder_, stream, &OnWrite, &OnMetadata, &OnError, this) !=
        FLAC__STREAM_DECODER_INIT_STATUS_OK) {
        return false;
    }
    if (!readStreamInfo()) return false;
    if (total_ == 0 && !countFrames()) return false;
    mix_ = std::make_unique<decoders::StereoMix>(static_cast<int>(channels_));
    // A signature followed by nothing decodable is not a file we can play.
    return decode(firstFrame_) && !firstFrame_.empty();
}

bool FlacDecoder::readStreamInfo() {
    if (!FLAC__stream_decoder_process_until_end_of_metadata(decoder_)) return false;
    // Values no real stream has are refused here, before anything is sized by them.
    return haveInfo_ && !failed_ && Usable(FLAC__stream_decoder_get_state(decoder_)) &&
           media_limits::PlausibleSampleRate(rate_) && media_limits::PlausibleChannels(channels_) &&
           bits_ >= 4 && bits_ <= 32 && (maxBlockSize_ == 0 || minBlockSize_ <= maxBlockSize_) &&
           media_limits::PlausibleLength(static_cast<int64_t>(total_), rate_);
}

// Streams written without a known length say 0 samples: count them once, then rewind.
bool FlacDecoder::countFrames() {
    sink_ = nullptr;
    counted_ = 0;
    if (!FLAC__stream_decoder_process_until_end_of_stream(decoder_) || failed_) return false;
    total_ = counted_;
    haveInfo_ = false;
    // The stream description read again says 0 samples, so total_ keeps the count.
    return FLAC__stream_decoder_reset(decoder_) && readStreamInfo() && total_ > 0;
}

bool FlacDecoder::decode(std::vector<double>& out) {
    if (!firstFrame_.empty()) {
        out.insert(out.end(), firstFrame_.begin(), firstFrame_.end());
        firstFrame_.clear();
        return true;
    }
    sink_ = &out;
    const std::size_t before = out.size();
    while (out.size() == before) {
        if (failed_ || !Usable(FLAC__stream_decoder_get_state(decoder_)) ||
            !FLAC__stream_decoder_process_single(decoder_)) {
            break;
        }
    }
    sink_ = nullptr;
    return out.size() > before;
}

bool FlacDecoder::seek(int64_t frame) {
    firstFrame_.clear();
    if (frame < 0 || static_cast<uint64_t>(frame) >= total_) return false;
    const FLAC__StreamDecoderState state = FLAC__stream_decoder_get_state(decoder_);
    if (state == FLAC__STREAM_DECODER_SEEK_ERROR || state == FLAC__STREAM_DECODER_ABORTED) {
        if (!FLAC__stream_decoder_flush(decoder_)) return false;
    }
    failed_ = false;
    // libFLAC hands the frame holding the target to OnWrite, starting exactly at it; keep
    // it for the next decode().
    sink_ = &firstFrame_;
    const bool ok = FLAC__stream_decoder_seek_absolute(decoder_, static_cast<FLAC__uint64>(frame));
    sink_ = nullptr;
    if (!ok || failed_) {
        firstFrame_.clear();
        failed_ = true;
        return false;
    }
    return true;
}

FLAC__StreamDecoderWriteStatus FlacDecoder::OnWrite(const FLAC__StreamDecoder*,
                                                    const FLAC__Frame* frame,
                                                    const FLAC__int32* const planes[], void* self) {
    auto* d = static_cast<FlacDecoder*>(self);
    const FLAC__FrameHeader& h = frame->header;
    const unsigned bits = h.bits_per_sample ? h.bits_per_sample : d->bits_;
    // A frame that contradicts the stream description is damage: the stream ends there
    // rather than playing at another speed or with another layout.
    const bool fits = h.channels == d->channels_ && bits >= 4 && bits <= 32 &&
                      (h.sample_rate == 0 || h.sample_rate == d->rate_) &&
                      (d->maxBlockSize_ == 0 || h.blocksize <= d->maxBlockSize_);
    if (d->failed_ || !fits) {
        d->failed_ = true;
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    }
    try {
        if (!d->sink_) {
            d->counted_ += h.blocksize;
        } else if (d->mix_) {
            d->mix_->mix(planes, h.blocksize, static_cast<int>(bits), *d->sink_);
        }
    } catch (...) {
        // No exception may unwind through libFLAC.
        d->failed_ = true;
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    }
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void FlacDecoder::OnMetadata(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata,
                             void* self) {
    auto* d = static_cast<FlacDecoder*>(self);
    if (metadata->type != FLAC__METADATA_TYPE_STREAMINFO) return;
    const FLAC__StreamMetadata_StreamInfo& info = metadata->data.stream_info;
    d->rate_ = info.sample_rate;
    d->channels_ = info.channels;
    d->bits_ = info.bits_per_sample;
    d->minBlockSize_ = info.min_blocksize;
    d->maxBlockSize_ = info.max_blocksize;
    if (info.total_samples) d->total_ = info.total_samples;
    d->haveInfo_ = true;
}

void FlacDecoder::OnError(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* self) {
    // libFLAC would resynchronise and carry on; a damaged stream ends here instead.
    static_cast<FlacDecoder*>(self)->failed_ = true;
}

}  // namespace flac
