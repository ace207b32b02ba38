/*
 * Tests the plugin host against test plugins copied from HOST_TEST_PLUGIN_DIR into a fresh
 * temporary program folder. Each test builds program/plugins and settings folders, points `env_`
 * at them and routes message boxes to a recording UI. It then calls host::LoadPlugins and checks
 * the boxes, the entry_order.txt file in the settings folder and the PluginInfo functions handed
 * to the probe plugin. TearDown unloads the plugins before removing the folder and resets the
 * sample-rate query and the UI, so no test sees another's state.
 */
#include "plugin_host/plugin_host.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "kit/module.h"
#include "kit/ui_services.h"

namespace fs = std::filesystem;
using Message = kit::RecordingUiServices::Message;

namespace {

// The exact text of the box shown when no plugin file is found.
const char kNoPlugin[] = "Quorvel could not find any plugin. Press OK to exit Quorvel.";

// Stands in for the program's settings object: the path text is its first field.
struct FakeSettingsObject {
    // SettingsFilePath reads this field back from the object that GetIniFile returns.
    const char* path;
};

// A file that cannot be opened gives an empty list, which tests read as "no entry ran".
std::vector<std::string> ReadLines(const fs::path& file) {
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A program folder of its own per test, with a plugins folder and a settings folder.
class PluginHostTest : public ::testing::Test {
  public:  // the case tables below prepare their folders through the fixture
    // The random suffix keeps runs from sharing a folder.
    void SetUp() override {
        root_ = fs::temp_directory_path() /
                ("quorvel_host_test_" + std::to_string(std::random_device{}()));
        UseProgramFolder(root_ / "program");
        fs::create_directories(root_ / "settings");
        // The trailing slash matters: GetClientSettingsPath must return this exact text.
        env_.settingsFolder = (root_ / "settings").string() + "/";
        env_.settingsPath = env_.settingsFolder + "quorvel.ini";
        // Points into env_.settingsPath's buffer, so that string must not change after this line.
        settingsObject_.path = env_.settingsPath.c_str();
        env_.settingsObject = &settingsObject_;
        kit::SetUi(&ui_);
    }

    void TearDown() override {
        // Unloading comes first, while the library files still exist and before the UI is taken
        // away.
        host::UnloadPlugins();
        // Clears any query a test set, since it would outlive the test's lambda otherwise.
        host::SetHardwareSampleRateQuery(nullptr);
        kit::SetUi(nullptr);
        fs::remove_all(root_);
    }

    void UseProgramFolder(const fs::path& folder) {
        fs::create_directories(folder / "plugins");
        // The trailing slash lets PluginFolder and the host join names directly.
        env_.programFolder = folder.string() + "/";
    }
    std::string PluginFolder() const { return env_.programFolder + "plugins/"; }

    // Copies the test plugin built as `built` into the plugins folder as `name`.
    void Install(const std::string& built, const std::string& name) {
        // copy_file with default options throws if `name` already exists in the plugins folder.
        fs::copy_file(fs::path(HOST_TEST_PLUGIN_DIR) / (built + ".so"), PluginFolder() + name);
    }

    bool Load() { return host::LoadPlugins(env_); }

    std::vector<std::string> EntryOrder() const {
        return ReadLines(env_.settingsFolder + "entry_order.txt");
    }

    // The PluginInfo the host handed to the installed probe plugin.
    quorvel::PluginInfo* ProbeInfo() {
        // Loads the same library again only to reach its test_plugin_info symbol. The pointer
        // stays usable after FreeModule because the host's own load keeps the library mapped.
        kit::ModuleHandle module = kit::LoadModule(PluginFolder() + "probe.so");
        auto get = reinterpret_cast<quorvel::PluginInfo* (*)()>(
            kit::ModuleSymbol(module, "test_plugin_info"));
        quorvel::PluginInfo* info = get ? get() : nullptr;
        kit::FreeModule(module);  // still held by the host
        return info;
    }

    fs::path root_;
    host::HostEnvironment env_;
    FakeSettingsObject settingsObject_{};
    kit::RecordingUiServices ui_;
};

// The ASSERT on the size returns from this helper only. Every box must have been shown without an
// owner window.
void ExpectMessages(const std::vector<Message>& got, const std::vector<Message>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_FALSE(got[i].hadOwner);
        EXPECT_EQ(got[i].caption, want[i].caption);
        EXPECT_EQ(got[i].text, want[i].text);
    }
}

TEST_F(PluginHostTest, NoPluginFileShowsPluginErrorAndFails) {
    struct Case {
        const char* what;
        void (*prepare)(PluginHostTest&);
    };
    // In each case, no file ends in exactly ".so": no folder, an empty one, a text file and a
    // folder named old.so, or a wrong case and an extra suffix.
    const Case cases[] = {
        {"missing folder", [](PluginHostTest& t) { fs::remove_all(t.PluginFolder()); }},
        {"empty folder", [](PluginHostTest&) {}},
        {"text file and folder old.so",
         [](PluginHostTest& t) {
             std::ofstream(t.PluginFolder() + "readme.txt") << "x";
             fs::create_directory(t.PluginFolder() + "old.so");
         }},
        {"wrong case and trailing suffix",
         [](PluginHostTest& t) {
             t.Install("probe", "probe.SO");
             t.Install("probe", "probe.so.bak");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh, empty program folder.
        fs::remove_all(root_ / "program");
        UseProgramFolder(root_ / "program");
        c.prepare(*this);
        ui_.messages.clear();

        EXPECT_FALSE(Load());
        ExpectMessages(ui_.messages, {{false, "Plugin error", kNoPlugin}});
        EXPECT_TRUE(EntryOrder().empty());
        // Unloaded here as well as in TearDown, so the next case loads from nothing.
        host::UnloadPlugins();
    }
}

TEST_F(PluginHostTest, EntriesRunInByteOrderOfPathsUpperCaseFirst) {
    Install("plain_a", "a.so");
    Install("plain_B", "B.so");
    EXPECT_TRUE(Load());
    EXPECT_TRUE(ui_.messages.empty());
    // Byte order puts 'B' (0x42) before 'a' (0x61).
    EXPECT_EQ(EntryOrder(), (std::vector<std::string>{"B", "a"}));
}

TEST_F(PluginHostTest, FailedPluginsAreNamedInOneBoxAndKeepTheirRegistrations) {
    Install("noentry", "noentry.so");
    Install("fail", "fail.so");
    Install("probe", "probe.so");
    EXPECT_TRUE(Load());
    // Both failures are named in a single box, sorted by name, and loading still succeeds because
    // probe.so loaded.
    ExpectMessages(ui_.messages, {{false, "Plugin error",
                                   "Quorvel could not load the following plugin:\n\n"
                                   "fail.so\nnoentry.so\n"
                                   "\nPress OK to continue with limited functionality."}});
    // noentry's entry never ran, so only fail and probe appear.
    EXPECT_EQ(EntryOrder(), (std::vector<std::string>{"fail", "probe"}));

    quorvel::PictureReader* picture = host::CreatePictureReader("any.flac");
    ASSERT_NE(picture, nullptr);  // registered by "fail" before it returned 0
    EXPECT_EQ(picture->size(), 0);
    delete picture;
}

TEST_F(PluginHostTest, LibraryThatDoesNotLoadGetsItsOwnBoxAndTheRestLoads) {
    // A file named .so that is no library gets a "Library error" box with its full path, not the
    // "Plugin error" box.
    std::ofstream(PluginFolder() + "broken.so") << "not a library";
    const Message libraryError{
        false, "Library error",
        "Quorvel could not load the following library:\n\n" + PluginFolder() + "broken.so"};

    // With nothing else the program continues with empty tables.
    EXPECT_TRUE(Load());
    ExpectMessages(ui_.messages, {libraryError});
    EXPECT_TRUE(host::RegisteredNames("").empty());
    host::UnloadPlugins();

    ui_.messages.clear();
    Install("probe", "probe.so");
    EXPECT_TRUE(Load());
    // The library error is shown again on the second load, alone, since probe.so loads.
    ExpectMessages(ui_.messages, {libraryError});
    EXPECT_EQ(EntryOrder(), (std::vector<std::string>{"probe"}));
}

TEST_F(PluginHostTest, PluginInfoCarriesVersionCallbacksAndHostFunctions) {
    Install("probe", "probe.so");
    ASSERT_TRUE(Load());
    quorvel::PluginInfo* info = ProbeInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->callerVersion, 101);
    EXPECT_EQ(info->padding, 0);
    EXPECT_EQ(info->reserved, nullptr);

    // A null name and a name in the wrong case both give null: names are matched exactly.
    EXPECT_EQ(info->GetFunc(nullptr), nullptr);
    EXPECT_EQ(info->GetFunc("getinifile"), nullptr);
    EXPECT_EQ(info->GetFunc("GetNothing"), nullptr);

    void* iniFile = info->GetFunc("GetIniFile");
    EXPECT_EQ(iniFile, &settingsObject_);
    EXPECT_EQ(std::string(quorvel::SettingsFilePath(iniFile)), env_.settingsPath);

    auto settingsFolder =
        reinterpret_cast<quorvel::GetClientSettingsPathFn>(info->GetFunc("GetClientSettingsPath"));
    ASSERT_NE(settingsFolder, nullptr);
    EXPECT_EQ(std::string(settingsFolder()), env_.settingsFolder);

    EXPECT_EQ(info->GetFunc("GetCreateFileTagger"), reinterpret_cast<void*>(&host::CreateTagger));

    auto rate =
        reinterpret_cast<quorvel::GetHardwareSampleRateFn>(info->GetFunc("GetHardwareSampleRate"));
    ASSERT_NE(rate, nullptr);
    // Without a query set, the rate is 0.0; the same function pointer then reports whatever query
    // is set later.
    EXPECT_EQ(rate(), 0.0);  // no output object
    host::SetHardwareSampleRateQuery([] { return 48000.0; });
    EXPECT_EQ(rate(), 48000.0);
}

TEST_F(PluginHostTest, SettingsFunctionsReadTheFileAfreshWithDefaults) {
    Install("probe", "probe.so");
    ASSERT_TRUE(Load());
    quorvel::PluginInfo* info = ProbeInfo();
    ASSERT_NE(info, nullptr);
    struct Setting {
        const char* function;
        const char* key;
        int def;
    };
    const Setting settings[] = {{"GetResamplerSinc", "resampler_sinc", 64},
                                {"GetDiskReadMode", "read_mode", 2},
                                {"GetDiskReadBufferSize", "read_buffer", 262144},
                                {"GetDiskReadBuffers", "read_buffers", 3}};
    // -12345 stands out if the host offers no such function.
    auto value = [&](const Setting& s) {
        auto fn = reinterpret_cast<quorvel::GetIntSettingFn>(info->GetFunc(s.function));
        return fn ? fn() : -12345;
    };
    auto writeIni = [&](int base) {
        std::ofstream ini(env_.settingsPath, std::ios::trunc);
        // resampler_sinc=1 under [quorvel] is ignored: only the [preferences] keys are read.
        ini << "[quorvel]\nresampler_sinc=1\n[preferences]\n";
        for (int i = 0; i < 4; ++i) ini << settings[i].key << "=" << base + i << "\n";
    };

    for (const Setting& s : settings) EXPECT_EQ(value(s), s.def) << s.function << " no file";
    writeIni(100);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(value(settings[i]), 100 + i) << settings[i].function;
    // New values after the rewrite show that the file is read again on every call, not cached.
    writeIni(700);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(value(settings[i]), 700 + i) << settings[i].function;
    // With the keys gone from [preferences], each function falls back to its default.
    std::ofstream(env_.settingsPath, std::ios::trunc) << "[preferences]\nother=5\n";
    for (const Setting& s : settings) EXPECT_EQ(value(s), s.def) << s.function << " no key";
}

TEST_F(PluginHostTest, PcmSourcesAreAskedInAscendingRecordAddressFirstObjectWins) {
    Install("probe", "probe.so");
    ASSERT_TRUE(Load());
    // The probe registers its higher record first; the lower one (length 1) is asked first.
    const std::pair<const char*, double> cases[] = {
        {"both.flac", 1.0}, {"high.flac", 2.0}, {"low.flac", 1.0}, {"none.flac", 0.0}};
    // A null source counts as length 0.0, and deleting null does nothing.
    for (const auto& [path, expected] : cases) {
        SCOPED_TRACE(path);
        quorvel::PcmSource* source = host::CreatePcmSource(path);
        EXPECT_EQ(source ? source->length() : 0.0, expected);
        delete source;
    }
}

// Records registered by the test itself; each factory answers with a marker address.
int g_markers[6];
// Set by each factory, so a test can see which argument reached it.
std::string g_lastArgument;

template <int N>
void* Marker(const char* argument = "") {
    g_lastArgument = argument;
    return &g_markers[N];
}

// Only the second function's marker 0 is expected from CreatePcmSource; marker 5 is never
// expected.
quorvel::PcmSourceRecord g_pcm{
    [](const char* p) { return Marker<5>(p); },
    [](const char* p) { return static_cast<quorvel::PcmSource*>(Marker<0>(p)); }};
quorvel::TaggerRecord g_tagger{
    [](const char* p) { return static_cast<quorvel::TagReader*>(Marker<1>(p)); }};
quorvel::PictureReaderRecord g_apic{
    [](const char* p) { return static_cast<quorvel::PictureReader*>(Marker<2>(p)); }};
quorvel::AudioStreamerRecord g_streamer{
    [] { return static_cast<quorvel::AudioOutput*>(Marker<3>()); }};
quorvel::AudioPropertiesRecord g_properties{
    [] { return static_cast<quorvel::SettingsPage*>(Marker<4>()); }};

TEST_F(PluginHostTest, LookupsMatchExactNamesCallTheirFactoryAndFollowReRegistration) {
    Install("probe", "probe.so");
    ASSERT_TRUE(Load());
    quorvel::PluginInfo* info = ProbeInfo();
    ASSERT_NE(info, nullptr);
    // A null name or a null record is refused with 0.
    EXPECT_EQ(info->Register(nullptr, &g_tagger), 0);
    EXPECT_EQ(info->Register("tagger", nullptr), 0);

    struct Lookup {
        void* record;
        const char* name;
        const char* otherName;
        void* (*find)(const char*);
        const char* argument;
        const char* wrongCase;
        const char* passedOn;
    };
    const Lookup lookups[] = {
        {&g_pcm, "pcmsrc", "PCMSRC",
         [](const char* a) -> void* { return host::CreatePcmSource(a); }, "x.flac", nullptr,
         "x.flac"},
        {&g_tagger, "tagger", "tagger2",
         [](const char* a) -> void* { return host::CreateTagger(a); }, "y.mp3", nullptr, "y.mp3"},
        {&g_apic, "apic", "Apic",
         [](const char* a) -> void* { return host::CreatePictureReader(a); }, "z.mp3", nullptr,
         "z.mp3"},
        {&g_streamer, "audio_streamer:WaveOut",
         "audio_streamer:", [](const char* a) -> void* { return host::CreateAudioStreamer(a); },
         "WaveOut", "waveout", ""},
        {&g_properties, "audio_properties:WaveOut", "audio_device:WaveOut",
         [](const char* a) -> void* { return host::CreateAudioPropertiesPage(a); }, "WaveOut",
         "waveout", ""},
    };
    // Registration for each lookup happens just before it is looked up, so it is also the newest
    // record under its name.
    for (int i = 0; i < 5; ++i) {
        const Lookup& l = lookups[i];
        SCOPED_TRACE(l.name);
        EXPECT_EQ(info->Register(l.name, l.record), 1);
        // Reset so that a factory that was never called leaves "-" behind.
        g_lastArgument = "-";
        EXPECT_EQ(l.find(l.argument), &g_markers[i]);
        EXPECT_EQ(g_lastArgument, l.passedOn);
        if (l.wrongCase) {
            // The streamer and properties names take the argument as a suffix matched with case,
            // so "waveout" finds nothing.
            EXPECT_EQ(l.find(l.wrongCase), nullptr);
        }

        // Registered again under another name, the record is no longer found under the first.
        EXPECT_EQ(info->Register(l.otherName, l.record), 1);
        // The same record registered under another name, here only a case or suffix away, is no
        // longer found under its first name.
        EXPECT_EQ(l.find(l.argument), nullptr);
    }
}

TEST_F(PluginHostTest, RegisteredNamesListByPrefixInRecordAddressOrderUntilUnload) {
    Install("probe", "probe.so");
    ASSERT_TRUE(Load());
    quorvel::PluginInfo* info = ProbeInfo();
    ASSERT_NE(info, nullptr);
    // Static, so the addresses stay valid while the host holds them. Within the array, records[0]
    // has the lowest address.
    static quorvel::AnnouncementRecord records[3] = {{"a"}, {"b"}, {"c"}};
    info->Register("audio_device:WaveFile", &records[2]);
    info->Register("media_library_x", &records[1]);
    info->Register("audio_device:ALSA", &records[0]);

    // Registered in reverse, but listed by record address: ALSA (records[0]) before WaveFile
    // (records[2]).
    EXPECT_EQ(host::RegisteredNames("audio_device"),
              (std::vector<std::string>{"audio_device:ALSA", "audio_device:WaveFile"}));
    EXPECT_EQ(host::RegisteredNames("media_library"),
              (std::vector<std::string>{"media_library_x"}));
    EXPECT_EQ(host::RegisteredNames("").size(), 5u);  // with the probe's two "pcmsrc"

    host::UnloadPlugins();
    // Unloading clears the table, including the test's own records and the probe's.
    EXPECT_TRUE(host::RegisteredNames("").empty());
    EXPECT_EQ(host::CreatePcmSource("both.flac"), nullptr);
}

}  // namespace
