// Speed of "Scan ReplayGain" on FLAC, in seconds of audio per second of CPU time on one core
// (x real time): an album of three tracks measured as the scan's worker does (tag reader for
// the rate, decoder plugin at the file's own rate, libebur128 integrated loudness and sample
// peak, the album's loudness over all three). Beside it, the decoding alone, so that the
// meter's own share can be seen.
//
// Usage: bench_replaygain_scan_bench [seconds per track, default 60] [repeats, default 5]
// Each figure is the best of the repeats. The files are 44.1 kHz 16-bit stereo, a tone under
// noise so that the encoder and decoder work as hard as on music.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "audio_fixtures.h"
#include "plugin_host/plugin_host.h"
#include "replaygain/gain_scan.h"
#include "settings/settings_file.h"

namespace {

constexpr int kTracks = 3;

double ThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

double BestOf(int repeats, const std::function<bool()>& run) {
    double best = -1;
    for (int i = 0; i < repeats; ++i) {
        const double start = ThreadCpuSeconds();
        if (!run()) return -1;
        const double used = ThreadCpuSeconds() - start;
        if (best < 0 || used < best) best = used;
    }
    return best;
}

bool DecodeOnly(const std::vector<replaygain::ScanItem>& items) {
    host::ScopedSampleRate rate(44100.0);
    std::vector<double> block(8192);
    double sink = 0;
    for (const auto& item : items) {
        std::unique_ptr<quorvel::PcmSource> source(host::CreatePcmSource(item.path.c_str()));
        if (!source) return false;
        while (source->read(block.data(), static_cast<int>(block.size())) > 0) sink += block[0];
    }
    return sink == sink;
}

void Print(const char* what, double audioSeconds, double cpu) {
    if (cpu <= 0)
        std::printf("%-34s failed\n", what);
    else
        std::printf("%-34s %8.1f x real time (%.3f s CPU for %.0f s of audio)\n", what,
                    audioSeconds / cpu, cpu, audioSeconds);
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 60.0;
    const int repeats = argc > 2 ? std::atoi(argv[2]) : 5;
    quorvel::fixtures::TempDir dir;
    SettingsFile settings(dir.file("quorvel.ini"));
    host::HostEnvironment env;
    env.programFolder = std::string(QUORVEL_BIN_DIR) + "/";
    env.settingsFolder = dir.path() + "/";
    env.settingsPath = settings.path();
    env.settingsObject = &settings;
    if (!host::LoadPlugins(env)) {
        std::fprintf(stderr, "no plugins under %s\n", QUORVEL_BIN_DIR);
        return 1;
    }
    std::vector<replaygain::ScanItem> items;
    for (int i = 0; i < kTracks; ++i) {
        quorvel::fixtures::ToneSpec tone =
            quorvel::fixtures::Tone(44100, 2, 440.0 * (i + 1), seconds);
        tone.amplitude = 0.3;
        tone.noise = 0.2;
        const std::string path = dir.file("track" + std::to_string(i) + ".flac");
        if (!quorvel::fixtures::WriteFlacTone(path, tone)) {
            std::fprintf(stderr, "could not write %s\n", path.c_str());
            return 1;
        }
        items.push_back({path, "Bench album"});
    }
    const double audio = seconds * kTracks;
    std::printf("FLAC, 44.1 kHz stereo, %d tracks of %.0f s, best of %d, one core\n", kTracks,
                seconds, repeats);
    Print("scan (decode + R128 + album)", audio, BestOf(repeats, [&] {
              const replaygain::ScanOutcome outcome = replaygain::MeasureItems(items, nullptr);
              return outcome.failed == 0 && outcome.entries.size() == items.size();
          }));
    Print("decoding alone", audio, BestOf(repeats, [&] { return DecodeOnly(items); }));
    host::UnloadPlugins();
    return 0;
}
