// Writes seed corpora for the fuzz targets: small valid audio files, and files whose headers
// hold the extreme values a damaged or made-up file may declare (rates of 1 Hz and a
// megahertz, 65,535-sample blocks, channel counts the frames contradict, lengths of years,
// tags and pictures as large as their size fields allow), so that the fuzzers start at the
// edges instead of having to find them:
//   <folder>/flac/*.flac, <folder>/mpeg/*.mp3, <folder>/tags/* (the tags target's inputs:
//   one byte choosing the extension, tags_input.h, then the file),
//   <folder>/resampler/* (resampler_input.h, then reads of 4096 values), and the files the
//   ffmpeg and wavpack tools make for the other decoders (encoded_seeds.h).
// Usage: fuzz_seeds <folder>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "audio_fixtures.h"
#include "encoded_seeds.h"
#include "made_up_files.h"
#include "resampler_input.h"

namespace {

namespace fx = quorvel::fixtures;
using fx::Bytes;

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
    if (!bytes.empty() && fx::WriteBytes(path, bytes)) return true;
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return false;
}

// A PICTURE metadata block right after STREAMINFO whose data length field says `declared`
// while `data` follows.
Bytes WithFlacPicture(Bytes flac, uint32_t declared, const Bytes& data) {
    if (flac.size() < 42) return flac;
    Bytes body;
    PutBigEndian(body, 3);  // front cover
    PutBigEndian(body, 10);
    Put(body, "image/jpeg");
    PutBigEndian(body, 0);                              // no description
    for (int i = 0; i < 4; ++i) PutBigEndian(body, 1);  // width, height, depth, colours
    PutBigEndian(body, declared);
    body.insert(body.end(), data.begin(), data.end());
    const bool streamInfoWasLast = (flac[4] & 0x80) != 0;
    flac[4] &= 0x7f;
    Bytes block{uint8_t((streamInfoWasLast ? 0x80 : 0) | 6), uint8_t(body.size() >> 16),
                uint8_t(body.size() >> 8), uint8_t(body.size())};
    block.insert(block.end(), body.begin(), body.end());
    flac.insert(flac.begin() + 42, block.begin(), block.end());
    return flac;
}

// An ID3v2.3 tag holding one APIC frame whose size field says `declared` bytes.
Bytes Id3v2WithHugeApic(uint32_t declared) {
    Bytes frames;
    Put(frames, "APIC");
    PutBigEndian(frames, declared);
    frames.insert(frames.end(), {0, 0, 0});
    Put(frames, "image/jpeg");
    frames.insert(frames.end(), {0, 3, 0, 0xff, 0xd8, 0xff, 0xe0});
    return fx::Id3v2Declaring(uint32_t(frames.size()), frames);
}

Bytes Concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes Prefixed(uint8_t extension, const Bytes& file) {
    return Concat(Bytes{extension}, file);
}

fx::FlacEncoding Encoding(unsigned rate, unsigned channels, unsigned bits, unsigned block,
                          uint64_t frames) {
    fx::FlacEncoding e;
    e.rate = rate;
    e.channels = channels;
    e.bits = bits;
    e.blockSize = block;
    e.frames = frames;
    return e;
}

