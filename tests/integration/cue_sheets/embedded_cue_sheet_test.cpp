// Sheets inside images: what metaflac writes (a CUESHEET block, a CUESHEET Vorbis comment),
// an APE CUESHEET item in WavPack, and CUESHEET blocks made by hand, exact and hostile.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "audio_fixtures.h"
#include "kit/ui_services.h"
#include "playlist/formats/cue_sheet.h"
#include "plugin_host/plugin_host.h"
#include "settings/settings_file.h"

namespace {

namespace fx = quorvel::fixtures;
namespace pf = playlist::formats;

// Loads the plugins once per process, on first call. The UI, temporary folder and settings are
// static because the host is handed pointers and paths to them, and the plugins stay loaded after
// the lambda returns. QUORVEL_BIN_DIR names the program folder, with the current folder used when
// it is unset.
bool PluginsLoaded() {
    static const bool loaded = [] {
        static kit::RecordingUiServices ui;
        static fx::TempDir folder;
        static SettingsFile settings(folder.file("quorvel.ini"));
        kit::SetUi(&ui);
        host::HostEnvironment env;
        const char* bin = std::getenv("QUORVEL_BIN_DIR");
        env.programFolder = std::string(bin ? bin : ".") + "/";
        env.settingsFolder = folder.path() + "/";
        env.settingsPath = settings.path();
        env.settingsObject = &settings;
        return host::LoadPlugins(env);  // loaded until the process ends
    }();
    return loaded;
}

// Runs args[0], searched on PATH, and waits for it. The result is true only for a normal exit with
// status 0, so a tool that is not installed fails the calling ASSERT. The args are taken by value
// so that data() gives the writable char pointers execvp wants.
bool RunTool(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        execvp(argv[0], argv.data());
        // _exit rather than exit, so a child whose exec failed runs none of the test process's
        // exit handlers and flushes none of its stdio buffers.
        _exit(127);
    }
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

// Times are MM:SS:FF at 75 frames a second. Track 2's INDEX 01 00:01:30 is 1 s + 30/75 s = 1.4 s,
// which the tests expect as the end of track 1 and the start of track 2. Its INDEX 00 at 1 s is
// not expected as a boundary.
const char kSheet[] =
    "PERFORMER \"Band\"\nTITLE \"Album\"\nREM DATE 2004\nFILE \"CDImage.wav\" WAVE\n"
    "  TRACK 01 AUDIO\n    TITLE \"First\"\n    INDEX 01 00:00:00\n"
    "  TRACK 02 AUDIO\n    TITLE \"Second\"\n    INDEX 00 00:01:00\n    INDEX 01 00:01:30\n"
    "  TRACK 03 AUDIO\n    TITLE \"Third\"\n    INDEX 01 00:02:00\n";

// One second in the nanoseconds that startNs and endNs use.
constexpr int64_t kSecond = 1'000'000'000;

// number|title|start|end of each track, each checked to be of `image`.
std::vector<std::string> Tracks(const pf::CueSheet& sheet, const std::string& image) {
    // Rows let a whole sheet be compared in one EXPECT_EQ. A track of another file is reported by
    // the EXPECT without stopping the row list.
    std::vector<std::string> out;
    for (const pf::CueTrack& t : sheet.tracks) {
        EXPECT_EQ(t.file, image);
        out.push_back(std::to_string(t.number) + "|" + t.title + "|" + std::to_string(t.startNs) +
                      "|" + std::to_string(t.endNs));
    }
    return out;
}

class EmbeddedCueSheetTest : public ::testing::Test {
  protected:
    // Every test reads sheets through the plugins, so a failed load stops the test here. Each test
    // gets its own folder and its own sheet.cue.
    void SetUp() override {
        ASSERT_TRUE(PluginsLoaded());
        std::ofstream(dir_.file("sheet.cue"), std::ios::binary) << kSheet;
    }
    std::string Flac(const std::string& name) {
        const std::string path = dir_.file(name);
        // 3 s at 44.1 kHz is 132300 frames, the lead-out offset used in the hand-made blocks
        // below.
        EXPECT_TRUE(fx::WriteFlacTone(path, fx::Tone(44100, 2, 440.0, 3.0)));
        return path;
    }
    fx::TempDir dir_;
};

TEST_F(EmbeddedCueSheetTest, FlacCueSheetBlock) {
    const std::string image = Flac("image.flac");
    ASSERT_TRUE(RunTool({"metaflac", "--import-cuesheet-from=" + dir_.file("sheet.cue"), image}));
    const std::optional<pf::CueSheet> sheet = pf::ReadEmbeddedCueSheet(image);
    // The expected rows show the last track's end as 0.
    ASSERT_TRUE(sheet);
    // The block keeps times only: the titles stay in the .cue.
    const std::vector<std::string> expected = {
        "1||0|" + std::to_string(kSecond + 30 * kSecond / 75),
        "2||" + std::to_string(kSecond + 30 * kSecond / 75) + "|" + std::to_string(2 * kSecond),
        "3||" + std::to_string(2 * kSecond) + "|0"};
    EXPECT_EQ(Tracks(*sheet, image), expected);
}

TEST_F(EmbeddedCueSheetTest, CueSheetTagWinsOverTheBlock) {
    const std::string image = Flac("tagged.flac");
    // The same sheet goes in twice, as a CUESHEET block and as a CUESHEET tag. Only the tag keeps
    // titles, date and performer, so seeing them shows the tag was preferred.
    ASSERT_TRUE(RunTool({"metaflac", "--import-cuesheet-from=" + dir_.file("sheet.cue"),
                         "--set-tag-from-file=CUESHEET=" + dir_.file("sheet.cue"), image}));
    const std::optional<pf::CueSheet> sheet = pf::ReadEmbeddedCueSheet(image);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->title, "Album");
    EXPECT_EQ(sheet->date, "2004");
    ASSERT_EQ(sheet->tracks.size(), 3u);
    EXPECT_EQ(Tracks(*sheet, image)[1], "2|Second|" + std::to_string(kSecond + 30 * kSecond / 75) +
                                            "|" + std::to_string(2 * kSecond));
    // Track 3 has no PERFORMER of its own, so "Band" here is the sheet-level one.
    EXPECT_EQ(sheet->tracks[2].performer, "Band");
}

