// Decoding speed of the decoder plugins, in seconds of audio per second of CPU time, beside
// the command-line decoder of each format on the same file in the same run: "flac -d",
// "mpg123 -s", "oggdec", "opusdec", "wvunpack", "ffmpeg -f null" (AAC, ALAC) and
// "sox -t null" (WAV).
//
// Usage: bench_decode_bench [seconds of audio, default 60] [repeats, default 5]
// Each figure is the best of the repeats (the least disturbed by other work on the machine).
// The plugins decode through the same path the player uses: blocks of 4096 values of
// stereo doubles, at the file's own rate (44.1 kHz; Opus 48 kHz, the rate opusdec writes
// too) or resampled to the other of 44.1 and 48 kHz. The files are one tone under noise,
// encoded by each format's usual encoder (ffmpeg's for Vorbis, Opus, WavPack, AAC, ALAC).
#include <sys/resource.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "audio_fixtures.h"
#include "plugin_library.h"
#include "quorvel_plugin.h"

namespace {

using quorvel::test_support::PluginLibrary;

// The decoder's "pcmsrc" record, or null. The library stays loaded until exit.
quorvel::PcmSourceRecord* LoadDecoder(const char* name) {
    static std::deque<PluginLibrary> libraries;
    const PluginLibrary& library = libraries.emplace_back(
        std::string(QUORVEL_BIN_DIR) + "/plugins/" + name + ".so", PluginLibrary::Unload::kNever);
    return library.loaded() ? library.record<quorvel::PcmSourceRecord>(quorvel::kPcmSourceName)
                            : nullptr;
}

double ProcessCpuSeconds() {
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

double ChildrenCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The least CPU time of `repeats` runs of `run`, measured by `clock`.
double BestOf(int repeats, const std::function<double()>& clock, const std::function<bool()>& run) {
    double best = -1;
    for (int i = 0; i < repeats; ++i) {
        const double start = clock();
        if (!run()) return -1;
        const double used = clock() - start;
        if (best < 0 || used < best) best = used;
    }
    return best;
}

// Stereo frames the last decode gave, so that a decoder stopping early cannot pass for a fast
// one unnoticed.
long long decodedFrames = 0;

bool DecodeWithPlugin(quorvel::PcmSourceRecord* record, const std::string& path) {
    quorvel::PcmSource* source = record->create(path.c_str());
    if (!source) return false;
    std::vector<double> block(4096);
    double sink = 0;
    long long values = 0;
    for (int n; (n = source->read(block.data(), 4096)) > 0; values += n) sink += block[0];
    delete source;
    decodedFrames = values / 2;
    return sink == sink;  // keeps the reads from being optimised away
}

bool RunQuietly(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

struct Row {
    std::string what;
    double cpuSeconds;
};

void Print(const Row& row, double audioSeconds, double referenceCpu) {
    if (row.cpuSeconds < 0) {
        std::printf("  %-44s  failed\n", row.what.c_str());
        return;
    }
    const double speed = audioSeconds / row.cpuSeconds;
    std::printf("  %-44s %8.4f s CPU %9.0f x realtime", row.what.c_str(), row.cpuSeconds, speed);
    if (referenceCpu > 0) std::printf("   %.2f of the reference", referenceCpu / row.cpuSeconds);
    std::printf("\n");
}

struct Format {
    const char* title;
    const char* plugin;
    std::string file;
    std::string referenceName;
    std::string referenceCommand;
    double rate = 44100;  // the file's own
};

void BenchFormat(const Format& f, double audioSeconds, int repeats) {
    std::printf("%s (%.0f s of %.1f kHz stereo)\n", f.title, audioSeconds, f.rate / 1000);
    quorvel::PcmSourceRecord* record = LoadDecoder(f.plugin);
    const double reference =
        BestOf(repeats, ChildrenCpuSeconds, [&] { return RunQuietly(f.referenceCommand); });
    Print({f.referenceName + " (reference)", reference}, audioSeconds, -1);
    if (!record) {
        std::printf("  %s.so could not be loaded from %s/plugins\n", f.plugin, QUORVEL_BIN_DIR);
        return;
    }
    struct Setting {
        std::string name;
        double rate;
        int sinc;
    };
    const double other = f.rate == 44100 ? 48000 : 44100;
    const std::string to = "plugin, to " + std::string(other == 48000 ? "48" : "44.1") + " kHz, ";
    const std::string own = f.rate == 44100 ? "44.1" : "48";
    for (const Setting& s : {Setting{"plugin, " + own + " kHz, no resampling", f.rate, 64},
                             Setting{to + "64 points (soxr LQ)", other, 64},
                             Setting{to + "512 points (soxr HQ)", other, 512},
                             Setting{to + "768 points (soxr VHQ)", other, 768}}) {
        quorvel::test_support::SetOutputRate(s.rate);
        quorvel::test_support::SetResamplerSinc(s.sinc);
        const double cpu =
            BestOf(repeats, ProcessCpuSeconds, [&] { return DecodeWithPlugin(record, f.file); });
        Print({s.name, cpu}, audioSeconds, reference);
        const double decodedSeconds = static_cast<double>(decodedFrames) / s.rate;
        if (cpu >= 0 && std::abs(decodedSeconds - audioSeconds) > 0.01 * audioSeconds) {
            std::printf("    (decoded %.2f s of the %.0f s)\n", decodedSeconds, audioSeconds);
        }
    }
}

// The reference decoders' command lines, every output discarded: raw PCM to stdout (sent
// to /dev/null) where the tool writes it, else its null output.
std::vector<Format> Formats(const quorvel::fixtures::TempDir& dir) {
    auto quoted = [&](const char* name) { return "'" + dir.file(name) + "'"; };
    return {
        {"FLAC 16-bit, level 5", "flac", dir.file("bench.flac"), "flac -d -c",
         "flac -d -c -s " + quoted("bench.flac")},
        {"MP3 CBR 192 kbit/s", "mpeg", dir.file("bench.mp3"), "mpg123 -s",
         "mpg123 -q -s " + quoted("bench.mp3")},
        {"Ogg Vorbis, quality 4", "vorbis", dir.file("bench.ogg"), "oggdec -R -o -",
         "oggdec -Q -R -o - " + quoted("bench.ogg")},
        {"Opus 96 kbit/s", "opus", dir.file("bench.opus"), "opusdec (48 kHz, 16-bit)",
         "opusdec --quiet " + quoted("bench.opus") + " -", 48000},
        {"WavPack 16-bit lossless", "wavpack", dir.file("bench.wv"), "wvunpack -o -",
         "wvunpack -q -y " + quoted("bench.wv") + " -o -"},
        {"AAC-LC 128 kbit/s in M4A", "ffmpeg", dir.file("aac.m4a"), "ffmpeg -f null",
         "ffmpeg -nostdin -v quiet -i " + quoted("aac.m4a") + " -f null -"},
        {"ALAC 16-bit in M4A", "ffmpeg", dir.file("alac.m4a"), "ffmpeg -f null",
         "ffmpeg -nostdin -v quiet -i " + quoted("alac.m4a") + " -f null -"},
        {"WAV 16-bit PCM", "sndfile", dir.file("bench.wav"), "sox -t null",
         "sox " + quoted("bench.wav") + " -t null -"},
    };
}

// Every bench file from the same tone; false (with the file named) when one cannot be made.
bool WriteFiles(const quorvel::fixtures::TempDir& dir, const quorvel::fixtures::ToneSpec& tone) {
    namespace fx = quorvel::fixtures;
    fx::Mp3Spec mp3;
    mp3.tone = tone;
    mp3.kbps = 192;
    bool ok = fx::WriteFlacTone(dir.file("bench.flac"), tone) &&
              fx::WriteMp3Tone(dir.file("bench.mp3"), mp3);
    for (const auto& [name, codec] :
         {std::pair{"bench.ogg", fx::Codec::kVorbis}, std::pair{"bench.opus", fx::Codec::kOpus},
          std::pair{"bench.wv", fx::Codec::kWavPack}, std::pair{"aac.m4a", fx::Codec::kAac},
          std::pair{"alac.m4a", fx::Codec::kAlac}, std::pair{"bench.wav", fx::Codec::kWav}}) {
        fx::EncodeSpec encoding;
        encoding.tone = tone;
        encoding.codec = codec;
        if (!fx::EncodeTone(dir.file(name), encoding)) {
            std::fprintf(stderr, "could not encode %s\n", name);
            ok = false;
        }
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 60.0;
    const int repeats = argc > 2 ? std::atoi(argv[2]) : 5;
    if (seconds <= 0 || repeats <= 0) {
        std::fprintf(stderr, "usage: %s [seconds] [repeats]\n", argv[0]);
        return 2;
    }
    quorvel::fixtures::TempDir dir;
    // A tone under noise: the encoders work as hard as on music, unlike on a pure tone.
    quorvel::fixtures::ToneSpec tone = quorvel::fixtures::Tone(44100, 2, 440, seconds);
    tone.amplitude = 0.4;
    tone.noise = 0.2;
    if (!WriteFiles(dir, tone)) {
        std::fprintf(stderr, "could not write the bench files in %s\n", dir.path().c_str());
        return 1;
    }
    std::printf(
        "decode speed, best of %d runs; \"of the reference\" = plugin speed / "
        "command-line decoder speed\n",
        repeats);
    for (const Format& format : Formats(dir)) {
        std::printf("\n");
        BenchFormat(format, seconds, repeats);
    }
    return 0;
}
