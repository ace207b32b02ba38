// The public interface a Quorvel plugin library is built against.
//
// A plugin is a shared library in the program's "plugins/" folder whose file name ends in
// ".so". It exports `quorvel_plugin_entry` with C linkage. At start-up, before any window
// exists, the host calls the entry once on its main thread with the address of the one
// process-wide `PluginInfo`; the plugin registers its interface records with
// `info->Register` and may look up host services with `info->GetFunc` (the host function
// table is complete before the first entry runs). A non-zero result means the plugin
// initialised; zero makes the host name the library in a "Plugin error" box, but whatever
// it registered before failing stays registered.
//
// This header needs nothing but the C++ standard library: no Qt, no kit.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quorvel {

inline constexpr int kPluginCallerVersion = 101;

// Handed by address to every entry point; its layout is fixed because plugins are
// built separately from the host (64-bit, little-endian, 32 bytes).
struct PluginInfo {
    int32_t callerVersion;  // kPluginCallerVersion
    int32_t padding;        // 0
    void* reserved;         // always null
    // Stores (record -> name). Returns 1, or 0 when either argument is null. Registering
    // the same record again replaces its name. Call it only from inside the entry point.
    int (*Register)(const char* name, void* record);
    // The host value registered under exactly `name`, or null.
    void* (*GetFunc)(const char* name);
};
static_assert(sizeof(PluginInfo) == 32);
static_assert(offsetof(PluginInfo, callerVersion) == 0);
static_assert(offsetof(PluginInfo, reserved) == 8);
static_assert(offsetof(PluginInfo, Register) == 16);
static_assert(offsetof(PluginInfo, GetFunc) == 24);

// ---------------------------------------------------------------------------------------
// Host functions, found with GetFunc(name). Each may be called from any thread.
// ---------------------------------------------------------------------------------------

// "GetHardwareSampleRate": the current output's rate in Hz, 0.0 while there is no output.
using GetHardwareSampleRateFn = double (*)();
// "GetClientSettingsPath": the settings folder, ending in "/"; "" when unknown.
using GetClientSettingsPathFn = const char* (*)();
// "GetCreateFileTagger": a new tag reader for the file (see TagReader), or null.
using GetCreateFileTaggerFn = void* (*)(const char* path);
// "GetResamplerSinc": the resampler filter length in points (16, 64, 192, 384, 512 or 768,
// though any value the user stored is passed through unchanged). Default 64.
// "GetDiskReadMode" (default 2), "GetDiskReadBufferSize" (default 262144) and
// "GetDiskReadBuffers" (default 3) have the same form. All read the settings afresh.
using GetIntSettingFn = int (*)();

// "GetIniFile" is not a function: it is the address of the host's settings object, whose
// first field is a pointer to the NUL-terminated UTF-8 path of the settings file (an INI
// file). Plugins may keep their own sections in it; read it with this helper.
inline const char* SettingsFilePath(const void* iniFile) {
    return iniFile ? *static_cast<const char* const*>(iniFile) : nullptr;
}

// ---------------------------------------------------------------------------------------
// Registration names and records. A record is a struct of factory pointers owned by the
// plugin for the whole process; the host never frees it.
// ---------------------------------------------------------------------------------------

inline constexpr const char kPcmSourceName[] = "pcmsrc";
inline constexpr const char kTaggerName[] = "tagger";
inline constexpr const char kPictureReaderName[] = "apic";
inline constexpr const char kAudioDevicePrefix[] = "audio_device:";           // + system
inline constexpr const char kAudioStreamerPrefix[] = "audio_streamer:";       // + system
inline constexpr const char kAudioPropertiesPrefix[] = "audio_properties:";   // + system
inline constexpr const char kMediaLibraryPrefix[] = "media_library";

class PcmSource;
class TagReader;
class PictureReader;
class AudioOutput;
class SettingsPage;

// "pcmsrc": the host calls the SECOND entry. Returns a new source or null when this
// plugin cannot open the file (decided by the file's content, not its name).
struct PcmSourceRecord {
    void* (*reserved)(const char* path);
    PcmSource* (*create)(const char* path);
};
// "tagger": first entry.
struct TaggerRecord {
    TagReader* (*create)(const char* path);
};
// "apic": first entry.
struct PictureReaderRecord {
    PictureReader* (*create)(const char* path);
};
// "audio_streamer:<system>": first entry, no argument.
struct AudioStreamerRecord {
    AudioOutput* (*create)();
};
// "audio_properties:<system>": first entry, no argument.
struct AudioPropertiesRecord {
    SettingsPage* (*create)();
};
// "audio_device:<system>" and "media_library..." records are never called: their presence
// announces an audio system or the media library page.
struct AnnouncementRecord {
    const char* name;
};

