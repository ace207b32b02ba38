// Real, decodable, tagged audio files for the whole-program bench: the long tones it plays
// and a tree of short tracks in album folders of 50 that it adds.
//
// A tree is costly to encode file by file, so each album's audio is encoded once and every
// track of it is that audio behind a tag of its own (title, artist, album, track, year):
// Vorbis comments in the FLAC metadata, an ID3v2.3 tag before the MP3 frames. The files
// differ in bytes and tags as a real album's do, and decode like any other.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audio_fixtures.h"

namespace bench {

namespace tree_detail {

using Bytes = std::vector<uint8_t>;

struct Tag {
    const char* id3;
    const char* vorbis;
    std::string value;
};

inline void PutBigEndian(Bytes& out, uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

inline void PutLittleEndian32(Bytes& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

inline void PutText(Bytes& out, const std::string& text) {
    out.insert(out.end(), text.begin(), text.end());
}

// The FLAC stream with its metadata blocks but the Vorbis comments and padding kept, and a
// comment block of `tags` right after STREAMINFO. Empty when `flac` is not a FLAC stream.
inline Bytes TagFlac(const Bytes& flac, const std::vector<Tag>& tags) {
    if (flac.size() < 8 || std::string(flac.begin(), flac.begin() + 4) != "fLaC") return {};
    std::vector<Bytes> blocks;
    size_t at = 4;
    for (bool last = false; !last;) {
        if (at + 4 > flac.size()) return {};
        last = (flac[at] & 0x80) != 0;
        const int type = flac[at] & 0x7f;
        const size_t length = (size_t(flac[at + 1]) << 16) | (size_t(flac[at + 2]) << 8) | flac[at + 3];
        if (at + 4 + length > flac.size()) return {};
        if (type != 4 && type != 1) blocks.emplace_back(flac.begin() + at, flac.begin() + at + 4 + length);
        at += 4 + length;
    }
    Bytes comment;
    const std::string vendor = "quorvel bench";
    PutLittleEndian32(comment, static_cast<uint32_t>(vendor.size()));
    PutText(comment, vendor);
    PutLittleEndian32(comment, static_cast<uint32_t>(tags.size()));
    for (const Tag& tag : tags) {
        const std::string field = std::string(tag.vorbis) + "=" + tag.value;
        PutLittleEndian32(comment, static_cast<uint32_t>(field.size()));
        PutText(comment, field);
    }
    Bytes header{4};
    PutBigEndian(header, static_cast<uint32_t>(comment.size()), 3);
    header.insert(header.end(), comment.begin(), comment.end());
    blocks.insert(blocks.begin() + 1, header);
    Bytes out{'f', 'L', 'a', 'C'};
    for (size_t i = 0; i < blocks.size(); ++i) {
        blocks[i][0] = static_cast<uint8_t>((blocks[i][0] & 0x7f) | (i + 1 == blocks.size() ? 0x80 : 0));
        out.insert(out.end(), blocks[i].begin(), blocks[i].end());
    }
    out.insert(out.end(), flac.begin() + static_cast<long>(at), flac.end());
    return out;
}

// The MP3 frames of `mp3` (an ID3v2 tag it starts with dropped) behind an ID3v2.3 tag of
// Latin-1 text frames.
inline Bytes TagMp3(const Bytes& mp3, const std::vector<Tag>& tags) {
    size_t audio = 0;
    if (mp3.size() >= 10 && mp3[0] == 'I' && mp3[1] == 'D' && mp3[2] == '3')
        audio = 10 + ((size_t(mp3[6]) << 21) | (size_t(mp3[7]) << 14) | (size_t(mp3[8]) << 7) | mp3[9]);
    Bytes frames;
    for (const Tag& tag : tags) {
        PutText(frames, tag.id3);
        PutBigEndian(frames, static_cast<uint32_t>(tag.value.size() + 1), 4);
        PutBigEndian(frames, 0, 2);
        frames.push_back(0);  // ISO-8859-1
        PutText(frames, tag.value);
    }
    Bytes out{'I', 'D', '3', 3, 0, 0};
    const auto size = static_cast<uint32_t>(frames.size());
    for (int shift = 21; shift >= 0; shift -= 7) out.push_back(static_cast<uint8_t>((size >> shift) & 0x7f));
    out.insert(out.end(), frames.begin(), frames.end());
    out.insert(out.end(), mp3.begin() + static_cast<long>(std::min(audio, mp3.size())), mp3.end());
    return out;
}

inline std::vector<Tag> TrackTags(int album, int track) {
    char title[64], artist[64], name[64];
    std::snprintf(title, sizeof title, "Song %d of album %d", track, album);
    std::snprintf(artist, sizeof artist, "The Artist Number %d", album / 4);
    std::snprintf(name, sizeof name, "Album %d: Deluxe Edition", album);
    std::vector<Tag> tags;
    tags.push_back({"TIT2", "TITLE", title});
    tags.push_back({"TPE1", "ARTIST", artist});
    tags.push_back({"TALB", "ALBUM", name});
    tags.push_back({"TRCK", "TRACKNUMBER", std::to_string(track)});
    tags.push_back({"TYER", "DATE", std::to_string(1970 + album % 50)});
    tags.push_back({"TCON", "GENRE", "Progressive Rock"});
    return tags;
}

// A tone with some noise, so that the encoders and decoders work as on music.
inline quorvel::fixtures::ToneSpec NoisyTone(double frequency, double seconds) {
    quorvel::fixtures::ToneSpec tone = quorvel::fixtures::Tone(44100, 2, frequency, seconds);
    tone.noise = 0.05;
    return tone;
}

// The album's audio, encoded once: FLAC for even albums, MP3 for odd ones.
inline Bytes AlbumAudio(const std::string& scratch, int album) {
    const std::string path = scratch + (album % 2 ? "/album.mp3" : "/album.flac");
    // Sized so that the tree holds about as many bytes as a real one of short tracks.
    const quorvel::fixtures::ToneSpec tone = NoisyTone(220.0 + album, album % 2 ? 2.5 : 2.2);
    bool ok;
    if (album % 2) {
        quorvel::fixtures::Mp3Spec mp3;
        mp3.tone = tone;
        mp3.kbps = 256;
        ok = quorvel::fixtures::WriteMp3Tone(path, mp3);
    } else {
        ok = quorvel::fixtures::WriteFlacTone(path, tone);
    }
    return ok ? quorvel::fixtures::ReadBytes(path) : Bytes();
}

inline std::string TrackPath(const std::string& root, int album, int track) {
    char name[96];
    std::snprintf(name, sizeof name, "/Album %03d/%02d - Song %d.%s", album, track, track,
                  album % 2 ? "mp3" : "flac");
    return root + name;
}

}  // namespace tree_detail

// The paths of a tree of `files` tagged tracks in album folders of 50, made once under
// /tmp/quorvel-bench-tree-<files> and reused; every file is read once so that the page cache
// holds them. Empty when the tree cannot be made.
inline std::vector<std::string> TaggedTree(int files) {
    using namespace tree_detail;
    const std::string root = "/tmp/quorvel-bench-tree-" + std::to_string(files);
    const std::string done = root + "/.complete";
    std::vector<std::string> paths;
    for (int i = 0; i < files; ++i) paths.push_back(TrackPath(root, i / 50, i % 50 + 1));
    if (!std::filesystem::exists(done)) {
        std::printf("making the tree of %d files in %s...\n", files, root.c_str());
        std::filesystem::remove_all(root);
        quorvel::fixtures::TempDir scratch;
        Bytes audio;
        for (int i = 0; i < files; ++i) {
            const int album = i / 50, track = i % 50 + 1;
            if (track == 1) {
                audio = AlbumAudio(scratch.path(), album);
                std::filesystem::create_directories(std::filesystem::path(paths[i]).parent_path());
            }
            const Bytes bytes = album % 2 ? TagMp3(audio, TrackTags(album, track))
                                          : TagFlac(audio, TrackTags(album, track));
            if (bytes.empty() || !quorvel::fixtures::WriteBytes(paths[i], bytes)) {
                std::printf("  could not write %s\n", paths[i].c_str());
                return {};
            }
        }
        std::ofstream(done) << files << "\n";
    }
    // Warm: every byte read once before the add.
    uintmax_t total = 0;
    std::vector<char> buffer(1 << 20);
    for (const std::string& path : paths) {
        std::ifstream in(path, std::ios::binary);
        while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0)
            total += static_cast<uintmax_t>(in.gcount());
    }
    std::printf("tree: %d files, %.2f GB in %s (read once: cache warm)\n", files,
                static_cast<double>(total) / 1e9, root.c_str());
    return paths;
}

struct PlayFiles {
    std::string flac, mp3;
};

// A FLAC and an MP3 tone of `seconds`, tagged, in `folder`.
inline PlayFiles MakePlayFiles(const std::string& folder, double seconds) {
    using namespace tree_detail;
    PlayFiles files{folder + "/long tone.flac", folder + "/long tone.mp3"};
    quorvel::fixtures::WriteFlacTone(files.flac, NoisyTone(440, seconds));
    quorvel::fixtures::Mp3Spec mp3;
    mp3.tone = NoisyTone(440, seconds);
    quorvel::fixtures::WriteMp3Tone(files.mp3, mp3);
    quorvel::fixtures::WriteBytes(files.flac, TagFlac(quorvel::fixtures::ReadBytes(files.flac), TrackTags(0, 1)));
    quorvel::fixtures::WriteBytes(files.mp3, TagMp3(quorvel::fixtures::ReadBytes(files.mp3), TrackTags(1, 1)));
    return files;
}

}  // namespace bench
