// The public interface a Quorvel plugin library is built against.
//
// A plugin is a shared library in the program's "plugins/" folder whose file name ends in
// ".so" (exactly: "x.SO" and "x.so.bak" are ignored). It exports `quorvel_plugin_entry`
// with C linkage (use QUORVEL_PLUGIN_ENTRY below).
//
// Life of a plugin:
//   1. Start-up, main thread, before any window or other thread exists: the host loads every
//      library (in directory order), then calls the entries one by one in the byte order of
//      the libraries' full paths ("B.so" before "a.so"), each with its own module handle
//      and the address of the one process-wide `PluginInfo`.
//   2. Inside its entry the plugin registers its records with `info->Register` and may look
//      up host services with `info->GetFunc` (the host function table is complete before
//      the first entry runs). It returns non-zero when it initialised. Zero makes the host
//      name the library in a "Plugin error" box, but whatever it registered before failing
//      stays registered and is used. Register nothing after the entry has returned.
//   3. While the program runs, the host calls the records' factories from several threads
//      (see each record) and talks to the created objects through the interfaces below.
//   4. Shutdown, main thread: every object the plugin created has been destroyed by its
//      holder through its virtual destructor; then the library is unloaded. There is no
//      exit call: a plugin that needs to clean up process-wide state does it in static
//      destructors.
//
// A plugin never frees anything the host gives it and the host never frees a record. Text
// crosses the boundary as NUL-terminated UTF-8; a text a plugin returns stays owned by the
// plugin object that returned it. No exceptions cross the boundary: failures are reported
// by a null, false, zero or negative result as each operation says.
//
// This header needs nothing but the C++ standard library: no Qt, no kit.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quorvel {

inline constexpr int kPluginCallerVersion = 101;

// The name the host looks the entry point up by.
inline constexpr const char kPluginEntryName[] = "quorvel_plugin_entry";

// Handed by address to every entry point; its layout is fixed because plugins are
// built separately from the host (64-bit, little-endian, 32 bytes). The host owns it for
// the whole process; a plugin may keep the pointer and call GetFunc at any later time.
struct PluginInfo {
    int32_t callerVersion;  // kPluginCallerVersion
    int32_t padding;        // 0
    void* reserved;         // always null
    // Stores (record -> copy of name). Returns 1, or 0 (storing nothing) when either
    // argument is null. Registering the same record address again replaces its name, so the
    // record is then found only under the new name. Several records may share one name; the
    // host asks them in ascending record address. Names are exact and case-sensitive.
    // Main thread, only from inside the entry point.
    int (*Register)(const char* name, void* record);
    // The host value stored under exactly `name` (case-sensitive), or null for a null or
    // unknown name. Any thread; the table does not change after start-up.
    void* (*GetFunc)(const char* name);
};
static_assert(sizeof(PluginInfo) == 32);
static_assert(offsetof(PluginInfo, callerVersion) == 0);
static_assert(offsetof(PluginInfo, reserved) == 8);
static_assert(offsetof(PluginInfo, Register) == 16);
static_assert(offsetof(PluginInfo, GetFunc) == 24);

// ---------------------------------------------------------------------------------------
// Host functions, found with GetFunc(name) and cast to the type given. Each may be called
// from any thread, at any time until the library is unloaded (also inside the entry).
// ---------------------------------------------------------------------------------------

inline constexpr const char kGetHardwareSampleRate[] = "GetHardwareSampleRate";
inline constexpr const char kGetClientSettingsPath[] = "GetClientSettingsPath";
inline constexpr const char kGetCreateFileTagger[] = "GetCreateFileTagger";
inline constexpr const char kGetIniFile[] = "GetIniFile";
inline constexpr const char kGetResamplerSinc[] = "GetResamplerSinc";
inline constexpr const char kGetDiskReadMode[] = "GetDiskReadMode";
inline constexpr const char kGetDiskReadBufferSize[] = "GetDiskReadBufferSize";
inline constexpr const char kGetDiskReadBuffers[] = "GetDiskReadBuffers";
inline constexpr const char kOutputLost[] = "OutputLost";

