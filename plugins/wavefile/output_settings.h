// The settings of the two outputs, kept in the program's settings file:
//
//   [wavefile]            the "WaveFile" output
//   path=...              the WAV file written; default: settings folder + "quorvel-output.wav"
//   sample_rate=44100     Hz, 8000..384000; anything else gives 44100
//   speed=1               how many times faster than real time the output asks for audio,
//                         0.1..1000 (tests and benchmarks use e.g. 20); anything else gives 1
//
//   [null_output]         the "Null" output: sample_rate and speed as above
//
// Read afresh whenever an output opens or a settings page is created.
#pragma once

#include <string>

namespace wavefile {

enum class OutputKind { kWaveFile, kNull };

struct OutputSettings {
    std::string path;  // WaveFile only
    int sampleRate = 44100;
    double speed = 1.0;
};

inline constexpr int kDefaultSampleRate = 44100;
inline constexpr int kMinSampleRate = 8000;
inline constexpr int kMaxSampleRate = 384000;
inline constexpr double kMinSpeed = 0.1;
inline constexpr double kMaxSpeed = 1000.0;

const char* SectionName(OutputKind kind);
OutputSettings LoadSettings(OutputKind kind);
// Each writes one key of the kind's section; false when the file could not be written.
bool SavePath(OutputKind kind, const std::string& path);
bool SaveSampleRate(OutputKind kind, int sampleRate);
bool SaveSpeed(OutputKind kind, double speed);

}  // namespace wavefile
