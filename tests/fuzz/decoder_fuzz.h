// A decoder plugin on a damaged file: open, read to the end (bounded), seek about, read
// again, destroy. Any crash, leak or sanitizer report is a finding.
#pragma once

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "plugin_fuzz.h"

namespace fuzz {

inline void ReadSome(quorvel::PcmSource& source, size_t maxValues) {
    std::vector<double> block(4096);
    size_t total = 0;
    while (total < maxValues) {
        const int n = source.read(block.data(), static_cast<int>(block.size()));
        if (n <= 0) break;
        if (n > static_cast<int>(block.size())) std::abort();
        total += static_cast<size_t>(n);
    }
}

// Returns the path the input was written to.
inline std::string RunDecoder(const std::string& plugin, const std::string& fileName,
                              const uint8_t* data, size_t size) {
    auto& record = PluginRecord<quorvel::PcmSourceRecord>(plugin, quorvel::kPcmSourceName);
    quorvel::test_support::SetOutputRate(48000);
    const std::string path = InputFile(fileName, data, size);
    std::unique_ptr<quorvel::PcmSource> source(record.create(path.c_str()));
    if (!source) return path;
    (void)source->channelCount();
    const double length = source->length();
    ReadSome(*source, 1u << 20);
    (void)source->position();
    if (std::isfinite(length) && length > 0) source->seek(length / 2);
    ReadSome(*source, 1u << 16);
    source->seek(0);
    ReadSome(*source, 1u << 14);
    source->seek(1e9);
    ReadSome(*source, 1u << 12);
    source->seek(-1);
    ReadSome(*source, 1u << 12);
    return path;
}

}  // namespace fuzz
