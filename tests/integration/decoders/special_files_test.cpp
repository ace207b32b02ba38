// Both decoders given something that is not a regular file (a named pipe nobody writes to,
// a folder, a socket, a device, a kernel file, an empty file): refused at once, without
// waiting on it.
#include "special_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "bounded_call.h"
#include "decoder_harness.h"

namespace decoder_tests {
namespace {

using quorvel::test_support::MakeSpecialFiles;
using quorvel::test_support::ReleasePipeReader;
using quorvel::test_support::ReturnsWithin;

TEST(SpecialFiles, AreRefusedByBothDecodersWithoutWaiting) {
    quorvel::fixtures::TempDir dir;
    int socketFd = -1;
    const auto files = MakeSpecialFiles(dir.path(), socketFd);
    ASSERT_GE(files.size(), 5u);
    for (const char* name : {"flac", "mpeg"}) {
        DecoderPlugin plugin(name);
        ASSERT_TRUE(plugin.loaded());
        for (const auto& file : files) {
            bool opened = true;
            EXPECT_TRUE(ReturnsWithin([&] { opened = plugin.open(file.path) != nullptr; },
                                      [&] { ReleasePipeReader(file.path); }))
                << name << " blocked on the " << file.name;
            EXPECT_FALSE(opened) << name << " opened the " << file.name;
        }
    }
    if (socketFd >= 0) ::close(socketFd);
}

}  // namespace
}  // namespace decoder_tests
