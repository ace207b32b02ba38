// Play addresses of stretches of a file (the tracks of a CD image), and the source that
// plays such a stretch: across the tracks of one image the samples run on as in the file.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "playback/track_address.h"
#include "playback_test_doubles.h"

namespace {

using playback::MakeTrackAddress;
using playback::PlayerLock;
using playback::PlayerLockGuard;
using playback::SplitTrackAddress;
using playback::TrackRange;
using playback_test::Engine;

// Nanoseconds of a frame at the test rate, rounded up so that the sources' truncating seek
// lands on the frame itself.
int64_t FrameNs(int64_t frame) {
    return static_cast<int64_t>(std::ceil(frame * 1e9 / playback_test::kRate));
}

TEST(TrackAddress, RoundTripsAndRefusesDamagedBounds) {
    std::string path;
    TrackRange range;
    const std::string address = MakeTrackAddress("/a b/image.flac", {1000, 0});
    EXPECT_STREQ(address.c_str(), "/a b/image.flac");  // C strings see the file
    ASSERT_TRUE(SplitTrackAddress(address, &path, &range));
    EXPECT_EQ(path, "/a b/image.flac");
    EXPECT_EQ(range.startNs, 1000);
    EXPECT_EQ(range.endNs, 0);

    EXPECT_FALSE(SplitTrackAddress("/plain.flac", &path, &range));
    EXPECT_EQ(path, "/plain.flac");
    for (const char* bounds : {"", "5", "5-", "-5", "7-5", "1-2x", "a-b", "1--2"}) {
        EXPECT_FALSE(SplitTrackAddress(std::string("/x.flac") + '\0' + bounds, &path, &range))
            << bounds;
        EXPECT_EQ(path, "/x.flac");
    }
}

TEST(TrackAddress, TracksOfOneImagePlayOnSampleForSampleWithTimesOfTheirOwn) {
    Engine engine(0, 3000);
    const std::string image = "/music/image.flac";
    {
        PlayerLockGuard lock(PlayerLock());
        auto& rows = engine.player().pathList();
        rows.push_back(MakeTrackAddress(image, {0, FrameNs(1000)}));
        rows.push_back(MakeTrackAddress(image, {FrameNs(1000), FrameNs(2500)}));
        rows.push_back(MakeTrackAddress(image, {FrameNs(2500), 0}));
    }
    engine.SetGapless(true);
    engine.Start();
    {
        PlayerLockGuard lock(PlayerLock());
        engine.player().PlayTrack(1, true);
        EXPECT_NEAR(engine.player().lengthSeconds(), 1500 / playback_test::kRate, 1e-6);
    }
    std::vector<double> left;
    std::vector<int> rows;
    for (int i = 0; i < 40 && engine.player().isLoaded(); ++i) {
        engine.system().RunCycle();
        const std::vector<double> out = engine.output.Pump(400);
        for (size_t v = 0; v < out.size(); v += 2) left.push_back(out[v]);
        engine.system().RunCycle();
        PlayerLockGuard lock(PlayerLock());
        rows.push_back(engine.player().currentIndex());
        if (i == 0) {
            EXPECT_NEAR(engine.player().GetPlayPosition(), 400 / playback_test::kRate, 1e-9);
        }
    }
    // Rows 1 and 2: 1500 + 500 frames of the image, then silence.
    size_t heard = 0;
    while (heard < left.size() && left[heard] != 0.0) ++heard;
    EXPECT_EQ(heard, 2000u);
    // Row 1 plays its 1500 frames; the fourth period of 400 reaches into row 2.
    ASSERT_GE(rows.size(), 4u);
    EXPECT_EQ(rows[2], 1);
    EXPECT_EQ(rows[3], 2);
    EXPECT_EQ(engine.log.opened, (std::vector<std::string>{image, image}));
}

TEST(TrackAddress, AStretchPastTheFilesEndDoesNotOpen) {
    Engine engine(0, 3000);
    {
        PlayerLockGuard lock(PlayerLock());
        engine.player().pathList().push_back(
            MakeTrackAddress("/music/short.flac", {FrameNs(5000), 0}));
    }
    engine.Start();
    PlayerLockGuard lock(PlayerLock());
    engine.player().PlayTrack(0, true);
    EXPECT_FALSE(engine.player().isLoaded());
    EXPECT_EQ(engine.log.open, 0);
}

}  // namespace
