// The scan measured against ffmpeg's EBU R128 meter on two albums of tones, its album
// grouping, and what a finished and a cancelled scan leave in the cache file.
#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <chrono>
#include <cmath>
#include <thread>

#include "audio_fixtures.h"
#include "plugins.h"
#include "replaygain/gain_scan.h"
#include "replaygain/loudness.h"

namespace {

using quorvel::fixtures::ReadBytes;
using quorvel::fixtures::TempDir;
using quorvel::fixtures::WriteBytes;
using replaygain::CacheEntry;
using replaygain::GainCache;
using replaygain::GainScan;
using replaygain::ScanItem;
using replaygain_tests::PluginsLoaded;
using replaygain_tests::WriteLevelTone;

// ffmpeg's integrated loudness of the files played one after the other; NaN when ffmpeg
// fails.
double FfmpegLoudness(const std::vector<std::string>& files) {
    QStringList args{"-nostats", "-hide_banner"};
    QString inputs;
    for (size_t i = 0; i < files.size(); ++i) {
        args << "-i" << QString::fromStdString(files[i]);
        inputs += QString("[%1:a]").arg(i);
    }
    args << "-filter_complex" << inputs + QString("concat=n=%1:v=0:a=1,ebur128").arg(files.size())
         << "-f"
         << "null"
         << "-";
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", args);
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0) return NAN;
    const QString log = QString::fromUtf8(ffmpeg.readAllStandardError());
    // The summary comes last; the running log before it has "I:" fields too.
    static const QRegularExpression integrated(R"(I:\s+(-?[0-9.]+) LUFS)");
    double lufs = NAN;
    for (auto it = integrated.globalMatch(log); it.hasNext();)
        lufs = it.next().captured(1).toDouble();
    return lufs;
}

double ReferenceGain(const std::vector<std::string>& files) {
    return replaygain::kReferenceLufs - FfmpegLoudness(files);
}

const CacheEntry* EntryFor(const std::vector<CacheEntry>& entries, const std::string& path) {
    for (const CacheEntry& e : entries)
        if (e.path == path) return &e;
    return nullptr;
}

class ScanTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(PluginsLoaded()); }
    TempDir dir;
};

// Album A: two tracks at -20 and -10 dBFS and a file no decoder reads; album B: one track at
// -6 dBFS. A's album gain is that of both tracks played as one; B's equals its track gain.
TEST_F(ScanTest, GainsMatchFfmpegsLoudnessForTracksAndAlbums) {
    const std::string a1 = WriteLevelTone(dir, "A/a1.flac", -20.0, 6.0);
    const std::string a2 = WriteLevelTone(dir, "A/a2.flac", -10.0, 4.0);
    const std::string b1 = WriteLevelTone(dir, "B/b1.flac", -6.0, 5.0);
    const std::string broken = dir.file("A/broken.flac");
    std::vector<uint8_t> bytes = ReadBytes(a1);
    bytes.resize(200);  // the stream header and nothing else
    ASSERT_TRUE(WriteBytes(broken, bytes));
    ASSERT_FALSE(a1.empty() || a2.empty() || b1.empty());

    const replaygain::ScanOutcome outcome =
        replaygain::MeasureItems({{a1, "A"}, {broken, "A"}, {b1, "B"}, {a2, "A"}}, nullptr);
    EXPECT_FALSE(outcome.cancelled);
    EXPECT_EQ(outcome.failed, 1);
    ASSERT_EQ(outcome.entries.size(), 3u);
    EXPECT_EQ(EntryFor(outcome.entries, broken), nullptr);

    const double albumA = ReferenceGain({a1, a2});
    const struct {
        std::string path;
        double dbfs;
        double albumGain;
    } rows[] = {{a1, -20.0, albumA}, {a2, -10.0, albumA}, {b1, -6.0, ReferenceGain({b1})}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        const CacheEntry* entry = EntryFor(outcome.entries, row.path);
        ASSERT_NE(entry, nullptr);
        EXPECT_NEAR(entry->gain.trackGainDb, ReferenceGain({row.path}), 0.1);
        EXPECT_NEAR(entry->gain.albumGainDb, row.albumGain, 0.1);
        // A sampled 1 kHz sine at 44.1 kHz comes within 0.03 dB of its amplitude.
        EXPECT_NEAR(20 * std::log10(entry->gain.trackPeak), row.dbfs, 0.03);
    }
    EXPECT_NEAR(EntryFor(outcome.entries, a1)->gain.albumPeak,
                EntryFor(outcome.entries, a2)->gain.trackPeak, 1e-12);
    // The two levels 10 dB apart: the album lies between its tracks.
    EXPECT_LT(albumA, EntryFor(outcome.entries, a1)->gain.trackGainDb);
    EXPECT_GT(albumA, EntryFor(outcome.entries, a2)->gain.trackGainDb);
}