// "GetHardwareSampleRate": the current output's rate in Hz, 0.0 while there is no output
// (the audio system is stopped, for instance while the program is idle in the background).
// Decoders ask it when they open a file; a source opened at rate 0 delivers nothing.
using GetHardwareSampleRateFn = double (*)();
// "GetClientSettingsPath": the settings folder, ending in "/"; "" when unknown. The text is
// owned by the host and stays valid for the whole run.
using GetClientSettingsPathFn = const char* (*)();
// "GetCreateFileTagger": a new tag reader for the file (see TagReader), or null; the same
// lookup the program uses, so it may return another plugin's reader. The caller owns the
// result and destroys it with `delete static_cast<TagReader*>(p)`.
using GetCreateFileTaggerFn = void* (*)(const char* path);
// "GetResamplerSinc": the resampler filter length in points (16, 64, 192, 384, 512 or 768,
// though any value the user stored is passed through unchanged). Default 64.
// "GetDiskReadMode" (default 2), "GetDiskReadBufferSize" (bytes, default 262144) and
// "GetDiskReadBuffers" (default 3) have the same form. All four read the settings file
// afresh on every call and return the default when the file or the key is missing.
using GetIntSettingFn = int (*)();
class AudioOutput;
// "OutputLost": a running output whose device or server went away (a USB device unplugged,
// the sound server ended) tells the host once, from any thread (its own included), with a
// short reason in the user's words, e.g. "the device was disconnected". It calls no render
// callback after that. The host stops playback within a second, names the output and the
// reason in one message, and a later Play opens an output anew.
using OutputLostFn = void (*)(AudioOutput* output, const char* reason);

// "GetIniFile" is not a function: it is the address of the host's settings object, whose
// first field is a `const char*` to the NUL-terminated UTF-8 full path of the settings file
// (an INI file). Plugins may keep their own sections in that file; read the path with
// this helper:
//
//     const char* ini = quorvel::SettingsFilePath(info->GetFunc(quorvel::kGetIniFile));
//
// The path stays valid for the whole run; the result is null when the host has no
// settings object.
inline const char* SettingsFilePath(const void* iniFile) {
    return iniFile ? *static_cast<const char* const*>(iniFile) : nullptr;
}

// ---------------------------------------------------------------------------------------
// Registration names and records. A record is a struct of factory pointers owned by the
// plugin for the whole process (a static object); the host never frees or writes it.
// Factories may be called from several threads at once (the UI thread, the decoding
// thread, the file-task worker, the properties and artwork workers): keep them reentrant.
// A factory that cannot serve the request returns null and the host asks the next record
// registered under the same name.
// ---------------------------------------------------------------------------------------

inline constexpr const char kPcmSourceName[] = "pcmsrc";
inline constexpr const char kTaggerName[] = "tagger";
inline constexpr const char kPictureReaderName[] = "apic";
inline constexpr const char kGainReaderName[] = "rgain";
inline constexpr const char kCueSheetReaderName[] = "cuesht";
inline constexpr const char kAudioDevicePrefix[] = "audio_device:";          // + system
inline constexpr const char kAudioStreamerPrefix[] = "audio_streamer:";      // + system
inline constexpr const char kAudioPropertiesPrefix[] = "audio_properties:";  // + system
inline constexpr const char kMediaLibraryPrefix[] = "media_library";

class PcmSource;
class TagReader;
class PictureReader;
class AudioOutput;
class SettingsPage;

