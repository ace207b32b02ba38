// Decoding speed of the decoder plugins, in seconds of audio per second of CPU time, beside
// the command-line decoders ("flac -d", "mpg123 -s") on the same files in the same run.
//
// Usage: bench_decode_bench [seconds of audio, default 60] [repeats, default 5]
// Each figure is the best of the repeats (the least disturbed by other work on the machine).
// The plugins decode through the same path the player uses: blocks of 4096 values of
// stereo doubles, at 44.1 kHz (the files' own rate) or resampled to 48 kHz.
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <functional>
#include <string>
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

bool DecodeWithPlugin(quorvel::PcmSourceRecord* record, const std::string& path) {
    quorvel::PcmSource* source = record->create(path.c_str());
    if (!source) return false;
    std::vector<double> block(4096);
    double sink = 0;
    while (source->read(block.data(), 4096) > 0) sink += block[0];
    delete source;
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
};

void BenchFormat(const Format& f, double audioSeconds, int repeats) {
    std::printf("%s (%.0f s of 44.1 kHz stereo)\n", f.title, audioSeconds);
    quorvel::PcmSourceRecord* record = LoadDecoder(f.plugin);
    const double reference =
        BestOf(repeats, ChildrenCpuSeconds, [&] { return RunQuietly(f.referenceCommand); });
    Print({f.referenceName + " (reference)", reference}, audioSeconds, -1);
    if (!record) {
        std::printf("  %s.so could not be loaded from %s/plugins\n", f.plugin, QUORVEL_BIN_DIR);
        return;
    }
    struct Setting {
        const char* name;
        double rate;
        int sinc;
    };
    for (const Setting& s : {Setting{"plugin, 44.1 kHz, no resampling", 44100, 64},
                             Setting{"plugin, to 48 kHz, 64 points (soxr LQ)", 48000, 64},
                             Setting{"plugin, to 48 kHz, 512 points (soxr HQ)", 48000, 512},
                             Setting{"plugin, to 48 kHz, 768 points (soxr VHQ)", 48000, 768}}) {
        quorvel::test_support::SetOutputRate(s.rate);
        quorvel::test_support::SetResamplerSinc(s.sinc);
        const double cpu =
            BestOf(repeats, ProcessCpuSeconds, [&] { return DecodeWithPlugin(record, f.file); });
        Print({s.name, cpu}, audioSeconds, reference);
    }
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
    const std::string flacPath = dir.file("bench.flac");
    quorvel::fixtures::Mp3Spec mp3;
    mp3.tone = tone;
    mp3.kbps = 192;
    const std::string mp3Path = dir.file("bench.mp3");
    if (!quorvel::fixtures::WriteFlacTone(flacPath, tone) ||
        !quorvel::fixtures::WriteMp3Tone(mp3Path, mp3)) {
        std::fprintf(stderr, "could not write the bench files in %s\n", dir.path().c_str());
        return 1;
    }
    std::printf(
        "decode speed, best of %d runs; \"of the reference\" = plugin speed / "
        "command-line decoder speed\n\n",
        repeats);
    BenchFormat({"FLAC 16-bit, level 5", "flac", flacPath, "flac -d -c",
                 "flac -d -c -s '" + flacPath + "'"},
                seconds, repeats);
    std::printf("\n");
    BenchFormat(
        {"MP3 CBR 192 kbit/s", "mpeg", mp3Path, "mpg123 -s", "mpg123 -q -s '" + mp3Path + "'"},
        seconds, repeats);
    return 0;
}
