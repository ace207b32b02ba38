// The loudness cache file: what it keeps across a save and a load, what it forgets when a
// file changes, what it makes of damaged and newer files; and the engine's lookup.
#include <gtest/gtest.h>

#include <QProcess>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "audio_fixtures.h"
#include "plugin_host/plugin_host.h"
#include "plugins.h"
#include "replaygain/gain_cache.h"
#include "replaygain/gain_lookup.h"

namespace {

using quorvel::fixtures::ReadBytes;
using quorvel::fixtures::TempDir;
using replaygain::CacheEntry;
using replaygain::GainCache;

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

class GainCacheTest : public ::testing::Test {
  protected:
    // A file on disk and its entry, stamped as it is now.
    CacheEntry Entry(const std::string& name, double trackGain, double albumGain = NAN) {
        CacheEntry entry;
        entry.path = dir.file(name);
        WriteText(entry.path, "audio of " + name);
        EXPECT_TRUE(replaygain::StampFile(entry.path, entry.stamp));
        entry.gain.trackGainDb = trackGain;
        entry.gain.trackPeak = 0.5;
        entry.gain.albumGainDb = albumGain;
        return entry;
    }

    TempDir dir;
    const std::string cacheFile = dir.file("replaygain_cache.txt");
};

TEST_F(GainCacheTest, RoundTripKeepsValuesAndForgetsChangedFiles) {
    const CacheEntry plain = Entry("plain.flac", -7.125, -6.5);
    // Tabs, line breaks and backslashes in a name must not split or join lines.
    const CacheEntry odd = Entry("tab\there\nnew\\line é.flac", 3.0 / 7.0);
    const CacheEntry changed = Entry("changed.flac", 2.0);
    GainCache cache(cacheFile);
    EXPECT_TRUE(cache.Load());  // no file yet: empty
    cache.Merge({plain, odd, changed});
    ASSERT_TRUE(cache.Save());

    std::ofstream(changed.path, std::ios::app) << "more";
    GainCache reread(cacheFile);
    ASSERT_TRUE(reread.Load());
    EXPECT_EQ(reread.size(), 3u);
    for (const CacheEntry* e : {&plain, &odd}) {
        const auto found = reread.Find(e->path);
        ASSERT_TRUE(found.has_value()) << e->path;
        EXPECT_EQ(found->trackGainDb, e->gain.trackGainDb);  // exactly: shortest round trip
        EXPECT_EQ(found->trackPeak, 0.5);
        EXPECT_EQ(std::isnan(found->albumGainDb), std::isnan(e->gain.albumGainDb));
        EXPECT_TRUE(std::isnan(found->albumPeak));
    }
    EXPECT_FALSE(reread.Find(changed.path).has_value());
    EXPECT_FALSE(reread.Find(dir.file("never.flac")).has_value());
}

TEST_F(GainCacheTest, DamagedFileLoadsEveryGoodLine) {
    const CacheEntry good = Entry("good.flac", -4.0);
    const CacheEntry alsoGood = Entry("also.flac", 5.5);
    std::string text = replaygain::FormatCacheText({good});
    text += "garbage without tabs\n";
    text += "12\tx\t1\t1\t1\t1\t/bad/number.flac\n";
    text += "12\t13\tinf\tnan\tnan\tnan\t/infinite/gain.flac\n";
    text += "12\t13\t1\tnan\tnan\tnan\t/bad\\qescape.flac\n";
    text += "12\t13\t1\tnan\tnan\tnan\t\n";  // no path
    text += std::string("\0\xff\xfe\n", 4);
    const std::string last = replaygain::FormatCacheText({alsoGood});
    text += last.substr(last.find('\n') + 1);
    text += "99\t98\t1.5";  // cut short
    WriteText(cacheFile, text);

    GainCache cache(cacheFile);
    EXPECT_TRUE(cache.Load());
    EXPECT_EQ(cache.size(), 2u);
    EXPECT_EQ(cache.Find(good.path)->trackGainDb, -4.0);
    EXPECT_EQ(cache.Find(alsoGood.path)->trackGainDb, 5.5);
    // A scan's results may replace a damaged file.
    cache.Merge({Entry("new.flac", 1.0)});
    EXPECT_TRUE(cache.Save());
    GainCache reread(cacheFile);
    EXPECT_TRUE(reread.Load());
    EXPECT_EQ(reread.size(), 3u);
}

TEST_F(GainCacheTest, NewerOrUnreadableFileIsNeverReplaced) {
    const std::string newer = "Quorvel ReplayGain cache 2\nwhatever a later version keeps\n";
    WriteText(cacheFile, newer);
    GainCache cache(cacheFile);
    EXPECT_FALSE(cache.Load());
    EXPECT_EQ(cache.size(), 0u);
    cache.Merge({Entry("a.flac", 1.0)});
    EXPECT_FALSE(cache.Save());
    const std::vector<uint8_t> expected(newer.begin(), newer.end());
    EXPECT_EQ(ReadBytes(cacheFile), expected);

    // A folder where the file should be cannot be read as one.
    GainCache folder(dir.path());
    EXPECT_FALSE(folder.Load());
    EXPECT_FALSE(folder.Save());
}

// The tags plugin reads REPLAYGAIN_* Vorbis comments; ffmpeg adds them to a copy of a tone.
std::string TaggedCopy(const std::string& source, const std::string& target) {
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg",
                 {"-nostdin", "-loglevel", "error", "-y", "-i", QString::fromStdString(source),
                  "-c", "copy", "-metadata", "REPLAYGAIN_TRACK_GAIN=-3.50 dB", "-metadata",
                  "REPLAYGAIN_TRACK_PEAK=0.250000", QString::fromStdString(target)});
    return ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0 ? target : std::string();
}

TEST(GainLookupTest, TagsFirstThenTheCacheThenNothing) {
    ASSERT_TRUE(replaygain_tests::PluginsLoaded());
    TempDir dir;
    const std::string plain = replaygain_tests::WriteLevelTone(dir, "plain.flac", -10.0, 1.0);
    const std::string tagged = TaggedCopy(plain, dir.file("tagged.flac"));
    const std::string unknown = replaygain_tests::WriteLevelTone(dir, "unknown.flac", -10.0, 1.0);
    ASSERT_FALSE(plain.empty() || tagged.empty() || unknown.empty());

    auto cache = std::make_shared<GainCache>(dir.file("replaygain_cache.txt"));
    std::vector<CacheEntry> entries;
    for (const std::string& path : {plain, tagged}) {
        CacheEntry entry{path, {}, {}};
        ASSERT_TRUE(replaygain::StampFile(path, entry.stamp));
        entry.gain.trackGainDb = 6.0;
        entry.gain.albumGainDb = 5.0;
        entries.push_back(entry);
    }
    cache->Merge(entries);
    const playback::GainLookup lookup = replaygain::MakeGainLookup(cache);

    const playback::GainInfo fromTags = lookup(tagged);
    EXPECT_NEAR(fromTags.trackGainDb, -3.5, 1e-9);
    EXPECT_NEAR(fromTags.trackPeak, 0.25, 1e-9);
    EXPECT_TRUE(std::isnan(fromTags.albumGainDb));  // the tags' word, not mixed with the cache
    const playback::GainInfo fromCache = lookup(plain);
    EXPECT_EQ(fromCache.trackGainDb, 6.0);
    EXPECT_EQ(fromCache.albumGainDb, 5.0);
    const playback::GainInfo none = lookup(unknown);
    EXPECT_FALSE(none.HasTrack() || none.HasAlbum());
    EXPECT_FALSE(lookup(dir.file("missing.flac")).HasTrack());
}

}  // namespace
