#include "tags_plugin.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "kit/module.h"

namespace tags_test {
namespace {

struct Records {
    quorvel::TaggerRecord* tagger = nullptr;
    quorvel::PictureReaderRecord* pictures = nullptr;
};
Records records;

int Register(const char* name, void* record) {
    if (!name || !record) return 0;
    if (std::strcmp(name, "tagger") == 0)
        records.tagger = static_cast<quorvel::TaggerRecord*>(record);
    if (std::strcmp(name, "apic") == 0) {
        records.pictures = static_cast<quorvel::PictureReaderRecord*>(record);
    }
    return 1;
}

void* GetFunc(const char*) {
    return nullptr;
}

// Loads the plugin on first use and keeps it for the process.
const Records& Plugin() {
    static const bool loaded = [] {
        const char* dir = std::getenv("QUORVEL_BIN_DIR");
        const std::string path =
            std::string(dir ? dir : QUORVEL_BIN_DIR_DEFAULT) + "/plugins/tags.so";
        kit::ModuleHandle module = kit::LoadModule(path);
        if (!module) return false;
        auto entry =
            reinterpret_cast<QuorvelPluginEntry>(kit::ModuleSymbol(module, "quorvel_plugin_entry"));
        static quorvel::PluginInfo info{quorvel::kPluginCallerVersion, 0, nullptr, &Register,
                                        &GetFunc};
        return entry && entry(module, &info) == 1;
    }();
    EXPECT_TRUE(loaded && records.tagger && records.pictures) << "tags.so did not load";
    return records;
}

}  // namespace

std::unique_ptr<quorvel::TagReader> CreateTagReader(const std::string& path) {
    const Records& r = Plugin();
    return std::unique_ptr<quorvel::TagReader>(r.tagger ? r.tagger->create(path.c_str()) : nullptr);
}

std::unique_ptr<quorvel::PictureReader> CreatePictureReader(const std::string& path) {
    const Records& r = Plugin();
    return std::unique_ptr<quorvel::PictureReader>(r.pictures ? r.pictures->create(path.c_str())
                                                              : nullptr);
}

}  // namespace tags_test
