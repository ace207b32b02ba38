/*
 * Checks how the program finds its folders from the executable path and the config and home
 * values. FixProgramFolders chooses a portable settings folder inside the program folder only when
 * a folder named exactly "portable" is there; otherwise it uses a per-user "Quorvel" folder under
 * the root UserConfigRoot derives, creating it. FolderOfPath keeps a path up to and including its
 * last slash or backslash. Each fixture test works in a fresh temporary folder removed on
 * teardown.
 */
#include "app/settings_folders.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

class SettingsFoldersTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp replaces the X's in place with a unique name and creates the folder; exe_ names
        // a file under prog that is never created.
        char tmpl[] = "/tmp/qfold_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        fs::create_directories(root_ / "prog");
        exe_ = (root_ / "prog" / "quorvel").string();
    }
    void TearDown() override { fs::remove_all(root_); }

    fs::path root_;
    std::string exe_;
};

TEST_F(SettingsFoldersTest, OnlyAFolderNamedExactlyPortableSelectsPortableMode) {
    std::string prog = (root_ / "prog").string() + "/";
    std::string config = (root_ / "cfg").string();
    struct Case {
        const char* name;
        void (*make)(const fs::path& prog);
        bool portable;
    } cases[] = {
        {"nothing", [](const fs::path&) {}, false},
        {"capitalised folder", [](const fs::path& p) { fs::create_directory(p / "Portable"); },
         false},
        {"file named portable", [](const fs::path& p) { std::ofstream(p / "portable") << "x"; },
         false},
        {"folder named portable", [](const fs::path& p) { fs::create_directory(p / "portable"); },
         true},
    };
    for (const Case& c : cases) {
        // The prog folder is rebuilt for each case, so a folder or file made by one case cannot
        // affect the next.
        fs::remove_all(root_ / "prog");
        fs::create_directories(root_ / "prog");
        c.make(root_ / "prog");
        ProgramFolders f;
        ASSERT_TRUE(FixProgramFolders(exe_, config.c_str(), nullptr, f)) << c.name;
        EXPECT_EQ(f.programFolder, prog) << c.name;
        std::string expected = c.portable ? prog + "portable/" : config + "/Quorvel/";
        EXPECT_EQ(f.settingsFolder, expected) << c.name;
        EXPECT_EQ(f.settingsPath, expected + "quorvel.ini") << c.name;
    }
    EXPECT_TRUE(fs::is_directory(config + "/Quorvel"));  // created when used
}

TEST_F(SettingsFoldersTest, PerUserFolderComesFromXdgConfigHomeElseHome) {
    // A config root is used only if it is absolute and non-empty; otherwise home + "/.config";
    // with no usable home the result is empty.
    EXPECT_EQ(UserConfigRoot("/x/cfg", "/home/u"), "/x/cfg");
    EXPECT_EQ(UserConfigRoot(nullptr, "/home/u"), "/home/u/.config");
    EXPECT_EQ(UserConfigRoot("", "/home/u"), "/home/u/.config");
    EXPECT_EQ(UserConfigRoot("relative", "/home/u"), "/home/u/.config");  // must be absolute
    EXPECT_EQ(UserConfigRoot(nullptr, nullptr), "");
    EXPECT_EQ(UserConfigRoot(nullptr, ""), "");

    ProgramFolders f;
    // Neither a config root nor a home gives no root, so the call fails.
    EXPECT_FALSE(FixProgramFolders(exe_, nullptr, nullptr, f));
    std::string home = (root_ / "home").string();
    ASSERT_TRUE(FixProgramFolders(exe_, nullptr, home.c_str(), f));
    EXPECT_EQ(f.settingsFolder, home + "/.config/Quorvel/");
    EXPECT_TRUE(fs::is_directory(home + "/.config/Quorvel"));
}

TEST(ProgramFolder, IsTheExecutablePathCutAfterItsLastSeparator) {
    EXPECT_EQ(FolderOfPath("/opt/quorvel/quorvel"), "/opt/quorvel/");
    EXPECT_EQ(FolderOfPath("C:\\A\\B\\x.exe"), "C:\\A\\B\\");
    // Either separator counts, whichever comes last: "/a\\b/c" cuts after the final slash.
    EXPECT_EQ(FolderOfPath("/a\\b/c"), "/a\\b/");
    // A path with no separator gives an empty folder.
    EXPECT_EQ(FolderOfPath("quorvel"), "");
}

}  // namespace
