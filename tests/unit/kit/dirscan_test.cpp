/*
 * Checks that kit::ScanDirectory lists one folder level only, filling a name and an isDirectory
 * flag for each child without entering subfolders, and that it returns false for a folder that
 * does not exist.
 */
#include "kit/dirscan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

TEST(DirScan, ListsFilesAndFoldersOneLevelWithDirectoryFlag) {
    fs::path root = fs::temp_directory_path() / "quorvel_dirscan_test";
    fs::remove_all(root);
    // "deeper" must not be listed: exactly two entries are expected.
    fs::create_directories(root / "sub dir" / "deeper");
    std::ofstream(root / "f\xC3\xA9.txt") << "x";

    std::vector<kit::DirEntry> entries;
    ASSERT_TRUE(kit::ScanDirectory(root.string(), entries));
    // Sorted because the test does not rely on the order the scan returns.
    std::sort(entries.begin(), entries.end(), [](auto& a, auto& b) { return a.name < b.name; });
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "f\xC3\xA9.txt");
    EXPECT_FALSE(entries[0].isDirectory);
    EXPECT_EQ(entries[1].name, "sub dir");
    EXPECT_TRUE(entries[1].isDirectory);

    std::vector<kit::DirEntry> none;
    EXPECT_FALSE(kit::ScanDirectory((root / "missing").string(), none));
    fs::remove_all(root);
}
