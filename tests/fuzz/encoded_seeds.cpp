/*
 * Writes seed files for the decoder and tags fuzzers. Each entry of kSeeds is encoded as a short
 * noisy tone into <root>/<plugin>/<name>. It is then encoded again with tags, and for M4A with the
 * PNG cover from a temporary folder. That copy is saved as <root>/tags/<plugin>_<name>.seed, with
 * its TagsExtension byte in front. For example, the vorbis stereo44100.ogg entry gives
 * <root>/vorbis/stereo44100.ogg and <root>/tags/vorbis_stereo44100.ogg.seed. A failed encoding is
 * printed and clears the returned flag, but the remaining seeds are still written.
 */
#include "encoded_seeds.h"

#include <cstdio>
#include <filesystem>
#include <vector>

#include "audio_fixtures.h"
#include "tags_input.h"

namespace fuzz {
namespace {

namespace fx = quorvel::fixtures;
using fx::Codec;

// One seed: the plugin folder it goes to, and the codec and tone settings passed to the encoder.
struct Seed {
    const char* plugin;
    const char* name;  // the file's name in the plugin's folder, extension included
    Codec codec;
    // The sample rate in Hz, the channel count and the bits per sample of the generated tone.
    int rate, channels, bits;
    // Becomes the first byte of the tagged seed, which tells the tags target which container the
    // following bytes are.
    TagsExtension extension;
};

// Short (0.2 s) and at modest rates, so that the PCM files stay a few kilobytes: libFuzzer's
// input size limit follows the largest seed. Mono, stereo and more channels, every bit depth
// the formats take, integer and float.
constexpr Seed kSeeds[] = {
    {"vorbis", "mono22050.ogg", Codec::kVorbis, 22050, 1, 16, TagsExtension::kOgg},
    {"vorbis", "stereo44100.ogg", Codec::kVorbis, 44100, 2, 16, TagsExtension::kOgg},
    {"vorbis", "six8000.ogg", Codec::kVorbis, 8000, 6, 16, TagsExtension::kOgg},
    {"opus", "mono.opus", Codec::kOpus, 16000, 1, 16, TagsExtension::kOpus},
    {"opus", "stereo.opus", Codec::kOpus, 48000, 2, 16, TagsExtension::kOpus},
    {"opus", "six.opus", Codec::kOpus, 48000, 6, 16, TagsExtension::kOpus},
    {"sndfile", "mono16.wav", Codec::kWav, 8000, 1, 16, TagsExtension::kWav},
    {"sndfile", "stereo24_extensible.wav", Codec::kWav, 8000, 2, 24, TagsExtension::kWav},
    {"sndfile", "stereo32.wav", Codec::kWav, 8000, 2, 32, TagsExtension::kWav},
    {"sndfile", "six16_extensible.wav", Codec::kWav, 8000, 6, 16, TagsExtension::kWav},
    {"sndfile", "float.wav", Codec::kWavFloat, 8000, 2, 32, TagsExtension::kWav},
    {"sndfile", "stereo16.aiff", Codec::kAiff, 8000, 2, 16, TagsExtension::kAiff},
    {"sndfile", "mono24.aiff", Codec::kAiff, 11025, 1, 24, TagsExtension::kAiff},
    {"sndfile", "stereo16.w64", Codec::kW64, 8000, 2, 16, TagsExtension::kW64},
    {"wavpack", "stereo16.wv", Codec::kWavPack, 44100, 2, 16, TagsExtension::kWv},
    {"wavpack", "mono24.wv", Codec::kWavPack, 22050, 1, 24, TagsExtension::kWv},
    {"wavpack", "stereo32.wv", Codec::kWavPack, 8000, 2, 32, TagsExtension::kWv},
    {"wavpack", "hybrid.wv", Codec::kWavPackHybrid, 44100, 2, 16, TagsExtension::kWv},
    {"ffmpeg", "aac_stereo.m4a", Codec::kAac, 44100, 2, 16, TagsExtension::kM4a},
    {"ffmpeg", "aac_mono.m4a", Codec::kAac, 22050, 1, 16, TagsExtension::kM4a},
    {"ffmpeg", "alac16.m4a", Codec::kAlac, 22050, 2, 16, TagsExtension::kM4a},
    {"ffmpeg", "alac24.m4a", Codec::kAlac, 8000, 1, 24, TagsExtension::kM4a},
    {"ffmpeg", "wma.wma", Codec::kWma, 22050, 2, 16, TagsExtension::kWma},
};

// A 2 x 2 PNG, the cover ffmpeg attaches to MP4 files.
const std::vector<uint8_t> kPng = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44,
    0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x02, 0x00, 0x00, 0x00, 0xfd,
    0xd4, 0x9a, 0x73, 0x00, 0x00, 0x00, 0x11, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8,
    0xcf, 0xc0, 0x00, 0x44, 0x0c, 0x60, 0xf2, 0x3f, 0x00, 0x1b, 0xf2, 0x03, 0xfd, 0xf3, 0xe7,
    0x4b, 0xb1, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

// A 0.2 s, 440 Hz tone at the seed's rate, channels and bit depth, with 0.05 noise added, in the
// seed's codec.
fx::EncodeSpec EncodingOf(const Seed& s) {
    fx::EncodeSpec encoding;
    encoding.tone = fx::Tone(s.rate, s.channels, 440, 0.2);
    encoding.tone.bits = s.bits;
    encoding.tone.noise = 0.05;
    encoding.codec = s.codec;
    return encoding;
}

// Reports the failing path on stderr so that a missing or failing encoder tool can be seen.
bool Encode(const std::string& path, const fx::EncodeSpec& encoding) {
    if (fx::EncodeTone(path, encoding)) return true;
    std::fprintf(stderr, "cannot encode %s\n", path.c_str());
    return false;
}

// The same audio with every tag ffmpeg writes, and a cover where the container takes one;
// saved with its extension byte in front, as the tags target reads it.
bool WriteTagsSeed(const std::string& root, const Seed& s, const std::string& cover) {
    fx::EncodeSpec encoding = EncodingOf(s);
    encoding.tags = {{"title", "Title"},  {"artist", "Artist"}, {"album", "Album"},
                 {"genre", "Genre"},  {"date", "1999"},     {"track", "3/9"},
                 {"comment", "Comment"}};
    // Only M4A seeds get the cover; the other containers are encoded without one.
    if (s.extension == TagsExtension::kM4a) encoding.coverPath = cover;
    const std::string file = root + "/tags/" + s.plugin + "_" + s.name;
    if (!Encode(file, encoding)) return false;
    // The extension byte goes first; the encoded file's bytes are appended after it.
    std::vector<uint8_t> seed{static_cast<uint8_t>(s.extension)};
    const std::vector<uint8_t> bytes = fx::ReadBytes(file);
    seed.insert(seed.end(), bytes.begin(), bytes.end());
    // The untagged-prefix file is removed so that only the .seed copy stays in the tags folder;
    // the error_code overload keeps a failed removal from throwing.
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
    return fx::WriteBytes(file + ".seed", seed);
}

}  // namespace

bool WriteEncodedSeeds(const std::string& root) {
    fx::TempDir work;
    const std::string cover = work.file("cover.png");
    // A cover that cannot be written clears ok but does not stop the loop.
    bool ok = fx::WriteBytes(cover, kPng);
    for (const Seed& s : kSeeds) {
        std::filesystem::create_directories(root + "/" + s.plugin);
        // The encoding is called before `&& ok`, so a failure on one seed never short-circuits the
        // encoding of later ones.
        ok = Encode(root + "/" + s.plugin + "/" + s.name, EncodingOf(s)) && ok;
        // The tags seed is written even when the plain seed above failed.
        ok = WriteTagsSeed(root, s, cover) && ok;
    }
    return ok;
}

}  // namespace fuzz
