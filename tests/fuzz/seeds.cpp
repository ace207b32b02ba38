// Writes small valid audio files as seed corpora for the fuzz targets:
//   <folder>/flac/*.flac, <folder>/mpeg/*.mp3, and <folder>/tags/* (the tags target's
//   inputs: one byte choosing the extension, 0 FLAC or 1 MP3, then the file).
// Usage: fuzz_seeds <folder>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "audio_fixtures.h"

namespace {

namespace fx = quorvel::fixtures;
using Bytes = std::vector<uint8_t>;

void Put(Bytes& out, const std::string& text) {
    out.insert(out.end(), text.begin(), text.end());
}

void PutBigEndian(Bytes& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(value >> shift));
}

// An ID3v2.3 frame with a text encoding byte (0, Latin-1) before `body`.
void Frame(Bytes& tag, const std::string& id, const Bytes& body) {
    Put(tag, id);
    PutBigEndian(tag, uint32_t(body.size()));
    tag.push_back(0);
    tag.push_back(0);
    tag.insert(tag.end(), body.begin(), body.end());
}

Bytes Text(const std::string& text) {
    Bytes body{0};
    Put(body, text);
    return body;
}

// A tag with a title, an artist, a year, a track number and a tiny front cover.
Bytes Id3v2Tag() {
    Bytes frames;
    Frame(frames, "TIT2", Text("Title"));
    Frame(frames, "TPE1", Text("Artist"));
    Frame(frames, "TYER", Text("1999"));
    Frame(frames, "TRCK", Text("3/9"));
    Bytes apic{0};
    Put(apic, "image/png");
    apic.insert(apic.end(), {0, 3, 0});
    Put(apic, "\x89PNG\r\n\x1a\n-picture-bytes-");
    Frame(frames, "APIC", apic);
    Bytes tag;
    Put(tag, "ID3");
    tag.insert(tag.end(), {3, 0, 0});
    const uint32_t n = uint32_t(frames.size());
    for (int shift = 21; shift >= 0; shift -= 7) tag.push_back(uint8_t((n >> shift) & 0x7f));
    tag.insert(tag.end(), frames.begin(), frames.end());
    return tag;
}

bool Save(const std::string& path, const Bytes& bytes) {
    if (fx::WriteBytes(path, bytes)) return true;
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds <folder>\n");
        return 2;
    }
    const std::string root = argv[1];
    for (const char* sub : {"flac", "mpeg", "tags"})
        std::filesystem::create_directories(root + "/" + sub);

    bool ok = true;
    struct FlacSeed {
        const char* name;
        int rate, channels, bits;
    };
    for (const FlacSeed& s : {FlacSeed{"stereo16", 44100, 2, 16}, FlacSeed{"mono8", 8000, 1, 8},
                              FlacSeed{"six24", 48000, 6, 24}}) {
        fx::ToneSpec tone = fx::Tone(s.rate, s.channels, 440, 0.1);
        tone.bits = s.bits;
        tone.noise = 0.05;
        const std::string path = root + "/flac/" + s.name + ".flac";
        ok = fx::WriteFlacTone(path, tone) && ok;
        Bytes tagged{0};
        const Bytes file = fx::ReadBytes(path);
        tagged.insert(tagged.end(), file.begin(), file.end());
        ok = Save(root + "/tags/" + s.name + ".flac.seed", tagged) && ok;
    }

    struct Mp3Seed {
        const char* name;
        int rate, channels;
        fx::Mp3Rate mode;
        bool lameHeader;
    };
    for (const Mp3Seed& s : {Mp3Seed{"cbr", 44100, 2, fx::Mp3Rate::Constant, true},
                             Mp3Seed{"vbr", 22050, 1, fx::Mp3Rate::Variable, true},
                             Mp3Seed{"bare", 32000, 2, fx::Mp3Rate::Constant, false}}) {
        fx::Mp3Spec params;
        params.tone = fx::Tone(s.rate, s.channels, 440, 0.2);
        params.mode = s.mode;
        params.lameHeader = s.lameHeader;
        const std::string path = root + "/mpeg/" + s.name + ".mp3";
        ok = fx::WriteMp3Tone(path, params) && ok;
        const Bytes file = fx::ReadBytes(path);
        Bytes withTag = Id3v2Tag();
        withTag.insert(withTag.end(), file.begin(), file.end());
        ok = Save(root + "/mpeg/" + s.name + "_id3.mp3", withTag) && ok;
        Bytes tagged{1};
        tagged.insert(tagged.end(), withTag.begin(), withTag.end());
        ok = Save(root + "/tags/" + s.name + ".mp3.seed", tagged) && ok;
    }
    return ok ? 0 : 1;
}
