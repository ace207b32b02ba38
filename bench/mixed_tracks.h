// A folder tree of short tagged files in the formats beyond FLAC and MP3, for the file tasks
// bench: Ogg Vorbis, Opus, AAC and ALAC in M4A, WavPack, WAV and AIFF in turn. Each format
// is encoded once (by the ffmpeg tool) and copied; every copy then gets its own title,
// artist, album, track and year through TagLib, so no two files hash or read alike.
#pragma once

#include <taglib/fileref.h>
#include <taglib/tag.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "audio_fixtures.h"

namespace bench {

struct MixedFormat {
    const char* extension;
    quorvel::fixtures::Codec codec;
};

inline constexpr MixedFormat kMixedFormats[] = {
    {"ogg", quorvel::fixtures::Codec::kVorbis}, {"opus", quorvel::fixtures::Codec::kOpus},
    {"m4a", quorvel::fixtures::Codec::kAac},    {"m4a", quorvel::fixtures::Codec::kAlac},
    {"wv", quorvel::fixtures::Codec::kWavPack}, {"wav", quorvel::fixtures::Codec::kWav},
    {"aiff", quorvel::fixtures::Codec::kAiff}};
inline constexpr int kMixedFormatCount = sizeof kMixedFormats / sizeof kMixedFormats[0];

// The untagged template of each format, in `dir`; empty when one cannot be encoded.
inline std::vector<std::string> EncodeTemplates(const quorvel::fixtures::TempDir& dir) {
    std::vector<std::string> templates;
    for (int i = 0; i < kMixedFormatCount; ++i) {
        quorvel::fixtures::EncodeSpec encoding;
        encoding.tone = quorvel::fixtures::Tone(44100, 2, 440.0, 0.2);
        encoding.codec = kMixedFormats[i].codec;
        const std::string path =
            dir.file("template" + std::to_string(i) + "." + kMixedFormats[i].extension);
        if (!quorvel::fixtures::EncodeTone(path, encoding)) {
            std::fprintf(stderr, "could not encode %s\n", path.c_str());
            return {};
        }
        templates.push_back(path);
    }
    return templates;
}

inline bool Retag(const std::string& path, int i, int artist, int album, int track) {
    TagLib::FileRef file(path.c_str(), false);
    if (file.isNull() || !file.tag()) return false;
    TagLib::Tag* tag = file.tag();
    tag->setTitle(TagLib::String("Song " + std::to_string(i), TagLib::String::UTF8));
    tag->setArtist(TagLib::String("Artist " + std::to_string(artist), TagLib::String::UTF8));
    tag->setAlbum(TagLib::String("Album " + std::to_string(album), TagLib::String::UTF8));
    tag->setTrack(static_cast<unsigned>(track));
    tag->setYear(static_cast<unsigned>(1990 + album));
    return file.save();
}

// Artists, albums, tracks, as the FLAC/MP3 tree is laid out; exits when a file cannot be
// written.
inline std::vector<std::string> MakeMixedTree(const std::string& music, int files) {
    namespace fs = std::filesystem;
    quorvel::fixtures::TempDir work;
    const std::vector<std::string> templates = EncodeTemplates(work);
    if (templates.empty()) std::exit(1);
    std::vector<std::string> paths;
    for (int i = 0; i < files; ++i) {
        const int artist = i / 100, album = i / 20 % 5, track = i % 20 + 1;
        const int format = i % kMixedFormatCount;
        const std::string folder =
            music + "/Artist " + std::to_string(artist) + "/Album " + std::to_string(album);
        fs::create_directories(folder);
        char name[64];
        std::snprintf(name, sizeof name, "/%02d - Song %d.%s", track, i,
                      kMixedFormats[format].extension);
        const std::string path = folder + name;
        std::error_code error;
        fs::copy_file(templates[static_cast<size_t>(format)], path,
                      fs::copy_options::overwrite_existing, error);
        if (error || !Retag(path, i, artist, album, track)) {
            std::fprintf(stderr, "could not write %s\n", path.c_str());
            std::exit(1);
        }
        paths.push_back(path);
    }
    return paths;
}

}  // namespace bench
