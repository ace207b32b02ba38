/*
 * Checks which picture desktop::FindCoverFile picks in the track's folder: a directory named like
 * a picture is passed over, and each newly created file that ranks higher in the search order
 * takes over from the one found before.
 */
#include "desktop/cover_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "audio_fixtures.h"

namespace {

namespace fs = std::filesystem;

TEST(CoverFile, TheFirstPictureOfTheArtworkOrderBesideTheTrackIsTheCover) {
    quorvel::fixtures::TempDir dir;
    const std::string track = dir.file("song.flac");
    auto touch = [&](const std::string& name) { std::ofstream(dir.file(name)) << "x"; };

    EXPECT_EQ(desktop::FindCoverFile(track), "");
    // A folder of that name is no picture.
    fs::create_directory(dir.file("front.jpg"));
    EXPECT_EQ(desktop::FindCoverFile(track), "");
    touch("folder.jpg");
    EXPECT_EQ(desktop::FindCoverFile(track), dir.file("folder.jpg"));
    touch("song.jpg");
    EXPECT_EQ(desktop::FindCoverFile(track), dir.file("song.jpg"));
    touch("cover.jpg");
    EXPECT_EQ(desktop::FindCoverFile(track), dir.file("cover.jpg"));
    fs::remove(dir.file("front.jpg"));
    touch("front.jpg");
    // Once front.jpg is a real file it outranks cover.jpg, the track-named song.jpg and
    // folder.jpg, so the order runs front, cover, track name, folder.
    EXPECT_EQ(desktop::FindCoverFile(track), dir.file("front.jpg"));

    // A name without an extension gets ".jpg" appended.
    touch("noext.jpg");
    // With front and cover gone, noext.jpg is named after the track and outranks the folder.jpg
    // still present, while song.jpg no longer matches the track's name.
    fs::remove(dir.file("front.jpg"));
    fs::remove(dir.file("cover.jpg"));
    EXPECT_EQ(desktop::FindCoverFile(dir.file("noext")), dir.file("noext.jpg"));
}

}  // namespace
