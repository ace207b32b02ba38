/*
 * Reads and writes one section of the program's settings file per output kind, through IniRead and
 * IniWrite on the path SettingsFile gives. Loading falls back key by key: a missing file, a
 * missing key or an unparsable or out-of-range value gives that key's default while the other keys
 * keep what was stored. Saving writes a single key per call and fails at once when the host names
 * no settings file.
 */
#include "output_settings.h"

#include <charconv>
#include <cmath>

#include "host_links.h"
#include "ini_file.h"

namespace wavefile {
namespace {

constexpr char kPathKey[] = "path";
constexpr char kRateKey[] = "sample_rate";
constexpr char kSpeedKey[] = "speed";
constexpr char kDefaultFileName[] = "quorvel-output.wav";

// The leading number of the text (trailing text is ignored, as the program reads its own
// numbers); independent of the process locale, which Qt sets from the environment.
bool ParseNumber(const std::string& text, double& out) {
    const char* begin = text.c_str();
    // from_chars refuses a leading '+', which hand-edited text may carry, so one is skipped here:
    // "+2.5" reads as 2.5.
    if (*begin == '+') ++begin;
    double value = 0;
    const auto [end, error] = std::from_chars(begin, text.c_str() + text.size(), value);
    if (error != std::errc() || end == begin || !std::isfinite(value)) return false;
    out = value;
    return true;
}

int SampleRateFrom(const std::optional<std::string>& text) {
    double value = 0;
    if (!text || !ParseNumber(*text, value)) return kDefaultSampleRate;
    if (value < kMinSampleRate || value > kMaxSampleRate) return kDefaultSampleRate;
    // In range, any fraction is cut off: "44100.7" gives 44100.
    return static_cast<int>(value);
}

double SpeedFrom(const std::optional<std::string>& text) {
    double value = 0;
    if (!text || !ParseNumber(*text, value)) return 1.0;
    if (value < kMinSpeed || value > kMaxSpeed) return 1.0;
    return value;
}

// An empty path means the host has no settings file; nothing is written and false is returned.
bool Save(OutputKind kind, const char* key, const std::string& value) {
    const std::string file = SettingsFile();
    return !file.empty() && output_common::IniWrite(file, SectionName(kind), key, value);
}

}  // namespace

const char* SectionName(OutputKind kind) {
    return kind == OutputKind::kWaveFile ? "wavefile" : "null_output";
}

OutputSettings LoadSettings(OutputKind kind) {
    const std::string file = SettingsFile();
    const char* section = SectionName(kind);
    auto read = [&](const char* key) {
        return file.empty() ? std::nullopt : output_common::IniRead(file, section, key);
    };
    OutputSettings s;
    s.sampleRate = SampleRateFrom(read(kRateKey));
    s.speed = SpeedFrom(read(kSpeedKey));
    if (kind == OutputKind::kWaveFile) {
        const auto path = read(kPathKey);
        // An empty "path=" counts as unset, so the default file in the settings folder is used.
        s.path = (path && !path->empty()) ? *path : SettingsFolder() + kDefaultFileName;
    }
    return s;
}

bool SavePath(OutputKind kind, const std::string& path) {
    return Save(kind, kPathKey, path);
}

bool SaveSampleRate(OutputKind kind, int sampleRate) {
    return Save(kind, kRateKey, std::to_string(sampleRate));
}

bool SaveSpeed(OutputKind kind, double speed) {
    char text[32];
    // Without a format, to_chars gives the shortest text that reads back as the same double, e.g.
    // 1.5 as "1.5", which ParseNumber reads back unchanged.
    const auto [end, error] = std::to_chars(text, text + sizeof text, speed);
    return error == std::errc() && Save(kind, kSpeedKey, std::string(text, end));
}

}  // namespace wavefile
