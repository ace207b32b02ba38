// One file opened by libavformat through a reader of our own over media_file::RegularFile:
// no URL, no protocol, no other file opened on the file's behalf, and bounded probing.
#pragma once

extern "C" {
#include <libavformat/avformat.h>
}

#include <memory>

#include "file_cursor.h"
#include "media_format.h"
#include "regular_file.h"

namespace ffmpeg_backend {

// What the caller will do with the file, which decides which formats it leaves to the
// dedicated plugins and how much probing it needs.
enum class Purpose {
    kDecode,   // formats with a dedicated decoder are refused
    kTags,     // formats with a dedicated tag reader are refused
    kPicture,  // as kTags; the streams are not analysed (covers are known from the header)
    kGains,    // as kPicture: ReplayGain fields are in the header's metadata too
};

class MediaInput {
  public:
    // Null when the file is not a regular file with content, is claimed by a dedicated
    // plugin (by media_format::Sniff or by the demuxer FFmpeg chooses), cannot be opened by
    // libavformat or has no audio stream.
    static std::unique_ptr<MediaInput> Open(const char* path, Purpose purpose);
    ~MediaInput();
    MediaInput(const MediaInput&) = delete;
    MediaInput& operator=(const MediaInput&) = delete;

    AVFormatContext* context() const { return context_; }
    AVStream* audioStream() const { return context_->streams[audioIndex_]; }
    int audioIndex() const { return audioIndex_; }
    // The decoder av_find_best_stream chose for the audio stream (null when FFmpeg has none).
    const AVCodec* codec() const { return codec_; }
    uint64_t fileSize() const { return cursor_.file().size(); }

  private:
    // Reads the file from `start` (< its size) on, as if it began there.
    MediaInput(media_file::RegularFile file, uint64_t start) : cursor_(std::move(file), start) {}
    bool open(media_format::Format sniffed, Purpose purpose);

    static int Read(void* self, uint8_t* buffer, int size);
    static int64_t Seek(void* self, int64_t offset, int whence);

    decoders::FileCursor cursor_;
    AVIOContext* io_ = nullptr;
    AVFormatContext* context_ = nullptr;
    int audioIndex_ = -1;
    const AVCodec* codec_ = nullptr;
};

}  // namespace ffmpeg_backend