// Files with extreme header fields, each also as a tags input.
bool WriteExtremeSeeds(const std::string& root) {
    fx::TempDir work;
    bool ok = true;
    auto flac = [&](const std::string& name, const Bytes& bytes) {
        ok = Save(root + "/flac/" + name + ".flac", bytes) && ok;
        ok = Save(root + "/tags/" + name + ".flac.seed", Prefixed(0, bytes)) && ok;
    };
    auto mpeg = [&](const std::string& name, const Bytes& bytes) {
        ok = Save(root + "/mpeg/" + name + ".mp3", bytes) && ok;
        ok = Save(root + "/tags/" + name + ".mp3.seed", Prefixed(1, bytes)) && ok;
    };
    using Field = fx::StreamInfoField;
    flac("rate1_blocks65535", fx::EncodeFlac(work, Encoding(1, 2, 16, 65535, 2 * 65535)));
    flac("rate7", fx::EncodeFlac(work, Encoding(7, 2, 16, 4096, 8192)));
    flac("rate1048575", fx::EncodeFlac(work, Encoding(1048575, 2, 16, 4096, 8192)));
    flac("rate4000_8ch_blocks65535", fx::EncodeFlac(work, Encoding(4000, 8, 24, 65535, 65536)));
    flac("rate768000_blocks65535", fx::EncodeFlac(work, Encoding(768000, 2, 24, 65535, 65536)));
    flac("bits4", fx::EncodeFlac(work, Encoding(44100, 1, 4, 4096, 8192)));
    const Bytes good = fx::EncodeFlac(work, Encoding(44100, 2, 16, 1152, 8192));
    flac("info_rate1", fx::WithStreamInfo(good, Field::SampleRate, 1));
    flac("info_8ch", fx::WithStreamInfo(good, Field::Channels, 8));
    flac("info_total_max", fx::WithStreamInfo(good, Field::TotalSamples, 0xfffffffff));
    flac("info_total_0", fx::WithStreamInfo(good, Field::TotalSamples, 0));
    flac("info_blocks_65535",
         fx::WithStreamInfo(fx::WithStreamInfo(good, Field::MinBlockSize, 65535),
                            Field::MaxBlockSize, 65535));
    flac("info_max_block_16", fx::WithStreamInfo(good, Field::MaxBlockSize, 16));
    flac("picture_4gib", WithFlacPicture(good, 0xffffffff, Bytes(16, 0xd8)));
    flac("id3_256mib", fx::Id3v2Declaring(0x0fffffff, good));

    const Bytes mp3 = fx::EncodeMp3(work, 44100, 2, 0.3);
    mpeg("xing_frames_max", fx::WithXingFrames(mp3, 0xffffffff));
    mpeg("xing_frames_0", fx::WithXingFrames(mp3, 0));
    mpeg("lame_delay_padding_max", fx::WithLameDelayAndPadding(mp3, 4095, 4095));
    mpeg("rate8000_mono", fx::EncodeMp3(work, 8000, 1, 0.3));
    mpeg("rate_change", Concat(fx::EncodeMp3(work, 44100, 2, 0.2, false),
                               fx::EncodeMp3(work, 8000, 1, 0.2, false)));
    mpeg("id3_256mib", fx::Id3v2Declaring(0x0fffffff, mp3));
    mpeg("apic_256mib", Concat(Id3v2WithHugeApic(0x0fffffff), mp3));
    return ok;
}

// The rates of the crash and the freeze once found in the FLAC decoder, and the extremes a
// plausible file may have, each read in blocks of 4096 values.
bool WriteResamplerSeeds(const std::string& root) {
    struct Seed {
        const char* name;
        uint32_t fileRate, outputRate;
        uint16_t blockFrames;
    };
    bool ok = true;
    for (const Seed& s :
         {Seed{"rate1_blocks65535", 1, 48000, 65535}, Seed{"rate7", 7, 48000, 4096},
          Seed{"up_4000_to_768000", 4000, 768000, 65535},
          Seed{"down_768000_to_4000", 768000, 4000, 65535}, Seed{"cd_to_dat", 44100, 48000, 4096},
          Seed{"same", 48000, 48000, 1152}, Seed{"output_1hz", 44100, 1, 4096}}) {
        fuzz::ResamplerInput input{};
        input.fileRate = s.fileRate;
        input.outputRate = s.outputRate;
        input.sincPoints = 64;
        input.totalFrames = 1 << 20;
        input.available = 1 << 18;
        input.blockFrames = s.blockFrames;
        Bytes bytes(sizeof input);
        std::memcpy(bytes.data(), &input, sizeof input);
        // The operations are taken from the end, an operation byte (0: read) before its
        // count's two bytes (most significant first, minus one): reads of 4096 values.
        for (int i = 0; i < 16; ++i) bytes.insert(bytes.end(), {0x01, 0x10, 0x00});
        ok = Save(root + "/resampler/" + s.name, bytes) && ok;
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds <folder>\n");
        return 2;
    }
    const std::string root = argv[1];
    for (const char* sub : {"flac", "mpeg", "tags", "resampler"})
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
    ok = WriteExtremeSeeds(root) && ok;
    ok = WriteResamplerSeeds(root) && ok;
    ok = fuzz::WriteEncodedSeeds(root) && ok;
    return ok ? 0 : 1;
}
