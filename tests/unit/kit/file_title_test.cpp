// The title an untagged track goes by, from its path.
#include <gtest/gtest.h>

#include <string>

#include "kit/file_title.h"

namespace {

TEST(FileTitle, IsTheFileNameWithoutFolderOrExtension) {
    struct Case {
        std::string path;
        const char* title;
    };
    const Case cases[] = {
        {"/music/02 Intro.flac", "02 Intro"},
        {"C:\\music\\live.set.mp3", "live.set"},  // only the last dot part goes
        {"/music/noext", "noext"},
        {"/music/.flac", ".flac"},  // nothing but an extension: the name stays whole
        {"/music/trailing.", "trailing"},
        {"/music.d/untitled", "untitled"},  // a dot in a folder is no extension
        {"plain.wav", "plain"},
        {"", ""},
        {std::string("/cd/image.flac") + '\0' + "0:1000", "image"},  // a play address
    };
    for (const Case& c : cases) EXPECT_EQ(kit::FileTitle(c.path), c.title) << c.path;
}

}  // namespace