TEST(AlbumGroupsTest, SameTagInSameFolderIsOneAlbumUntaggedRowsStandAlone) {
    const std::vector<ScanItem> items{
        {"/m/x/1.flac", "A"},  // 0
        {"/m/y/1.flac", "A"},  // 1: same tag, other folder
        {"/m/x/2.flac", ""},   // 2: no tag
        {"/m/x/3.flac", "A"},  // 3
        {"/m/x/4.flac", ""},   // 4: no tag, same folder as 2
        {"/m/x/1.flac", "A"},  // 5: listed twice
        {"/m/x/5.flac", "B"},  // 6
    };
    const std::vector<std::vector<size_t>> expected{{0, 3}, {1}, {2}, {4}, {6}};
    EXPECT_EQ(replaygain::GroupAlbums(items), expected);
}

class ScanCacheTest : public ScanTest {
  protected:
    void SetUp() override {
        ScanTest::SetUp();
        cacheFile = dir.file("replaygain_cache.txt");
        // An entry from an earlier scan, for a file that still exists.
        earlier = WriteLevelTone(dir, "earlier.flac", -12.0, 1.0);
        ASSERT_FALSE(earlier.empty());
        GainCache before(cacheFile);
        CacheEntry entry{earlier, {}, {}};
        ASSERT_TRUE(replaygain::StampFile(earlier, entry.stamp));
        entry.gain.trackGainDb = 1.25;
        before.Merge({entry});
        ASSERT_TRUE(before.Save());
    }
    std::string cacheFile;
    std::string earlier;
};

TEST_F(ScanCacheTest, FinishedScanAddsItsResultsToTheCacheFile) {
    const std::string track = WriteLevelTone(dir, "t.flac", -14.0, 2.0);
    const std::string notAudio = dir.file("notes.flac");
    ASSERT_TRUE(WriteBytes(notAudio, {'h', 'e', 'l', 'l', 'o'}));
    auto cache = std::make_shared<GainCache>(cacheFile);
    ASSERT_TRUE(cache->Load());
    GainScan scan(cache);
    ASSERT_TRUE(scan.Start({{track, ""}, {notAudio, ""}}));
    scan.Wait();
    EXPECT_FALSE(scan.busy());
    EXPECT_FALSE(scan.cancelled());
    EXPECT_TRUE(scan.saved());
    EXPECT_EQ(scan.measuredCount(), 1);
    EXPECT_EQ(scan.failedCount(), 1);

    GainCache reread(cacheFile);
    ASSERT_TRUE(reread.Load());
    EXPECT_EQ(reread.size(), 2u);
    ASSERT_TRUE(reread.Find(earlier).has_value());
    EXPECT_EQ(reread.Find(earlier)->trackGainDb, 1.25);
    const auto found = reread.Find(track);
    ASSERT_TRUE(found.has_value());
    EXPECT_NEAR(found->trackGainDb, ReferenceGain({track}), 0.1);
    EXPECT_EQ(found->albumGainDb, found->trackGainDb);
}

TEST_F(ScanCacheTest, CancelledScanLeavesTheCacheFileByteForByte) {
    std::vector<ScanItem> items;
    for (int i = 0; i < 4; ++i) {
        const std::string path =
            WriteLevelTone(dir, "long" + std::to_string(i) + ".flac", -9.0, 60.0);
        ASSERT_FALSE(path.empty());
        items.push_back({path, "Long"});
    }
    const std::vector<uint8_t> bytesBefore = ReadBytes(cacheFile);
    auto cache = std::make_shared<GainCache>(cacheFile);
    ASSERT_TRUE(cache->Load());
    GainScan scan(cache);
    ASSERT_TRUE(scan.Start(items));
    // Cancelled once the first file is under way.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (scan.busy() && scan.fraction() <= 0.0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    scan.Cancel();
    scan.Wait();
    EXPECT_TRUE(scan.cancelled());
    EXPECT_EQ(ReadBytes(cacheFile), bytesBefore);
    EXPECT_EQ(cache->size(), 1u);
    EXPECT_FALSE(cache->Find(items[0].path).has_value());
}

}  // namespace
