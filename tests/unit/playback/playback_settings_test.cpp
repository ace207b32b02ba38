// The gapless and ReplayGain settings as the Player gets them from the settings file:
// defaults when absent, ranges kept, and whatever else is stored never giving a mode or a
// gain the engine does not know.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "playback/replay_gain.h"
#include "playback_test_doubles.h"

namespace {

using playback::ReplayGainMode;

struct Expected {
    bool gapless;
    ReplayGainMode mode;
    double preampDb;
    double defaultDb;
    bool preventClipping;
};

TEST(ReadPlaybackSettings, DefaultsRangesAndGarbage) {
    struct Case {
        const char* stored;  // [preferences] lines
        Expected expected;
    };
    const Case cases[] = {
        {"", {true, ReplayGainMode::kOff, 0, 0, true}},
        {"gapless=0\nreplaygain_mode=1\nreplaygain_preamp_db=6\nreplaygain_default_db=-9\n"
         "replaygain_prevent_clipping=0\n",
         {false, ReplayGainMode::kTrack, 6, -9, false}},
        {"replaygain_mode=2\n", {true, ReplayGainMode::kAlbum, 0, 0, true}},
        {"replaygain_mode=3\n", {true, ReplayGainMode::kAlbumUnlessShuffle, 0, 0, true}},
        // Out of range: unknown modes are off, gains are held to -15..+15 dB.
        {"replaygain_mode=9\nreplaygain_preamp_db=16\nreplaygain_default_db=-99999999999\n",
         {true, ReplayGainMode::kOff, 15, -15, true}},
        {"replaygain_mode=-1\nreplaygain_preamp_db=-15\nreplaygain_default_db=15\n",
         {true, ReplayGainMode::kOff, -15, 15, true}},
        // A value that holds no number reads as 0, as every number in the file does.
        {"replaygain_mode=abc\nreplaygain_preamp_db=abc\nreplaygain_default_db=-3dB\n"
         "gapless=on\nreplaygain_prevent_clipping=\n",
         {false, ReplayGainMode::kOff, 0, -3, false}},
        {"replaygain_preamp_db=2.5\ngapless=7\n", {true, ReplayGainMode::kOff, 2, 0, true}},
        // Keys of another section are not the player's.
        {"[other]\nreplaygain_mode=1\ngapless=0\n", {true, ReplayGainMode::kOff, 0, 0, true}},
    };
    for (const Case& c : cases) {
        playback_test::TempSettings temp;
        std::ofstream(temp.file().path(), std::ios::binary)
            << "[preferences]\naudio_system_name=Null\n"
            << c.stored;
        const playback::PlaybackSettings read = playback::ReadPlaybackSettings(temp.file());
        EXPECT_EQ(read.gapless, c.expected.gapless) << c.stored;
        EXPECT_EQ(read.replayGainMode, c.expected.mode) << c.stored;
        EXPECT_EQ(read.preampDb, c.expected.preampDb) << c.stored;
        EXPECT_EQ(read.defaultDb, c.expected.defaultDb) << c.stored;
        EXPECT_EQ(read.preventClipping, c.expected.preventClipping) << c.stored;
    }
}

TEST(ReadPlaybackSettings, MissingOrUnreadableFileGivesTheDefaults) {
    playback_test::TempSettings temp;
    const playback::PlaybackSettings fresh = playback::ReadPlaybackSettings(temp.file());
    EXPECT_TRUE(fresh.gapless);
    EXPECT_EQ(fresh.replayGainMode, ReplayGainMode::kOff);
    EXPECT_TRUE(fresh.preventClipping);
    // Bytes that are no settings file at all.
    std::ofstream(temp.file().path(), std::ios::binary) << std::string("\0\xff\xfe[\n=\n", 8);
    const playback::PlaybackSettings damaged = playback::ReadPlaybackSettings(temp.file());
    EXPECT_TRUE(damaged.gapless);
    EXPECT_EQ(damaged.replayGainMode, ReplayGainMode::kOff);
    EXPECT_EQ(damaged.preampDb, 0.0);
}

}  // namespace
