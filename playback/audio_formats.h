// The audio files the player offers to open, by family: the extensions the folder scan and
// the file dialogs look for and the MIME types the desktop is told the player opens. The
// decoder plugins decide by a file's content, not its name; this list only has to name
// every format one of them plays, so that the player's own choosers do not hide them.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace playback {

struct AudioFormatFamily {
    const char* name;        // "FLAC files", shown in the file dialogs
    const char* extensions;  // ".flac", several separated by spaces, dot included
    const char* mimeTypes;   // as shared-mime-info names them (aliases too), separated by spaces
};

inline constexpr AudioFormatFamily kAudioFormatFamilies[] = {
    {"FLAC files", ".flac", "audio/flac audio/x-flac"},
    {"MPEG audio files", ".mp3 .mp2 .mpga", "audio/mpeg audio/x-mp3 audio/mp2 audio/x-mp2"},
    {"Ogg Vorbis files", ".ogg .oga", "audio/ogg audio/x-vorbis+ogg audio/vorbis"},
    {"Opus files", ".opus", "audio/x-opus+ogg"},
    {"Speex files", ".spx", "audio/x-speex audio/x-speex+ogg"},
    {"MPEG-4 audio files", ".m4a .m4b .mp4 .aac",
     "audio/mp4 audio/x-m4a audio/m4a audio/x-m4b audio/aac audio/x-aac"},
    {"WavPack files", ".wv", "audio/x-wavpack"},
    {"WAV files", ".wav", "audio/x-wav audio/wav audio/vnd.wave"},
    {"AIFF files", ".aiff .aif .aifc", "audio/x-aiff audio/x-aifc"},
    {"Wave64 files", ".w64", ""},
    {"Monkey's Audio files", ".ape", "audio/x-ape"},
    {"Windows Media Audio files", ".wma", "audio/x-ms-wma"},
    {"Musepack files", ".mpc", "audio/x-musepack"},
    {"TrueAudio files", ".tta", "audio/x-tta"},
};

namespace audio_formats_detail {
inline void AppendTokens(std::string_view text, std::vector<std::string>& tokens) {
    for (size_t at = 0; at < text.size();) {
        const size_t end = std::min(text.find(' ', at), text.size());
        if (end > at) tokens.emplace_back(text.substr(at, end - at));
        at = end + 1;
    }
}
}  // namespace audio_formats_detail

// One family's extensions: {".flac"}.
inline std::vector<std::string> Extensions(const AudioFormatFamily& family) {
    std::vector<std::string> extensions;
    audio_formats_detail::AppendTokens(family.extensions, extensions);
    return extensions;
}

// Every family's extensions, in the table's order.
inline std::vector<std::string> SupportedExtensionList() {
    std::vector<std::string> extensions;
    for (const AudioFormatFamily& family : kAudioFormatFamilies)
        audio_formats_detail::AppendTokens(family.extensions, extensions);
    return extensions;
}

// Every family's MIME types, sorted, each once.
inline std::vector<std::string> SupportedMimeTypes() {
    std::vector<std::string> types;
    for (const AudioFormatFamily& family : kAudioFormatFamilies)
        audio_formats_detail::AppendTokens(family.mimeTypes, types);
    std::sort(types.begin(), types.end());
    types.erase(std::unique(types.begin(), types.end()), types.end());
    return types;
}

}  // namespace playback
