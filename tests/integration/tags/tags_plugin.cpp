/*
 * Gives tests the tag, picture and gain readers of the real tags plugin, which is loaded on the
 * first call of any of the three functions and never unloaded. Plugin() looks the three records up
 * once and caches them in a function-local static. Each public function then calls its record's
 * create or read, and gives back null or nullopt when that record is missing.
 */
#include "tags_plugin.h"

#include <gtest/gtest.h>

#include "plugin_library.h"

namespace tags_test {
namespace {

using quorvel::test_support::PluginLibrary;

struct Records {
    quorvel::TaggerRecord* tagger = nullptr;
    quorvel::PictureReaderRecord* pictures = nullptr;
    quorvel::GainReaderRecord* gains = nullptr;
};

// Loads the plugin on first use and keeps it for the process.
const Records& Plugin() {
    static const PluginLibrary library(quorvel::test_support::PluginPath("tags"),
                                       PluginLibrary::Unload::kNever);
    static const Records records{
        library.record<quorvel::TaggerRecord>(quorvel::kTaggerName),
        library.record<quorvel::PictureReaderRecord>(quorvel::kPictureReaderName),
        library.record<quorvel::GainReaderRecord>(quorvel::kGainReaderName)};
    // This runs on every call, not only the first, so each test that reaches the plugin fails when
    // loading or any lookup failed; an entry result other than 1 counts as a failed load.
    EXPECT_TRUE(library.entryResult() == 1 && records.tagger && records.pictures && records.gains)
        << "tags.so did not load";
    return records;
}

}  // namespace

std::unique_ptr<quorvel::TagReader> CreateTagReader(const std::string& path) {
    const Records& r = Plugin();
    // The unique_ptr owns whatever create returns, and a missing record gives an empty pointer
    // rather than a crash.
    return std::unique_ptr<quorvel::TagReader>(r.tagger ? r.tagger->create(path.c_str()) : nullptr);
}

std::unique_ptr<quorvel::PictureReader> CreatePictureReader(const std::string& path) {
    const Records& r = Plugin();
    return std::unique_ptr<quorvel::PictureReader>(r.pictures ? r.pictures->create(path.c_str())
                                                              : nullptr);
}

std::optional<quorvel::GainTags> ReadGainTags(const std::string& path) {
    const Records& r = Plugin();
    quorvel::GainTags tags{};
    // The tags stay value-initialized unless read fills them; a result other than 1 yields
    // nullopt.
    if (!r.gains || r.gains->read(path.c_str(), &tags) != 1) return std::nullopt;
    return tags;
}

}  // namespace tags_test
