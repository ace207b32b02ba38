#include "app/leftover_files.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

TEST(LeftoverFilesTest, OnlyTheProgramsOwnTemporaryFilesInTheSettingsFolderGo) {
    char tmpl[] = "/tmp/qleft_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    const fs::path root = tmpl;
    const fs::path folder = root / "settings";
    fs::create_directories(folder / "sub");

    struct Case {
        const char* name;
        bool leftover;
    } cases[] = {
        {"quorvel.ini.tmp4242_0", true},    // the settings store
        {"quorvel.ini.tmp17_12", true},     //
        {"quorvel.ini.tmpa9Zk3Q", true},    // the output plugins' settings writer
        {"quorvel.qpl.QwErTy", true},       // Qt's save file of the autosave
        {"replaygain_cache.txt.aBcDeF", true},  // and of the loudness cache
        {"replaygain_cache.txt.backup", false},  //
        {"quorvel.ini", false},             // the real files
        {"quorvel.qpl", false},             //
        {"quorvel.qpl.unreadable", false},  // an autosave kept aside
        {"quorvel.qpl.backup", false},      // copies the user made
        {"quorvel.ini.backup", false},      //
        {"quorvel.ini.tmp", false},         //
        {"quorvel.ini.tmp_old", false},     //
        {"quorvel.ini.tmp12_", false},      //
        {"quorvel.qpl.QwErT", false},       // not six letters
        {"quorvel.qpl.QwErTy1", false},     //
        {"quorvel.qpl.Qw3rTy", false},      //
        {"my.quorvel.qpl.QwErTy", false},   // other names
        {"quorvel.wav.tmp12_0", false},     //
        {"playlist.qpl.AbCdEf", false},     //
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsLeftoverTempName(c.name), c.leftover) << c.name;
        std::ofstream(folder / c.name) << "data";
    }
    // Names that match but are not plain files of ours, and a match in another folder.
    std::ofstream(root / "users_file") << "keep";
    fs::create_symlink(root / "users_file", folder / "quorvel.ini.tmp1_1");
    fs::create_directory(folder / "quorvel.qpl.AbCdEf");
    std::ofstream(folder / "sub" / "quorvel.qpl.AbCdEf") << "data";

    EXPECT_EQ(RemoveLeftoverTempFiles(folder.string() + "/"), 5);
    for (const Case& c : cases) EXPECT_EQ(fs::exists(folder / c.name), !c.leftover) << c.name;
    EXPECT_TRUE(fs::is_symlink(folder / "quorvel.ini.tmp1_1"));
    EXPECT_TRUE(fs::exists(root / "users_file"));
    EXPECT_TRUE(fs::is_directory(folder / "quorvel.qpl.AbCdEf"));
    EXPECT_TRUE(fs::exists(folder / "sub" / "quorvel.qpl.AbCdEf"));
    EXPECT_EQ(RemoveLeftoverTempFiles((root / "missing").string() + "/"), 0);
    fs::remove_all(root);
}

}  // namespace
