#include "flac_decoder.h"

#include <cstring>

#include "file_probe.h"

namespace flac {

namespace {
bool HasFlacSignature(const char* path) {
    const std::vector<uint8_t> magic = decoders::ReadFileBytes(path, decoders::SkipId3v2(path), 4);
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
    if (!path || !HasFlacSignature(path)) return nullptr;
    std::unique_ptr<FlacDecoder> decoder(new FlacDecoder());
    if (!decoder->decoder_ || !decoder->start(path)) return nullptr;
    return decoder;
}

FlacDecoder::FlacDecoder() : decoder_(FLAC__stream_decoder_new()) {}

FlacDecoder::~FlacDecoder() {
    if (decoder_) FLAC__stream_decoder_delete(decoder_);  // finishes it and closes the file
}

bool FlacDecoder::start(const char* path) {
    // MD5 checking only costs time: a damaged frame is caught by its CRC.
    FLAC__stream_decoder_set_md5_checking(decoder_, false);
    if (FLAC__stream_decoder_init_file(decoder_, path, &OnWrite, &OnMetadata, &OnError, this) !=
        FLAC__STREAM_DECODER_INIT_STATUS_OK) {
        return false;
    }
    if (!readStreamInfo()) return false;
    if (total_ == 0 && !countFrames()) return false;
    mix_ = std::make_unique<StereoMix>(static_cast<int>(channels_));
    // A signature followed by nothing decodable is not a file we can play.
    return decode(firstFrame_) && !firstFrame_.empty();
}

bool FlacDecoder::readStreamInfo() {
    if (!FLAC__stream_decoder_process_until_end_of_metadata(decoder_)) return false;
    return haveInfo_ && !failed_ && Usable(FLAC__stream_decoder_get_state(decoder_)) && rate_ > 0 &&
           channels_ >= 1 && channels_ <= 8 && bits_ >= 4 && bits_ <= 32;
}

// Streams written without a known length say 0 samples: count them once, then rewind.
bool FlacDecoder::countFrames() {
    sink_ = nullptr;
    counted_ = 0;
    if (!FLAC__stream_decoder_process_until_end_of_stream(decoder_) || failed_) return false;
    total_ = counted_;
    haveInfo_ = false;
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
    const unsigned bits = frame->header.bits_per_sample ? frame->header.bits_per_sample : d->bits_;
    if (d->failed_ || frame->header.channels != d->channels_ || bits < 4 || bits > 32) {
        d->failed_ = true;
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    }
    if (!d->sink_) {
        d->counted_ += frame->header.blocksize;
    } else if (d->mix_) {
        d->mix_->mix(planes, static_cast<int>(d->channels_), frame->header.blocksize,
                     static_cast<int>(bits), *d->sink_);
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
    if (info.total_samples) d->total_ = info.total_samples;
    d->haveInfo_ = true;
}

void FlacDecoder::OnError(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* self) {
    // libFLAC would resynchronise and carry on; a damaged stream ends here instead.
    static_cast<FlacDecoder*>(self)->failed_ = true;
}

}  // namespace flac
