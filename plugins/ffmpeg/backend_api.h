// The table of functions the FFmpeg backend library exports to the thin "ffmpeg" plugin.
//
// The plugin itself links no FFmpeg library: loading libavformat and its dependencies costs
// tens of milliseconds (hundreds when the disk cache is cold), and every plugin is loaded
// when the program starts. The backend is loaded only when a file first reaches it that no
// dedicated plugin owns. Plain C types only, so the two libraries agree whatever their
// build.
#pragma once

#include <quorvel_plugin.h>

#include <cstdint>

extern "C" {

struct QuorvelFfmpegBackend {
    int32_t version;  // kFfmpegBackendVersion
    // Each returns a new object owned by the caller, or null when the file is not one the
    // backend serves; none throws.
    quorvel::PcmSource* (*createSource)(const char* path,
                                        quorvel::GetHardwareSampleRateFn outputRate,
                                        quorvel::GetIntSettingFn resamplerSinc);
    quorvel::TagReader* (*createTagReader)(const char* path);
    quorvel::PictureReader* (*createPictureReader)(const char* path);
    // The "rgain" record's read (version 2 on).
    int (*readGainTags)(const char* path, quorvel::GainTags* out);
};

using QuorvelFfmpegBackendFn = const QuorvelFfmpegBackend* (*)();
}

namespace ffmpeg_backend {

inline constexpr int32_t kFfmpegBackendVersion = 2;
// The exported function returning the table.
inline constexpr const char kBackendEntryName[] = "quorvel_ffmpeg_backend";
// Where the backend lies, relative to the folder of the plugin's own file.
inline constexpr const char kBackendRelativePath[] = "ffmpeg/quorvel_ffmpeg_backend.so";

}  // namespace ffmpeg_backend
