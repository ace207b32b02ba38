// Asking whether files can be read: regular readable files only, and the same answers when
// many paths are checked on several threads.
#include "kit/file_check.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

class FileCheck : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/qfilecheck_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        root_ = tmpl;
    }
    void TearDown() override { fs::remove_all(root_); }
    fs::path root_;
};

TEST_F(FileCheck, OnlyReadableRegularFilesCount) {
    const fs::path file = root_ / "a.flac", pipe = root_ / "pipe", link = root_ / "link";
    std::ofstream(file) << "x";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    fs::create_symlink(file, link);
    EXPECT_TRUE(kit::CanOpenForReading(file.string()));
    EXPECT_TRUE(kit::CanOpenForReading(link.string()));   // the file it names
    EXPECT_FALSE(kit::CanOpenForReading(pipe.string()));  // without waiting for a writer
    EXPECT_FALSE(kit::CanOpenForReading(root_.string()));
    EXPECT_FALSE(kit::CanOpenForReading((root_ / "missing").string()));
    EXPECT_FALSE(kit::CanOpenForReading(""));
    fs::remove(file);
    EXPECT_FALSE(kit::CanOpenForReading(link.string()));  // dangling
}

TEST_F(FileCheck, ManyPathsGetTheirOwnAnswersInOrder) {
    // Every kind of path, repeated past the batch sizes with a remainder: each batch answer
    // must be the single-path answer for that path.
    const fs::path file = root_ / "there.mp3", locked = root_ / "locked.flac";
    const fs::path pipe = root_ / "pipe", dangling = root_ / "dangling";
    std::ofstream(file) << "x";
    std::ofstream(locked) << "x";
    fs::permissions(locked, fs::perms::owner_write);  // no read bit, even for its owner
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    fs::create_symlink(root_ / "gone", dangling);
    const std::vector<std::string> kinds = {file.string(),
                                            locked.string(),
                                            pipe.string(),
                                            dangling.string(),
                                            root_.string(),
                                            "",
                                            (root_ / "missing").string()};
    std::vector<std::string> paths;
    for (int i = 0; i < 10007; ++i) paths.push_back(kinds[static_cast<size_t>(i) % kinds.size()]);
    const std::vector<char> readable = kit::CanOpenForReading(paths);
    ASSERT_EQ(readable.size(), paths.size());
    for (size_t i = 0; i < paths.size(); ++i)
        ASSERT_EQ(readable[i], kit::CanOpenForReading(paths[i])) << paths[i];
    EXPECT_TRUE(readable[0]);
    // Without read permission the file is unreadable, except for an administrator.
    EXPECT_EQ(readable[1], ::geteuid() == 0);
    EXPECT_TRUE(kit::CanOpenForReading(std::vector<std::string>{}).empty());
}

}  // namespace
