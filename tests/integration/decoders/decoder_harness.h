// Loads a decoder plugin from the program folder with a minimal fake host around it, the
// way the program does: the entry point gets a PluginInfo whose GetFunc offers the output
// rate and the resampler length, and the "pcmsrc" record it registers is kept.
#pragma once

#include <quorvel_plugin.h>

#include <memory>
#include <string>
#include <vector>

namespace decoder_tests {

// What the fake host answers; tests change them between calls.
void SetOutputRate(double hz);
void SetResamplerSinc(int points);

class DecoderPlugin {
  public:
    // `name` is the library's file name without ".so" ("flac", "mpeg").
    explicit DecoderPlugin(const std::string& name);
    ~DecoderPlugin();
    DecoderPlugin(const DecoderPlugin&) = delete;
    DecoderPlugin& operator=(const DecoderPlugin&) = delete;

    bool loaded() const { return record_ != nullptr; }
    std::unique_ptr<quorvel::PcmSource> open(const std::string& path) const;

  private:
    void* module_ = nullptr;
    quorvel::PcmSourceRecord* record_ = nullptr;
};

// Reads blocks of `blockValues` until the source reports the end or `maxValues` have come
// (the last request is shortened to end there).
std::vector<double> ReadAll(quorvel::PcmSource& source, std::size_t maxValues = 1u << 26,
                            int blockValues = 4096);

}  // namespace decoder_tests