// "pcmsrc": the host calls the SECOND entry (`create`); `reserved` is never called and may
// be null. Returns a new source owned by the caller, or null when this plugin cannot open
// the file (decided by the file's content, not its name; a missing, unreadable, corrupt or
// truncated file gives null, never a crash).
struct PcmSourceRecord {
    void* (*reserved)(const char* path);
    PcmSource* (*create)(const char* path);
};
// "tagger": first entry. A new reader owned by the caller, or null.
struct TaggerRecord {
    TagReader* (*create)(const char* path);
};
// "apic": first entry. A new reader owned by the caller, or null when the file cannot be
// read (a readable file without a picture may give a reader whose size() is 0).
struct PictureReaderRecord {
    PictureReader* (*create)(const char* path);
};
// What a file's tags say about its loudness. NaN means "not given". Gains are in dB
// relative to the ReplayGain reference (-18 LUFS; Opus R128 gains already converted);
// peaks are linear sample peaks (1.0 = full scale). Values no real file has (a gain outside
// -60..+60 dB, a peak not above 0 or above 100) are left NaN by the plugin.
struct GainTags {
    double trackGainDb;
    double trackPeak;
    double albumGainDb;
    double albumPeak;
};
// "rgain": first entry. Fills all four fields of `out` and returns 1 when the plugin read
// the file's tags (also when they hold no gain: all NaN), 0 when it cannot read the file
// (the host then asks the next record). Reads only tags (no audio, no pictures), so it is
// cheap enough to call when a track starts. Any thread; reentrant.
struct GainReaderRecord {
    int (*read)(const char* path, GainTags* out);
};
// "cuesht": first entry. The cue sheet embedded in the file (a FLAC CUESHEET block, or a
// "CUESHEET" tag holding cue text) as UTF-8 cue text; its FILE lines may name any file, the
// host takes the tracks as the file's own. Writes at most `size` bytes to `buffer` (no
// terminating NUL) and returns how many it wrote; when `size` is too small (or `buffer` is
// null) it writes nothing and returns the size needed. 0: the plugin read the file and it
// holds no sheet; negative: the plugin cannot read the file (the host then asks the next
// record). Reads only the file's header and tags. Any thread; reentrant.
struct CueSheetReaderRecord {
    int (*read)(const char* path, char* buffer, int size);
};
// "audio_streamer:<system>": first entry, no argument. Called on the UI thread when the
// audio system starts. A new output owned by the caller, not yet opened, or null.
struct AudioStreamerRecord {
    AudioOutput* (*create)();
};
// "audio_properties:<system>": first entry, no argument. Called on the UI thread when the
// user selects the system in the preferences. A new page owned by the caller, or null.
struct AudioPropertiesRecord {
    SettingsPage* (*create)();
};
// "audio_device:<system>" and "media_library..." records are never called: their presence
// announces an audio system (the preferences list the text after "audio_device:", and that
// text is what the program stores as the chosen system) or the media library page.
struct AnnouncementRecord {
    const char* name;
};

// ---------------------------------------------------------------------------------------
// Interfaces. Operations are in a fixed order (a virtual destructor first); reserved
// operations keep that order and are never called by the host. The host destroys every
// object it was given with `delete`, on whichever thread holds it, before the library is
// unloaded.
// ---------------------------------------------------------------------------------------

// A decoder for one file. Owned by the player, which destroys it when the track changes or
// stops. Called from the UI thread, the file-task worker and the decoding thread, always
// under the player lock: never entered twice at once, but not always from the same thread.
class PcmSource {
  public:
    virtual ~PcmSource() = default;
    virtual void reserved1() {}
    virtual void reserved2() {}
    // Interleaved channels in what read() delivers: always 2 (mono is duplicated, more
    // channels are mixed down). Constant for the life of the source.
    virtual int channelCount() = 0;
    virtual void reserved4() {}
    // Track length in seconds; read once after opening. 0.0 when unknown.
    virtual double length() = 0;
    virtual void reserved6() {}
    // Seconds of the next sample read() will deliver; after the end, the length.
    virtual double position() = 0;
    // Sample-accurate reposition; times below 0 seek to 0 and times past the length seek to
    // the end (the next read() then reports the end). Seeking after the end is allowed.
    virtual void seek(double seconds) = 0;
    // Fills `buffer` with `count` interleaved doubles in -1..1 at the rate
    // GetHardwareSampleRate reports. A positive result is the number of values delivered
    // (whole frames, at most `count`) at the front of `buffer`; the rest is silence. The host
    // queues only those, so the last samples of one track meet the first of the next. A
    // source may also answer `count` for a short last block padded with silence. 0 or less:
    // end of data, a decode error or an output rate of 0; the host
    // then stops reading until it seeks or destroys the source. Past the end of data every
    // further read() reports the end again until a seek. `buffer` is the host's; never keep
    // it.
    virtual int read(double* buffer, int count) = 0;
};

