// A decoder plugin loaded from the program folder with the fake host of the test support
// around it, and the "pcmsrc" record it registered.
#pragma once

#include <gtest/gtest.h>
#include <quorvel_plugin.h>

#include <memory>
#include <string>
#include <vector>

#include "audio_fixtures.h"
#include "plugin_library.h"

namespace decoder_tests {

// The fixtures every decoder test uses.
using quorvel::fixtures::AnalyseChannel;
using quorvel::fixtures::Codec;
using quorvel::fixtures::ReadBytes;
using quorvel::fixtures::TempDir;
using quorvel::fixtures::Tone;
using quorvel::fixtures::ToneSpec;
using quorvel::fixtures::WriteBytes;

// What the fake host answers; tests change them between calls.
using quorvel::test_support::SetOutputRate;
using quorvel::test_support::SetResamplerSinc;

class DecoderPlugin {
  public:
    // `name` is the library's file name without ".so" ("flac", "mpeg").
    explicit DecoderPlugin(const std::string& name);

    bool loaded() const { return record_ != nullptr; }
    std::unique_ptr<quorvel::PcmSource> open(const std::string& path) const;

  private:
    quorvel::test_support::PluginLibrary library_;
    quorvel::PcmSourceRecord* record_ = nullptr;
};

// A test of one decoder plugin: the plugin loaded, the host answering 48 kHz with the
// default filter length, and a folder for the test's files.
class DecoderSourceTest : public ::testing::Test {
  protected:
    explicit DecoderSourceTest(const std::string& name) : name_(name), plugin{name} {}

    void SetUp() override {
        ASSERT_TRUE(plugin.loaded()) << name_ << ".so not found under QUORVEL_BIN_DIR";
        SetOutputRate(48000);
        SetResamplerSinc(64);
    }
    void TearDown() override { SetOutputRate(48000); }

    const std::string name_;
    DecoderPlugin plugin;
    quorvel::fixtures::TempDir dir;
};

// A table of cases over decoder plugins: each case names the plugin (`plugin`) it is for.
template <class Case>
class PluginCaseTest : public DecoderSourceTest, public ::testing::WithParamInterface<Case> {
  protected:
    PluginCaseTest() : DecoderSourceTest(::testing::WithParamInterface<Case>::GetParam().plugin) {}
};

// The tone encoded by the tools into dir/name; a failure, and an empty path, when they fail.
std::string Encode(const quorvel::fixtures::TempDir& dir, const std::string& name,
                   quorvel::fixtures::Codec codec, const quorvel::fixtures::ToneSpec& tone);

// Reads blocks of `blockValues` until the source reports the end or `maxValues` have come
// (the last request is shortened to end there).
std::vector<double> ReadAll(quorvel::PcmSource& source, std::size_t maxValues = 1u << 26,
                            int blockValues = 4096);

}  // namespace decoder_tests
