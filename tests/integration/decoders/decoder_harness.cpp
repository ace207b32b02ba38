#include "decoder_harness.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "kit/module.h"

namespace decoder_tests {

namespace {
std::atomic<double> outputRate{48000.0};
std::atomic<int> resamplerSinc{64};
quorvel::PcmSourceRecord* registered = nullptr;

double HardwareSampleRate() {
    return outputRate;
}
int ResamplerSinc() {
    return resamplerSinc;
}

void* GetFunc(const char* name) {
    if (!name) return nullptr;
    if (std::strcmp(name, "GetHardwareSampleRate") == 0) {
        return reinterpret_cast<void*>(&HardwareSampleRate);
    }
    if (std::strcmp(name, "GetResamplerSinc") == 0) {
        return reinterpret_cast<void*>(&ResamplerSinc);
    }
    return nullptr;
}

int Register(const char* name, void* record) {
    if (!name || !record) return 0;
    if (std::strcmp(name, quorvel::kPcmSourceName) == 0) {
        registered = static_cast<quorvel::PcmSourceRecord*>(record);
    }
    return 1;
}

quorvel::PluginInfo info{quorvel::kPluginCallerVersion, 0, nullptr, &Register, &GetFunc};
}  // namespace

void SetOutputRate(double hz) {
    outputRate = hz;
}
void SetResamplerSinc(int points) {
    resamplerSinc = points;
}

DecoderPlugin::DecoderPlugin(const std::string& name) {
    const char* bin = std::getenv("QUORVEL_BIN_DIR");
    if (!bin) return;
    module_ = kit::LoadModule(std::string(bin) + "/plugins/" + name + ".so");
    if (!module_) return;
    auto entry =
        reinterpret_cast<QuorvelPluginEntry>(kit::ModuleSymbol(module_, "quorvel_plugin_entry"));
    registered = nullptr;
    if (entry && entry(module_, &info) != 0) record_ = registered;
}

DecoderPlugin::~DecoderPlugin() {
    if (module_) kit::FreeModule(module_);
}

std::unique_ptr<quorvel::PcmSource> DecoderPlugin::open(const std::string& path) const {
    return std::unique_ptr<quorvel::PcmSource>(record_ ? record_->create(path.c_str()) : nullptr);
}

std::vector<double> ReadAll(quorvel::PcmSource& source, std::size_t maxValues, int blockValues) {
    std::vector<double> all;
    std::vector<double> block(blockValues);
    while (all.size() < maxValues) {
        const int ask =
            static_cast<int>(std::min<std::size_t>(blockValues, maxValues - all.size()));
        const int n = source.read(block.data(), ask);
        if (n <= 0) break;
        all.insert(all.end(), block.begin(), block.begin() + n);
    }
    return all;
}

}  // namespace decoder_tests
