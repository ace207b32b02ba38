// The cue sheet parser on arbitrary bytes. Whatever it returns must be usable as tracks: a
// start never negative, an end either the file's end (0) or after the start, and every
// track with a file.
#include <cstdlib>
#include <string_view>

#include "playlist/formats/cue_sheet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string error;
    const auto sheet = playlist::formats::ParseCueSheet(bytes, "/nonexistent/rips", &error);
    if (!sheet) {
        if (error.empty()) std::abort();
        return 0;
    }
    if (sheet->tracks.empty()) std::abort();
    for (const playlist::formats::CueTrack& track : sheet->tracks) {
        if (track.startNs < 0 || track.file.empty()) std::abort();
        if (track.endNs != 0 && track.endNs <= track.startNs) std::abort();
    }
    return 0;
}
