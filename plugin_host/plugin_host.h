// The plugin host: loads the libraries in the plugins folder, keeps the three name tables,
// offers the host functions to plugins and finds plugin objects by registration name.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "quorvel_plugin.h"

namespace host {

// What the host hands to plugins about the running program. Set before LoadPlugins.
struct HostEnvironment {
    std::string programFolder;   // ends in "/"; plugins live in programFolder + "plugins/"
    std::string settingsFolder;  // ends in "/"; GetClientSettingsPath
    std::string settingsPath;    // the INI file the four settings functions read
    const void* settingsObject = nullptr;  // GetIniFile: first field points to the path text
};

// Runs on the main thread before any other thread exists. Shows the loader's message boxes
// through kit::Ui(). Returns false when no plugin file was found (the caller then exits
// with code 1 after the box has been shown). A library that does not load or a plugin that
// fails only costs a box: the result is still true.
bool LoadPlugins(const HostEnvironment& env);
// The very last step of shutdown, main thread, after every plugin object is destroyed:
// unloads the libraries and empties the three tables.
void UnloadPlugins();

// GetHardwareSampleRate asks this function; null (the default) answers 0.0.
using SampleRateQuery = double (*)();
void SetHardwareSampleRateQuery(SampleRateQuery query);

// OutputLost passes the output's report to this function, on the output's thread; null (the
// default) ignores it. The handler must be quick and must not stop the output itself.
using OutputLostHandler = void (*)(quorvel::AudioOutput* output, const char* reason);
void SetOutputLostHandler(OutputLostHandler handler);

// While it lives, GetHardwareSampleRate answers `hz` on the thread that made it (and only
// there), so a source opened there decodes at that rate whatever the output plays: the
// loudness scan measures files at their own rate. Guards nest; the innermost wins.
class ScopedSampleRate {
  public:
    explicit ScopedSampleRate(double hz);
    ~ScopedSampleRate();
    ScopedSampleRate(const ScopedSampleRate&) = delete;
    ScopedSampleRate& operator=(const ScopedSampleRate&) = delete;

  private:
    double previous_;
};

// Lookups: the first registration of the name (ascending record address) whose factory
// returns non-null. Safe from any thread once LoadPlugins has returned.
quorvel::PcmSource* CreatePcmSource(const char* path);
quorvel::TagReader* CreateTagger(const char* path);
quorvel::PictureReader* CreatePictureReader(const char* path);
// The gain tags of the file from the first "rgain" record that reads it. False (and `out`
// all NaN) when no record could read the file. Never throws.
bool ReadGainTags(const char* path, quorvel::GainTags& out) noexcept;
// The cue sheet embedded in the file, as UTF-8 cue text, from the first "cuesht" record that
// reads the file; "" when none holds one (or it is larger than `limit` bytes). Never throws.
std::string ReadEmbeddedCueSheet(const char* path, std::size_t limit) noexcept;
quorvel::AudioOutput* CreateAudioStreamer(const char* systemName);
quorvel::SettingsPage* CreateAudioPropertiesPage(const char* systemName);

// The registered names that start with `prefix`, in ascending record address (the order the
// lookups ask them), one entry per record. The preferences list the audio systems from the
// names starting "audio_device" (the display name is what follows "audio_device:") and
// add the media library page when a name starts "media_library". An empty prefix lists all.
std::vector<std::string> RegisteredNames(std::string_view prefix);

}  // namespace host
