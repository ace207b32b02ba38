// The tags target's input: one byte choosing the file's extension (modulo the count of
// extensions), then the file. The plugin tells formats by their content, but a file of
// each format under its usual name is what users have; the seeds are written with these
// numbers, and 0 and 1 stay FLAC and MP3 for the seeds that predate the others.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzz {

enum class TagsExtension : uint8_t { kFlac, kMp3, kOgg, kOpus, kM4a, kWv, kWav, kAiff, kW64, kWma };

inline constexpr const char* kTagsExtensions[] = {".flac", ".mp3", ".ogg", ".opus", ".m4a",
                                                   ".wv",   ".wav", ".aiff", ".w64", ".wma"};
inline constexpr size_t kTagsExtensionCount = sizeof kTagsExtensions / sizeof kTagsExtensions[0];

inline const char* TagsExtensionOf(uint8_t first) {
    return kTagsExtensions[first % kTagsExtensionCount];
}

}  // namespace fuzz
