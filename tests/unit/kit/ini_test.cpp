/*
 * Tests reading and writing a settings file through kit::IniReadString, kit::IniReadInt and
 * kit::IniWriteString. Each test works on its own file in its own temporary folder, puts text in
 * byte for byte and reads it back the same way. Reads match sections and keys without regard to
 * case and trim spaces; the first duplicate key and the first occurrence of a section win. Writes
 * keep every other line, its line endings and the byte order mark. A write either replaces the
 * whole file or fails, leaving the old file as it was and no extra file in the folder.
 */
#include "kit/ini.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <climits>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "kit/dirscan.h"

namespace fs = std::filesystem;

namespace {

class IniTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Naming the folder after the test keeps tests from sharing or removing each other's
        // files.
        dir_ = fs::temp_directory_path() /
               ("quorvel_ini_" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        path_ = (dir_ / "quorvel.ini").string();
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Binary mode, so "\r\n" and other bytes reach the file exactly as given.
    void Put(const std::string& text) { std::ofstream(path_, std::ios::binary) << text; }
    std::string Get() const {
        std::ifstream in(path_, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // After any write this should be 1: a second entry would be a leftover temporary file.
    size_t EntriesInFolder() const {
        std::vector<kit::DirEntry> entries;
        kit::ScanDirectory(dir_.string(), entries);
        return entries.size();
    }

    fs::path dir_;
    std::string path_;
};

const char* const kSample =
    "; settings of the player\n"
    "[quorvel]\n"
    "main_wnd_x=10\n"
    "  Main_Wnd_Y =  -20  \n"
    "# a comment=not a key\n"
    "this line is malformed\n"
    "=no key\n"
    "[broken\n"
    "volume_db=-3.50\n"
    "empty=\n"
    "dup=first\n"
    "dup=second\n"
    "\n"
    "[ Preferences ]\n"
    "music_paths=/m\xC3\xBCsic/a;/b;\n"
    "[quorvel]\n"
    "late=ignored\n";

TEST_F(IniTest, ReadStringFindsValuesCaseInsensitivelyAndSkipsMalformedLines) {
    Put(kSample);
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    } cases[] = {
        {"quorvel", "main_wnd_x", "10"},
        {"QUORVEL", "MAIN_WND_Y", "-20"},     // case and spaces around key and value
        {"quorvel", "volume_db", "-3.50"},    // "[broken" is not a section header
        {"quorvel", "# a comment", "<def>"},  // comments hold no keys
        {"quorvel", "this line is malformed", "<def>"},
        {"quorvel", "empty", ""},     // present but empty is not the default
        {"quorvel", "dup", "first"},  // the first of duplicates wins
        {"preferences", "music_paths", "/m\xC3\xBCsic/a;/b;"},
        {"preferences", "main_wnd_x", "<def>"},  // keys belong to their own section
        {"quorvel", "late", "<def>"},            // a repeated section is not merged
        {"missing", "main_wnd_x", "<def>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kit::IniReadString(path_, c.section, c.key, "<def>"), c.expected)
            << c.section << "/" << c.key;
}

// Leading spaces and one pair of quotes are skipped, then a signed decimal prefix is read and
// clamped to int: "12abc" gives 12, "0x10" stops at the x and gives 0, and twenty nines give
// INT_MAX.
TEST_F(IniTest, ReadIntParsesSignedDecimalPrefixElseZero) {
    struct Case {
        const char* text;
        int expected;
    } cases[] = {
        {"42", 42},
        {"-7", -7},
        {"+3", 3},
        {"12abc", 12},
        {"abc", 0},  // present but not a number: 0, not the default
        {"", 0},
        {"-", 0},
        {"\"5\"", 5},  // one pair of quotes is removed
        {"'-6'", -6},
        {"0x10", 0},
        {" 5 ", 5},
        {"2147483647", INT_MAX},
        {"99999999999999999999", INT_MAX},
        {"-99999999999999999999", INT_MIN},
    };
    for (const Case& c : cases) {
        Put(std::string("[s]\nk=") + c.text + "\n");
        EXPECT_EQ(kit::IniReadInt(path_, "s", "k", 99), c.expected) << '"' << c.text << '"';
    }
    // Only a missing key or a missing file yields the default; a present value that is not a
    // number yields 0.
    EXPECT_EQ(kit::IniReadInt(path_, "s", "other", 50), 50);
    EXPECT_EQ(kit::IniReadInt((dir_ / "none.ini").string(), "s", "k", -1), -1);
}

TEST_F(IniTest, ReadStripsOnePairOfMatchingQuotesAndWriteRoundTripsQuotedValues) {
    // Only a matching outer pair is stripped: d has four quotes and keeps the inner two, f keeps
    // its inner single quotes, and c's mismatched ends stay.
    Put("[s]\na=\"Null\"\nb='x'\nc=\"x'\nd=\"\"\"\"\ne=\"\nf=''y''\n");
    EXPECT_EQ(kit::IniReadString(path_, "s", "a", ""), "Null");
    EXPECT_EQ(kit::IniReadString(path_, "s", "b", ""), "x");
    EXPECT_EQ(kit::IniReadString(path_, "s", "c", ""), "\"x'");  // not a matching pair
    EXPECT_EQ(kit::IniReadString(path_, "s", "d", ""), "\"\"");
    EXPECT_EQ(kit::IniReadString(path_, "s", "e", ""), "\"");  // one quote is no pair
    EXPECT_EQ(kit::IniReadString(path_, "s", "f", ""), "'y'");
    // Reading strips one quote pair, so a written value that starts and ends with quotes must
    // still read back unchanged.
    for (const char* value : {"\"quoted\"", "'single'", "\"\"", "plain"}) {
        ASSERT_TRUE(kit::IniWriteString(path_, "s", "w", value));
        EXPECT_EQ(kit::IniReadString(path_, "s", "w", ""), value);
    }
}

TEST_F(IniTest, WriteFailsAndKeepsFileThatCannotBeReadOrWritten) {
    // A settings "file" that is a folder cannot be read whole: nothing replaces it.
    fs::create_directories(path_);
    EXPECT_FALSE(kit::IniWriteString(path_, "a", "x", "2"));
    EXPECT_TRUE(fs::is_directory(path_));
    EXPECT_EQ(kit::IniReadString(path_, "a", "x", "<def>"), "<def>");
    fs::remove_all(path_);

    // A read-only file stays as it is, even for the superuser.
    Put("[a]\nx=1\ny=2\n");
    // Without a write bit the write must fail even as root, leaving the contents and the single
    // folder entry unchanged.
    fs::permissions(path_, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_FALSE(kit::IniWriteString(path_, "a", "x", "9"));
    EXPECT_EQ(Get(), "[a]\nx=1\ny=2\n");
    EXPECT_EQ(EntriesInFolder(), 1u);
    // With write permission back, the same write succeeds and replaces x on its own line, keeping
    // y.
    fs::permissions(path_, fs::perms::owner_all);
    EXPECT_TRUE(kit::IniWriteString(path_, "a", "x", "9"));
    EXPECT_EQ(Get(), "[a]\nx=9\ny=2\n");
}

TEST_F(IniTest, ReadHandlesCrLfAndByteOrderMark) {
    Put("\xEF\xBB\xBF[s]\r\nk=v\r\nn=-4\r\n");
    EXPECT_EQ(kit::IniReadString(path_, "s", "k", ""), "v");
    EXPECT_EQ(kit::IniReadInt(path_, "s", "n", 0), -4);
}

// A key is matched in any case but written as given ("X=9" replaces "x=1"). A new key goes after
// the last non-blank line of its section, and a new section goes at the end. A CRLF file gets a
// CRLF line, a trailing lone CR gets a "\n" added, and an empty value still writes "x=".
TEST_F(IniTest, WriteKeepsEveryOtherLineAndOrder) {
    struct Case {
        const char* name;
        const char* before;  // null: no file
        const char* section;
        const char* key;
        const char* value;
        const char* after;
    } cases[] = {
        {"creates file", nullptr, "quorvel", "repeat", "1", "[quorvel]\nrepeat=1\n"},
        {"replaces in place", "; c\n[a]\nx=1\n# keep\ny=2\n[b]\nx=3\n", "A", "X", "9",
         "; c\n[a]\nX=9\n# keep\ny=2\n[b]\nx=3\n"},
        {"adds after last line of section", "[a]\nx=1\n\n[b]\nz=0\n", "a", "new", "v",
         "[a]\nx=1\nnew=v\n\n[b]\nz=0\n"},
        {"adds section at end without final newline", "[a]\nx=1", "b", "k", "v",
         "[a]\nx=1\n[b]\nk=v\n"},
        {"keeps crlf and bom", "\xEF\xBB\xBF[a]\r\nx=1\r\n", "a", "y", "2",
         "\xEF\xBB\xBF[a]\r\nx=1\r\ny=2\r\n"},
        {"adds to section ending in a lone cr", "[a]\nx=1\r", "a", "y", "2", "[a]\nx=1\r\ny=2\n"},
        {"adds section after a lone cr", "[a]\r", "b", "k", "v", "[a]\r\n[b]\nk=v\n"},
        {"keeps malformed lines", "[a]\ngarbage\nx=1\n", "a", "x", "", "[a]\ngarbage\nx=\n"},
        {"utf-8 value", "", "p", "music_paths", "/h\xC3\xA9/\xE2\x99\xAA;",
         "[p]\nmusic_paths=/h\xC3\xA9/\xE2\x99\xAA;\n"},
    };
    for (const Case& c : cases) {
        // Removed first so that a null before really means no file, while "" means an empty file.
        fs::remove(path_);
        if (c.before) Put(c.before);
        EXPECT_TRUE(kit::IniWriteString(path_, c.section, c.key, c.value)) << c.name;
        EXPECT_EQ(Get(), c.after) << c.name;
        EXPECT_EQ(kit::IniReadString(path_, c.section, c.key, "<def>"), c.value) << c.name;
    }
    EXPECT_EQ(EntriesInFolder(), 1u);  // no temporary file left behind
}

// A line break in a value or key, an "=" in a key, or an empty key would change the file's
// structure, so each write fails and the file stays as it was.
TEST_F(IniTest, WriteRefusesLineBreaksThatWouldInjectLines) {
    Put("[a]\nx=1\n");
    EXPECT_FALSE(kit::IniWriteString(path_, "a", "x", "v\n[evil]\ny=2"));
    EXPECT_FALSE(kit::IniWriteString(path_, "a", "k\r", "v"));
    EXPECT_FALSE(kit::IniWriteString(path_, "a", "k=j", "v"));
    EXPECT_FALSE(kit::IniWriteString(path_, "a", "", "v"));
    EXPECT_EQ(Get(), "[a]\nx=1\n");
}

TEST_F(IniTest, FailedWriteReturnsFalseAndLeavesOldFileIntact) {
    // A folder that cannot exist: its parent is a regular file (works even as root).
    std::string blocked = (dir_ / "quorvel.ini" / "sub.ini").string();
    Put("[a]\nx=1\n");
    EXPECT_FALSE(kit::IniWriteString(blocked, "a", "x", "2"));

    // A full disk, simulated with a file-size limit that root is also subject to.
    std::string big(4096, 'z');
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    // SIGXFSZ is ignored so that passing the 64-byte limit makes the write fail with an error
    // instead of ending the test process.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool written = kit::IniWriteString(path_, "a", "x", big);
    // Both the limit and the handler are restored before any check, so a failed check cannot leave
    // later writes limited.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(written);
    EXPECT_EQ(Get(), "[a]\nx=1\n");
    // The old contents survive the 4096-byte write, and no partly written or temporary file
    // remains.
    EXPECT_EQ(EntriesInFolder(), 1u);
}

}  // namespace
