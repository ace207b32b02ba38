/*
 * Loads a decoder plugin by name and keeps the PCM source record it registered, so open() can turn
 * a path into an owned source. It also encodes test tones with the external tools and drains a
 * source into one vector.
 */
#include "decoder_harness.h"

#include <algorithm>

namespace decoder_tests {

DecoderPlugin::DecoderPlugin(const std::string& name)
    : library_(quorvel::test_support::PluginPath(name)) {
    if (library_.loaded()) {
        // The record is looked up only after a successful load. Otherwise it stays null, so
        // loaded() is false and open() returns an empty pointer.
        record_ = library_.record<quorvel::PcmSourceRecord>(quorvel::kPcmSourceName);
    }
}

std::unique_ptr<quorvel::PcmSource> DecoderPlugin::open(const std::string& path) const {
    return std::unique_ptr<quorvel::PcmSource>(record_ ? record_->create(path.c_str()) : nullptr);
}

std::string Encode(const quorvel::fixtures::TempDir& dir, const std::string& name,
                   quorvel::fixtures::Codec codec, const quorvel::fixtures::ToneSpec& tone) {
    quorvel::fixtures::EncodeSpec encoding;
    encoding.tone = tone;
    encoding.codec = codec;
    const std::string path = dir.file(name);
    const bool encoded = quorvel::fixtures::EncodeTone(path, encoding);
    EXPECT_TRUE(encoded) << "the tools could not encode " << name;
    // On failure the path is empty, so a later open gets an empty path.
    return encoded ? path : std::string();
}

std::vector<double> ReadAll(quorvel::PcmSource& source, std::size_t maxValues, int blockValues) {
    std::vector<double> all;
    std::vector<double> block(blockValues);
    while (all.size() < maxValues) {
        const int ask =
            static_cast<int>(std::min<std::size_t>(blockValues, maxValues - all.size()));
        const int n = source.read(block.data(), ask);
        // A zero or negative read ends the loop, so an error is treated like the end.
        if (n <= 0) break;
        all.insert(all.end(), block.begin(), block.begin() + n);
    }
    return all;
}

}  // namespace decoder_tests