// ---------------------------------------------------------------------------------------
// Interfaces. Operations are in a fixed order (a virtual destructor first); reserved
// operations keep that order and are never called by the host. The host destroys every
// object it was given with `delete`, before the library is unloaded.
// ---------------------------------------------------------------------------------------

// A decoder for one file. Owned by the player. Called from the UI thread, the file-task
// worker and the decoding thread, always under the player lock: never entered twice at once.
class PcmSource {
public:
    virtual ~PcmSource() = default;
    virtual void reserved1() {}
    virtual void reserved2() {}
    // Interleaved channels in what read() delivers: always 2 (mono is duplicated, more
    // channels are mixed down).
    virtual int channelCount() = 0;
    virtual void reserved4() {}
    // Track length in seconds at the file's own rate; read once after opening.
    virtual double length() = 0;
    virtual void reserved6() {}
    // Seconds of the next sample read() will deliver.
    virtual double position() = 0;
    // Sample-accurate reposition; times outside 0..length are clamped by the plugin.
    virtual void seek(double seconds) = 0;
    // Fills `buffer` with `count` interleaved doubles at GetHardwareSampleRate. A positive
    // result means data was delivered and the whole buffer is valid (the host queues all
    // `count` values; a short last block is padded with silence). 0 or less: end of data,
    // a decode error, or an output rate of 0.
    virtual int read(double* buffer, int count) = 0;
};

// Tags and properties of one file, read at once. Texts are never null, valid UTF-8, owned
// by the reader and valid until it is destroyed. Called from any one thread at a time.
class TagReader {
public:
    virtual ~TagReader() = default;
    virtual const char* type() = 0;  // "FLAC" or "MP3"
    virtual const char* title() = 0;
    virtual const char* artist() = 0;
    virtual const char* album() = 0;
    virtual const char* genre() = 0;
    virtual int32_t trackNumber() = 0;  // 0 = none
    virtual int32_t year() = 0;         // 0 = none
    virtual const char* comment() = 0;
    virtual int32_t bitrate() = 0;      // kbit/s
    virtual double sampleRate() = 0;    // the file's own rate, Hz
    virtual int32_t channels() = 0;     // the file's own channel count
    virtual double length() = 0;        // seconds
    virtual int64_t fileSize() = 0;     // bytes
    virtual const char* fileName() = 0;
    virtual const char* filePath() = 0;
    virtual const char* fileExtension() = 0;
    virtual const char* sha1() = 0;     // 40 lower-case hex digits of the whole file
};

// The embedded cover of one file (front cover, else the first picture), bytes as stored.
class PictureReader {
public:
    virtual ~PictureReader() = default;
    virtual int32_t size() = 0;            // bytes; 0 or less: no picture
    virtual const void* data() = 0;        // valid until the reader is destroyed
};

// Fills `count` doubles (frames x channels, channels >= 2, interleaved) at `buffer` and
// returns 0. Called on the output's own thread; `context` is what start() was given.
using RenderCallback = int (*)(void* context, double* buffer, int count, int channels);

// One audio output, owned by the audio system. Called from the UI thread.
class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    // True when the device is ready. The rate is known after a successful open.
    virtual bool open() = 0;
    // Called once before destruction (after stop()).
    virtual void close() = 0;
    // From now on the output's own thread calls `callback` whenever it needs samples.
    virtual void start(RenderCallback callback, void* context) = 0;
    // Returns only once no callback runs and none will run again.
    virtual void stop() = 0;
    virtual bool isRunning() = 0;
    virtual double sampleRate() = 0;
};

// A settings page shown inside the preferences window. The destructor removes its widgets.
class SettingsPage {
public:
    virtual ~SettingsPage() = default;
    // `parent` is the host's QWidget*; the page becomes its child with its top-left corner
    // at (x, y). Plugins that offer a page link Qt Widgets themselves.
    virtual void create(void* parent, int32_t x, int32_t y) = 0;
};

}  // namespace quorvel

// The entry point every plugin exports. `module` is the library's own handle.
extern "C" {
using QuorvelPluginEntry = int (*)(void* module, quorvel::PluginInfo* info);
}
#define QUORVEL_PLUGIN_ENTRY \
    extern "C" __attribute__((visibility("default"))) int quorvel_plugin_entry
