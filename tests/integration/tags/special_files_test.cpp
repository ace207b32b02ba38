// The tag and picture readers given something that is not a regular file (a named pipe
// nobody writes to, a folder, a socket, a device, a kernel file, an empty file): no reader,
// at once, without waiting on it. Adding such a path to the playlist asks the tag reader
// first, so this is what keeps "--add" of a pipe from freezing the window.
#include "special_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "audio_fixtures.h"
#include "bounded_call.h"
#include "tags_plugin.h"

namespace tags_test {
namespace {

using quorvel::test_support::MakeSpecialFiles;
using quorvel::test_support::ReleasePipeReader;
using quorvel::test_support::ReturnsWithin;

TEST(SpecialFiles, GiveNoTagOrPictureReaderWithoutWaiting) {
    quorvel::fixtures::TempDir dir;
    int socketFd = -1;
    const auto files = MakeSpecialFiles(dir.path(), socketFd);
    ASSERT_GE(files.size(), 5u);
    for (const auto& file : files) {
        bool tags = true, picture = true;
        EXPECT_TRUE(ReturnsWithin([&] { tags = CreateTagReader(file.path) != nullptr; },
                                  [&] { ReleasePipeReader(file.path); }))
            << "the tag reader blocked on the " << file.name;
        EXPECT_FALSE(tags) << file.name;
        EXPECT_TRUE(ReturnsWithin([&] { picture = CreatePictureReader(file.path) != nullptr; },
                                  [&] { ReleasePipeReader(file.path); }))
            << "the picture reader blocked on the " << file.name;
        EXPECT_FALSE(picture) << file.name;
    }
    if (socketFd >= 0) ::close(socketFd);
}

TEST(SpecialFiles, PipeInPlaceOfATaggedFileGivesNoHash) {
    // The hash is read later than the tags: the file may have been replaced meanwhile.
    quorvel::fixtures::TempDir dir;
    const std::string path = dir.file("song.flac");
    ASSERT_TRUE(
        quorvel::fixtures::WriteFlacTone(path, quorvel::fixtures::Tone(44100, 2, 440, 0.2)));
    auto reader = CreateTagReader(path);
    ASSERT_TRUE(reader);
    ASSERT_EQ(::unlink(path.c_str()), 0);
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    std::string hash = "unset";
    EXPECT_TRUE(ReturnsWithin([&] { hash = reader->sha1(); }, [&] { ReleasePipeReader(path); }));
    EXPECT_EQ(hash, "");
}

}  // namespace
}  // namespace tags_test