// Tags and properties of one file, read completely when the reader is created. Texts are
// never null (missing ones are ""), valid UTF-8, owned by the reader and valid until it is
// destroyed; the host copies them. Called from the UI thread, the file-task worker and the
// properties worker, one thread at a time per reader.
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
    virtual int32_t bitrate() = 0;            // kbit/s
    virtual double sampleRate() = 0;          // the file's own rate, Hz
    virtual int32_t channels() = 0;           // the file's own channel count
    virtual double length() = 0;              // seconds
    virtual int64_t fileSize() = 0;           // bytes
    virtual const char* fileName() = 0;       // the path after the last "/" or "\"
    virtual const char* filePath() = 0;       // the path as given to the factory
    virtual const char* fileExtension() = 0;  // as the file name spells it
    virtual const char* sha1() = 0;           // 40 lower-case hex digits of the whole file
    // The album artist tag (grouping albums of many artists), "" when missing. Last so that
    // readers built before it keep their layout.
    virtual const char* albumArtist() { return ""; }
};

// The embedded cover of one file (front cover, else the first picture), bytes as stored
// (the host decodes them as JPEG). Created and read at once by the artwork windows on the
// UI thread or the preview loader, then destroyed.
class PictureReader {
  public:
    virtual ~PictureReader() = default;
    virtual int32_t size() = 0;      // bytes; 0 or less: no picture
    virtual const void* data() = 0;  // size() bytes owned by the reader, null when none
};

// Fills exactly `count` doubles (frames x channels, channels >= 2, interleaved) at
// `buffer` and returns 0. Called on the output's own thread; `context` is what start() was
// given. It never blocks for long (it takes only the host's sample-queue lock) and writes
// silence when there is nothing to play.
using RenderCallback = int (*)(void* context, double* buffer, int count, int channels);

// One audio output, owned by the audio system. Created, opened, started, stopped, closed
// and destroyed on the UI thread or, for start()/isRunning() when a track ends and the
// next one starts, on the decoding thread: never two of those calls at once. sampleRate()
// and isRunning() may also be asked from any thread while the object exists: keep them
// cheap and thread-safe.
class AudioOutput {
  public:
    virtual ~AudioOutput() = default;
    // Acquires the device. True when it is ready; the rate is known after a successful
    // open. After false the object stays usable only for close() and destruction.
    virtual bool open() = 0;
    // Called once before destruction, after stop(); releases the device.
    virtual void close() = 0;
    // From now on the output's own thread calls `callback` whenever it needs samples.
    virtual void start(RenderCallback callback, void* context) = 0;
    // Returns only once no callback runs and none will run again: the host frees the
    // sample blocks right after. Harmless when not running.
    virtual void stop() = 0;
    // True between start() and stop().
    virtual bool isRunning() = 0;
    // Hz of the samples the callback must deliver; 0.0 before a successful open().
    virtual double sampleRate() = 0;
    // The two below let an output that buffers much audio ahead keep pause and seek
    // prompt; the defaults do nothing. Called on a host thread (UI or decoding) while
    // running, never from inside the callback; they must not wait for a callback to end.
    // Playback paused (true) or resumed (false): the output may hold what it has buffered
    // (the callback renders silence meanwhile).
    virtual void setPaused(bool paused) { (void)paused; }
    // The host dropped its queued samples (a seek): the output may drop what it has
    // buffered, so that the new position sounds at once.
    virtual void discardBuffered() {}
};

// A settings page shown inside the preferences window, created and destroyed on the UI
// thread. The destructor removes its widgets (it runs when another page is selected and
// when the preferences close).
class SettingsPage {
  public:
    virtual ~SettingsPage() = default;
    // `parent` is the host's QWidget*; the page becomes its child with its top-left corner
    // at (x, y). Plugins that offer a page link Qt Widgets themselves. Called once.
    virtual void create(void* parent, int32_t x, int32_t y) = 0;
};

}  // namespace quorvel

// The entry point every plugin exports. `module` is the library's own handle (owned by the
// host); `info` is the host's PluginInfo, valid for the whole process. Non-zero: success.
extern "C" {
using QuorvelPluginEntry = int (*)(void* module, quorvel::PluginInfo* info);
}
#define QUORVEL_PLUGIN_ENTRY \
    extern "C" __attribute__((visibility("default"))) int quorvel_plugin_entry
