// One source, built into several small plugins that the host tests load. The behaviour is
// chosen at compile time:
//   TEST_PLUGIN_NAME       written to "entry_order.txt" in the settings folder on entry
//   TEST_PLUGIN_NO_ENTRY   exports no entry point
//   TEST_PLUGIN_FAIL       registers an "apic" record, then reports failure
//   TEST_PLUGIN_PROBE      keeps the PluginInfo for the test and registers two "pcmsrc"
//                          records (the higher address first)
#include <cstdio>
#include <cstring>
#include <string>

#include "quorvel_plugin.h"

namespace {

// A source whose length tells the test which record made it.
class TaggedSource : public quorvel::PcmSource {
  public:
    explicit TaggedSource(double id) : id_(id) {}
    int channelCount() override { return 2; }
    double length() override { return id_; }
    double position() override { return 0.0; }
    void seek(double) override {}
    int read(double*, int) override { return 0; }

  private:
    double id_;
};

class EmptyPicture : public quorvel::PictureReader {
  public:
    int32_t size() override { return 0; }
    const void* data() override { return nullptr; }
};

[[maybe_unused]] void LogEntry(quorvel::PluginInfo* info, const char* name) {
    auto folder = reinterpret_cast<quorvel::GetClientSettingsPathFn>(
        info->GetFunc(quorvel::kGetClientSettingsPath));
    if (!folder) return;
    std::string path = std::string(folder()) + "entry_order.txt";
    if (FILE* f = std::fopen(path.c_str(), "a")) {
        std::fprintf(f, "%s\n", name);
        std::fclose(f);
    }
}

// "low" in the path: only the lower record answers; "high": only the higher; "both": both.
quorvel::PcmSource* CreateLow(const char* path) {
    bool serves = std::strstr(path, "low") || std::strstr(path, "both");
    return serves ? new TaggedSource(1.0) : nullptr;
}
quorvel::PcmSource* CreateHigh(const char* path) {
    bool serves = std::strstr(path, "high") || std::strstr(path, "both");
    return serves ? new TaggedSource(2.0) : nullptr;
}
void* NeverCalled(const char*) {
    return nullptr;
}

[[maybe_unused]] quorvel::PcmSourceRecord g_pcmRecords[2] = {{&NeverCalled, &CreateLow},
                                                             {&NeverCalled, &CreateHigh}};

[[maybe_unused]] quorvel::PictureReaderRecord g_pictureRecord = {
    [](const char*) -> quorvel::PictureReader* { return new EmptyPicture; }};

quorvel::PluginInfo* g_info = nullptr;

}  // namespace

// For the test, which opens this library again to reach the host's PluginInfo.
extern "C" __attribute__((visibility("default"))) quorvel::PluginInfo* test_plugin_info() {
    return g_info;
}

#ifndef TEST_PLUGIN_NO_ENTRY
QUORVEL_PLUGIN_ENTRY(void*, quorvel::PluginInfo* info) {
    g_info = info;
    LogEntry(info, TEST_PLUGIN_NAME);
#ifdef TEST_PLUGIN_FAIL
    info->Register(quorvel::kPictureReaderName, &g_pictureRecord);
    return 0;
#else
#ifdef TEST_PLUGIN_PROBE
    info->Register(quorvel::kPcmSourceName, &g_pcmRecords[1]);
    info->Register(quorvel::kPcmSourceName, &g_pcmRecords[0]);
#endif
    return 1;
#endif
}
#endif
