// The tests every lossless decoder plugin (libsndfile's formats, WavPack) runs, over tables
// of cases each plugin's test file fills with its own files: samples delivered exactly,
// channels folded to their speakers' side, seeks landing on the samples of playing through,
// and damaged files refused or ended cleanly.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "audio_fixtures.h"
#include "damage_bytes.h"
#include "decoder_harness.h"

namespace decoder_tests::lossless {

// Writes the tone into the folder, in the plugin's format; an empty path when it could not.
using WriteFile = std::function<std::string(const quorvel::fixtures::TempDir&,
                                            const quorvel::fixtures::ToneSpec&)>;

struct ExactCase {
    const char* name;
    const char* plugin;
    WriteFile write;
    int bits;
    int channels;
    friend void PrintTo(const ExactCase& c, std::ostream* os) { *os << c.name; }
};

struct FoldCase {
    const char* name;
    const char* plugin;
    WriteFile write;
    int channels;
    int soundingChannel;
    bool left;  // whether the sounding channel is heard on the left
    bool right;
    friend void PrintTo(const FoldCase& c, std::ostream* os) { *os << c.name; }
};

struct SeekCase {
    const char* name;
    const char* plugin;
    WriteFile write;
    int bits;
    std::vector<double> seconds;  // seek targets, on the file's sample grid
    friend void PrintTo(const SeekCase& c, std::ostream* os) { *os << c.name; }
};

struct DamageCase {
    const char* name;
    const char* plugin;
    std::function<Bytes(const quorvel::fixtures::TempDir&)> make;
    bool refused;
    double maxSeconds;         // what a file that opens may declare
    double maxDelivered = -1;  // seconds it may deliver when fewer than it declares
    const char* file = "damaged.bin";
    friend void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }
};

class LosslessExactTest : public PluginCaseTest<ExactCase> {};
class LosslessFoldTest : public PluginCaseTest<FoldCase> {};
class LosslessSeekTest : public PluginCaseTest<SeekCase> {};
class LosslessDamageTest : public PluginCaseTest<DamageCase> {};

}  // namespace decoder_tests::lossless