TEST_F(EmbeddedCueSheetTest, WavPackApeItem) {
    const std::string image = dir_.file("image.wv");
    fx::EncodeSpec encoding;
    encoding.tone = fx::Tone(44100, 2, 440.0, 3.0);
    encoding.codec = fx::Codec::kWavPack;
    // Unlike the FLAC block, the APE item keeps the sheet's text, so track titles survive.
    encoding.tags.push_back({"cuesheet", kSheet});
    ASSERT_TRUE(fx::EncodeTone(image, encoding));
    const std::optional<pf::CueSheet> sheet = pf::ReadEmbeddedCueSheet(image);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(Tracks(*sheet, image).size(), 3u);
    EXPECT_EQ(sheet->tracks[0].title, "First");
}

// No sheet for a FLAC or WAV without one, for a plain .cue text file, for a missing path and for a
// folder.
TEST_F(EmbeddedCueSheetTest, FilesWithoutSheet) {
    EXPECT_FALSE(pf::ReadEmbeddedCueSheet(Flac("plain.flac")));
    const std::string wav = dir_.file("plain.wav");
    ASSERT_TRUE(fx::WriteWavTone(wav, fx::Tone(44100, 2, 440.0, 0.5)));
    EXPECT_FALSE(pf::ReadEmbeddedCueSheet(wav));
    EXPECT_FALSE(pf::ReadEmbeddedCueSheet(dir_.file("sheet.cue")));
    EXPECT_FALSE(pf::ReadEmbeddedCueSheet(dir_.file("missing.flac")));
    EXPECT_FALSE(pf::ReadEmbeddedCueSheet(dir_.path()));
}

// --- CUESHEET blocks made by hand ---

