#include "media_input.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace ffmpeg_backend {
namespace {

constexpr int kIoBufferBytes = 64 * 1024;
// Enough for every real file's headers; a larger claim is a made-up one, and probing further
// would only cost time.
constexpr int64_t kProbeBytes = 2 * 1024 * 1024;
constexpr int64_t kAnalyzeMicroseconds = 3 * 1000 * 1000;
constexpr unsigned kMaxStreams = 64;

// Demuxers of the formats the dedicated plugins own. media_format::Sniff decides first; this
// catches what its signatures miss (an MP3 after junk bytes, say), so that a file the
// dedicated plugin refused as damaged is not played by this one after all.
bool DedicatedDemuxer(std::string_view name, media_format::Format sniffed, Purpose purpose) {
    for (std::string_view dedicated : {"mp3", "flac", "wav", "aiff", "w64", "wv"}) {
        if (name == dedicated) return true;
    }
    // Ogg holds streams of several plugins; it is ours only when the sniff found an Ogg
    // stream (Speex, FLAC in Ogg, ...) that no dedicated plugin claims for this purpose.
    if (name == "ogg") {
        const bool claimed = purpose == Purpose::kDecode
                                 ? media_format::HasDedicatedDecoder(sniffed)
                                 : media_format::HasDedicatedTagReader(sniffed);
        return sniffed == media_format::Format::kUnknown || claimed;
    }
    return false;
}

// Purposes that need only what the header says, not the streams' analysis.
bool HeaderOnly(Purpose purpose) {
    return purpose == Purpose::kPicture || purpose == Purpose::kGains;
}

bool ClaimedBySniff(media_format::Format format, Purpose purpose) {
    return purpose == Purpose::kDecode ? media_format::HasDedicatedDecoder(format)
                                       : media_format::HasDedicatedTagReader(format);
}

// Some demuxers open further files a file names (playlists, external references): this
// backend reads nothing but the one file it was given.
int RefuseNestedOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) {
    return AVERROR(EPERM);
}

}  // namespace

std::unique_ptr<MediaInput> MediaInput::Open(const char* path, Purpose purpose) {
    media_file::RegularFile file = media_file::RegularFile::Open(path);
    if (!file.isOpen()) return nullptr;
    const media_format::Sniffed sniffed = media_format::Sniff(file);
    if (ClaimedBySniff(sniffed.format, purpose)) return nullptr;
    // FFmpeg's demuxers of formats with a signature expect it at the start: an ID3v2 tag
    // some tagger put in front is left out of their view.
    const uint64_t start =
        sniffed.format == media_format::Format::kUnknown ? 0 : sniffed.offset;
    std::unique_ptr<MediaInput> input(new MediaInput(std::move(file), start));
    if (!input->open(sniffed.format, purpose)) return nullptr;
    return input;
}

MediaInput::~MediaInput() {
    avformat_close_input(&context_);
    if (io_) {
        av_freep(&io_->buffer);
        avio_context_free(&io_);
    }
}

bool MediaInput::open(media_format::Format sniffed, Purpose purpose) {
    auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferBytes));
    if (!buffer) return false;
    io_ = avio_alloc_context(buffer, kIoBufferBytes, 0, this, &Read, nullptr, &Seek);
    if (!io_) {
        av_free(buffer);
        return false;
    }
    context_ = avformat_alloc_context();
    if (!context_) return false;
    context_->pb = io_;
    context_->probesize = kProbeBytes;
    context_->format_probesize = static_cast<int>(kProbeBytes / 2);
    context_->max_analyze_duration = kAnalyzeMicroseconds;
    context_->max_streams = kMaxStreams;
    context_->io_open = &RefuseNestedOpen;
    // On failure avformat_open_input frees the context (not our reader) and nulls it.
    if (avformat_open_input(&context_, "", nullptr, nullptr) < 0) return false;
    if (!context_->iformat || !context_->iformat->name ||
        DedicatedDemuxer(context_->iformat->name, sniffed, purpose)) {
        return false;
    }
    // A cover and gains are known from the header; tags and decoding need the streams'
    // parameters, which some formats give only once a few packets have been read.
    if (!HeaderOnly(purpose) && avformat_find_stream_info(context_, nullptr) < 0) {
        return false;
    }
    audioIndex_ = av_find_best_stream(context_, AVMEDIA_TYPE_AUDIO, -1, -1, &codec_, 0);
    if (audioIndex_ < 0 && HeaderOnly(purpose)) {
        // Without the stream analysis a stream's codec may not be known yet.
        audioIndex_ = av_find_best_stream(context_, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    }
    return audioIndex_ >= 0 && static_cast<unsigned>(audioIndex_) < context_->nb_streams;
}

int MediaInput::Read(void* opaque, uint8_t* buffer, int size) {
    auto* self = static_cast<MediaInput*>(opaque);
    if (size <= 0) return AVERROR(EINVAL);
    const std::size_t got = self->cursor_.read(buffer, static_cast<std::size_t>(size));
    return got == 0 ? AVERROR_EOF : static_cast<int>(got);
}

int64_t MediaInput::Seek(void* opaque, int64_t offset, int whence) {
    decoders::FileCursor& cursor = static_cast<MediaInput*>(opaque)->cursor_;
    whence &= ~AVSEEK_FORCE;
    if (whence == AVSEEK_SIZE) return cursor.size();
    return cursor.seek(offset, whence) ? cursor.tell() : AVERROR(EINVAL);
}

}  // namespace ffmpeg_backend
