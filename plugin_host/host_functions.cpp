#include "plugin_host/host_functions.h"

#include <atomic>

#include "kit/ini.h"
#include "plugin_host/plugin_tables.h"

namespace host {

namespace {

// Written once by LoadPlugins before any plugin runs; read by the host functions from any
// thread afterwards.
HostEnvironment& Environment() {
    static HostEnvironment env;
    return env;
}

// Set by the audio system from the UI thread while decoders may ask on the decoding thread.
std::atomic<SampleRateQuery> g_sampleRateQuery{nullptr};

// Set by the audio system; outputs call OutputLost from their own threads.
std::atomic<OutputLostHandler> g_outputLostHandler{nullptr};

// A ScopedSampleRate of this thread; 0 when none lives.
thread_local double t_sampleRateOverride = 0.0;

double GetHardwareSampleRate() {
    if (t_sampleRateOverride > 0.0) return t_sampleRateOverride;
    SampleRateQuery query = g_sampleRateQuery.load();
    return query ? query() : 0.0;
}

const char* GetClientSettingsPath() {
    return Environment().settingsFolder.c_str();
}

int ReadPreference(const char* key, int def) {
    return kit::IniReadInt(Environment().settingsPath, "preferences", key, def);
}

int GetResamplerSinc() {
    return ReadPreference("resampler_sinc", 64);
}
int GetDiskReadMode() {
    return ReadPreference("read_mode", 2);
}
int GetDiskReadBufferSize() {
    return ReadPreference("read_buffer", 262144);
}
int GetDiskReadBuffers() {
    return ReadPreference("read_buffers", 3);
}

// No exception leaves the host function: the output's thread that called it goes on.
void OutputLost(quorvel::AudioOutput* output, const char* reason) noexcept {
    OutputLostHandler handler = g_outputLostHandler.load();
    if (handler) handler(output, reason ? reason : "");
}

template <class Fn>
void* FunctionValue(Fn fn) {
    return reinterpret_cast<void*>(fn);
}

}  // namespace

void SetHardwareSampleRateQuery(SampleRateQuery query) {
    g_sampleRateQuery.store(query);
}

void SetOutputLostHandler(OutputLostHandler handler) {
    g_outputLostHandler.store(handler);
}

ScopedSampleRate::ScopedSampleRate(double hz) : previous_(t_sampleRateOverride) {
    t_sampleRateOverride = hz > 0.0 ? hz : 0.0;
}

ScopedSampleRate::~ScopedSampleRate() {
    t_sampleRateOverride = previous_;
}

void RegisterHostFunctions(const HostEnvironment& env) {
    Environment() = env;
    HostFunctionTable& table = HostFunctions();
    table[quorvel::kGetHardwareSampleRate] = FunctionValue(&GetHardwareSampleRate);
    table[quorvel::kGetClientSettingsPath] = FunctionValue(&GetClientSettingsPath);
    table[quorvel::kGetCreateFileTagger] = FunctionValue(&CreateTagger);
    // The object itself, not a function: plugins read the settings path through it.
    table[quorvel::kGetIniFile] = const_cast<void*>(env.settingsObject);
    table[quorvel::kGetResamplerSinc] = FunctionValue(&GetResamplerSinc);
    table[quorvel::kGetDiskReadMode] = FunctionValue(&GetDiskReadMode);
    table[quorvel::kGetDiskReadBufferSize] = FunctionValue(&GetDiskReadBufferSize);
    table[quorvel::kGetDiskReadBuffers] = FunctionValue(&GetDiskReadBuffers);
    table[quorvel::kOutputLost] = FunctionValue(&OutputLost);
}

}  // namespace host
