// Reading the shipped text files: whole files, and no wait on things that are no files.
#include "kit/text_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "kit/text_editor.h"
#include "text_files.h"

namespace {

namespace fs = std::filesystem;

TEST(TextFile, ReadsRegularFilesWholeAndRefusesTheRest) {
    char tmpl[] = "/tmp/qtextfile_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    const fs::path folder = tmpl;
    const std::string bytes = std::string("a\0b\xff", 4) + std::string(200000, 'x');
    quorvel::test_support::WriteText((folder / "file.txt").string(), bytes);
    ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);

    std::string text = "old";
    EXPECT_TRUE(kit::ReadTextFile((folder / "file.txt").string(), text));
    EXPECT_EQ(text, bytes);
    // A pipe without a writer would block a reader for ever; it is refused instead.
    for (const char* name : {"pipe", "missing", "."}) {
        text = "old";
        EXPECT_FALSE(kit::ReadTextFile((folder / name).string(), text)) << name;
        EXPECT_EQ(text, "") << name;
    }
    fs::remove_all(folder);
}

TEST(TextFile, SplitsLinesAtNewlinesWithTabsExpandedAndBadBytesReplaced) {
    const kit::TextLines text = kit::SplitTextLines("one\r\ntwo\tx\n\t\xff\nlast");
    ASSERT_EQ(text.lines.size(), 4u);
    EXPECT_EQ(text.lines[0], "one");
    EXPECT_EQ(text.lines[1], "two     x");
    EXPECT_EQ(text.lines[2], QString::fromUtf8("        \xEF\xBF\xBD"));
    EXPECT_EQ(text.lines[3], "last");
    EXPECT_EQ(text.widestLine, 9);
    EXPECT_EQ(kit::SplitTextLines("").lines.size(), 1u);
}

}  // namespace