void PutNumber(std::vector<uint8_t>& out, uint64_t value, int bytes) {
    // Big-endian, in the low `bytes` bytes: 0x0102 with bytes 3 gives 00 01 02.
    for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

struct BlockTrack {
    uint64_t offset;
    int number;
    std::vector<uint64_t> indexOffsets;  // index 1, 2...; relative to the track
    int declaredIndices = -1;            // -1: the real count
};

// Builds a FLAC CUESHEET block. The fixed part is a 128-byte catalog number, an 8-byte lead-in, a
// flag byte, 258 reserved bytes and the track count: 396 bytes. Each track is an 8-byte offset,
// its number, a 12-byte ISRC, 14 flag and reserved bytes and an index count. Each index is an
// 8-byte offset, its number and 3 reserved bytes. declaredTracks and declaredIndices let a count
// claim more than is written.
std::vector<uint8_t> CueBlock(const std::vector<BlockTrack>& tracks, int declaredTracks = -1) {
    std::vector<uint8_t> block(128, 0);
    PutNumber(block, 0, 8);  // lead-in
    block.push_back(0);      // not a CD
    for (int i = 0; i < 258; ++i) block.push_back(0);
    block.push_back(static_cast<uint8_t>(declaredTracks < 0 ? tracks.size() : declaredTracks));
    for (const BlockTrack& t : tracks) {
        PutNumber(block, t.offset, 8);
        block.push_back(static_cast<uint8_t>(t.number));
        for (int i = 0; i < 12 + 14; ++i) block.push_back(0);
        block.push_back(static_cast<uint8_t>(t.declaredIndices < 0 ? t.indexOffsets.size()
                                                                   : t.declaredIndices));
        for (size_t i = 0; i < t.indexOffsets.size(); ++i) {
            PutNumber(block, t.indexOffsets[i], 8);
            block.push_back(static_cast<uint8_t>(i + 1));
            for (int k = 0; k < 3; ++k) block.push_back(0);
        }
    }
    return block;
}

// `flac` with `block` (claiming `declaredLength` bytes when given) right after STREAMINFO.
std::vector<uint8_t> WithCueBlock(std::vector<uint8_t> flac, const std::vector<uint8_t>& block,
                                  int64_t declaredLength = -1) {
    // "fLaC" (4), the STREAMINFO header (4) and its body (34) come before the inserted block.
    constexpr size_t kAfterStreamInfo = 4 + 4 + 34;
    // The last-block bit moves from STREAMINFO to the new block, so the metadata chain still ends
    // at exactly one block. Type 5 is CUESHEET.
    const bool streamInfoLast = flac[4] & 0x80;
    flac[4] &= 0x7F;
    const uint64_t length = declaredLength < 0 ? block.size() : declaredLength;
    std::vector<uint8_t> header;
    header.push_back(static_cast<uint8_t>((streamInfoLast ? 0x80 : 0) | 5));
    PutNumber(header, length, 3);
    // The block is inserted first, and the header at the same place, so the header ends up in
    // front of it.
    flac.insert(flac.begin() + kAfterStreamInfo, block.begin(), block.end());
    flac.insert(flac.begin() + kAfterStreamInfo, header.begin(), header.end());
    return flac;
}

TEST_F(EmbeddedCueSheetTest, BlockStartsBetweenFramesStayExact) {
    const std::vector<uint8_t> flac = fx::ReadBytes(Flac("base.flac"));
    const std::string image = dir_.file("exact.flac");
    // 12345 samples is no whole number of CD frames at 44.1 kHz.
    ASSERT_TRUE(fx::WriteBytes(
        image, WithCueBlock(flac, CueBlock({{0, 1, {0}}, {12345, 2, {0}}, {132300, 255, {}}}))));
    const std::optional<pf::CueSheet> sheet = pf::ReadEmbeddedCueSheet(image);
    ASSERT_TRUE(sheet);
    // 12345 / 44100 s is 279931972.79 ns. Adding half the rate before dividing rounds that to the
    // nearest value, 279931973.
    const int64_t start = (12345 * kSecond + 22050) / 44100;
    EXPECT_EQ(Tracks(*sheet, image),
              (std::vector<std::string>{"1||0|" + std::to_string(start),
                                        "2||" + std::to_string(start) + "|0"}));
}

// Each case must give no sheet at all, rather than a partial one.
TEST_F(EmbeddedCueSheetTest, HostileBlocksAreRefused) {
    const std::vector<uint8_t> flac = fx::ReadBytes(Flac("base.flac"));
    const std::vector<BlockTrack> good = {{0, 1, {0}}, {44100, 2, {0}}, {132300, 255, {}}};
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
    };
    std::vector<Case> cases;
    cases.push_back({"more tracks than the block holds", WithCueBlock(flac, CueBlock(good, 200))});
    cases.push_back({"more indices than the block holds",
                     WithCueBlock(flac, CueBlock({{0, 1, {0}, 255}, {44100, 2, {0}}}))});
    cases.push_back(
        {"block shorter than its fixed part", WithCueBlock(flac, std::vector<uint8_t>(100, 0))});
    // 0xFFFFFF is the largest length the 24-bit field can hold.
    cases.push_back({"block longer than the file", WithCueBlock(flac, CueBlock(good), 0xFFFFFF)});
    // An all-ones track offset plus an index offset of 5 overflows 64 bits.
    cases.push_back({"offsets that wrap",
                     WithCueBlock(flac, CueBlock({{~uint64_t{0}, 1, {5}}, {132300, 255, {}}}))});
    std::vector<uint8_t> noRate = WithCueBlock(flac, CueBlock(good));
    // STREAMINFO's body starts at byte 8. The 20-bit sample rate fills body bytes 10, 11 and the
    // high nibble of 12, so clearing them sets the rate to 0.
    noRate[8 + 10] = noRate[8 + 11] = 0;
    noRate[8 + 12] &= 0x0F;
    cases.push_back({"STREAMINFO rate 0", noRate});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir_.file("hostile.flac");
        ASSERT_TRUE(fx::WriteBytes(path, c.file));
        EXPECT_FALSE(pf::ReadEmbeddedCueSheet(path));
    }
}

}  // namespace
