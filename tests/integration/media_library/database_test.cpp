// The database file: damaged or foreign ones are moved aside and rebuilt, and a scan killed
// at any moment leaves a database that the next start completes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "audio_fixtures.h"
#include "library_harness.h"

namespace library_test {
namespace {

namespace fs = std::filesystem;
using quorvel::fixtures::ReadBytes;
using quorvel::fixtures::TempDir;
using quorvel::fixtures::Tone;
using quorvel::fixtures::WriteBytes;

// Opens the database at `path`, creating it when absent, and runs every statement in `sql`; true
// only when both the open and the run succeed. The close comes after a failed open too, because
// sqlite3_open can hand back a handle that still has to be freed, and a null handle is accepted.
bool Sql(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    const bool ok = sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
                    sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// Returns the first column of the first row as text: "(failed)" when the open, the prepare or the
// step fails or there is no row, and "" for a NULL value. The open is read-only, so looking at a
// file never creates or changes it.
std::string SqlText(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    sqlite3_stmt* statement = nullptr;
    std::string text = "(failed)";
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
        const unsigned char* value = sqlite3_column_text(statement, 0);
        text = value ? reinterpret_cast<const char*>(value) : "";
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return text;
}

// One way to spoil a library file; `name` becomes the suffix of the test's name.
struct DamageCase {
    const char* name;
    // Makes the bad file at `path`; `good` is a real library database to spoil.
    void (*make)(const std::string& path, const std::string& good);
};

// Each case must end with the file moved aside and rebuilt: bytes that are not SQLite at all, a
// sound SQLite file with some other table, a real library marked with a later user_version, a real
// library cut short, and a real library whose later pages are garbage.
const DamageCase kDamage[] = {
    {"NotSqlite", [](const std::string& path, const std::string&) {
         WriteBytes(path, quorvel::fixtures::RandomBytes(10000, 3));
     }},
    {"AnotherProgramsDatabase", [](const std::string& path, const std::string&) {
         Sql(path, "CREATE TABLE songs(name TEXT); INSERT INTO songs VALUES('x');");
     }},
    {"NewerSchema", [](const std::string& path, const std::string& good) {
         // copy_file fails if `path` exists; the settings folder is new, so it does not.
         fs::copy_file(good, path);
         Sql(path, "PRAGMA user_version=99;");
     }},
    {"Truncated", [](const std::string& path, const std::string& good) {
         std::vector<uint8_t> bytes = ReadBytes(good);
         // Keeps at most the first 4096 bytes; std::min leaves a shorter file whole.
         bytes.resize(std::min<size_t>(bytes.size(), 4096));
         WriteBytes(path, bytes);
     }},
    {"PagesOverwritten", [](const std::string& path, const std::string& good) {
         std::vector<uint8_t> bytes = ReadBytes(good);
         // The first 4096 bytes, which hold the SQLite header, stay as they were, so the file
         // still opens and the damage shows only when pages are read. Byte i becomes the low 8
         // bits of i*7: i=4096 gives 28672, which is 0, and i=4097 gives 7.
         for (size_t i = 4096; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7);
         WriteBytes(path, bytes);
     }},
};

class DamagedDatabaseTest : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedDatabaseTest, IsMovedAsideAndRebuilt) {
    ASSERT_TRUE(LoadPlugins());
    TempDir music, settings, spare;
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(quorvel::fixtures::WriteWavTone(music.file("t" + std::to_string(i) + ".wav"),
                                                    Tone(44100, 1, 440.0, 0.05)));
    // A real library of those files, closed cleanly, to spoil.
    {
        // Built in its own block so that this library is closed before its file is copied or read.
        auto library = OpenLibrary(spare.path());
        ASSERT_TRUE(library);
        ScanCounter scans(*library);
        library->setFolders(music.path().c_str());
        ASSERT_TRUE(scans.waitForScan(0));
    }
    // TRUNCATE folds the write-ahead log into the main file, so the .db file alone holds all 40
    // tracks when the cases copy or read it.
    ASSERT_TRUE(Sql(spare.file("quorvel_library.db"), "PRAGMA wal_checkpoint(TRUNCATE);"));
    const std::string path = settings.file("quorvel_library.db");
    GetParam().make(path, spare.file("quorvel_library.db"));
    // Kept to compare against the moved-aside copy byte for byte.
    const std::vector<uint8_t> bad = ReadBytes(path);

    auto library = OpenLibrary(settings.path());
    ASSERT_TRUE(library);
    ScanCounter scans(*library);
    library->setFolders(music.path().c_str());
    ASSERT_TRUE(scans.waitForScan(0));
    // lastProblem is expected to report the move.
    EXPECT_NE(std::string(library->lastProblem()).find("moved to"), std::string::npos)
        << library->lastProblem();
    // ".damaged-1" is the name the first moved-aside file gets.
    EXPECT_EQ(ReadBytes(path + ".damaged-1"), bad) << "the old file is kept as it was";
    // All 40 rows come back from the new scan, none from the spoiled file.
    EXPECT_EQ(Rows(*library).size(), 40u);
    EXPECT_EQ(SqlText(path, "PRAGMA integrity_check"), "ok");
}

// The case name ends the test's name, e.g.
// Damage/DamagedDatabaseTest.IsMovedAsideAndRebuilt/Truncated.
INSTANTIATE_TEST_SUITE_P(Damage, DamagedDatabaseTest, ::testing::ValuesIn(kDamage),
                         [](const auto& info) { return std::string(info.param.name); });

// The helper scans with slow tag reading and tells each commit on its output; it is killed
// after its second commit. A new open of the same library then ends with every file, and
// the file is sound at both moments.
TEST(KilledScanTest, NextStartFinishesTheScan) {
    ASSERT_TRUE(LoadPlugins());
    TempDir music, settings;
    constexpr int kFiles = 300;
    const std::string first = music.file("a/t0.wav");
    fs::create_directories(music.path() + "/a");
    ASSERT_TRUE(quorvel::fixtures::WriteWavTone(first, Tone(44100, 1, 440.0, 0.02)));
    for (int i = 1; i < kFiles; ++i) {
        const std::string path =
            music.path() + "/" + char('a' + i % 5) + "/t" + std::to_string(i) + ".wav";
        fs::create_directories(fs::path(path).parent_path());
        fs::copy_file(first, path);
    }

    int out[2];
    // The child's standard output is sent to the write end, so the parent reads the helper's
    // "commit" lines.
    ASSERT_EQ(::pipe(out), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // In the child, standard output becomes the pipe and the helper runs with a 40 ms tag delay;
    // _exit(127) runs only when execl fails.
    if (child == 0) {
        ::dup2(out[1], 1);
        ::close(out[0]);
        ::execl(SCAN_HELPER, SCAN_HELPER, settings.path().c_str(), music.path().c_str(), "40",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    // Read line by line from the read end; fclose later closes that descriptor too.
    FILE* lines = ::fdopen(out[0], "r");
    char line[256];
    int commits = 0;
    // rfind(..., 0) == 0 is a prefix test. The loop stops at the second commit, or earlier at end
    // of file if the helper quits.
    while (commits < 2 && std::fgets(line, sizeof line, lines))
        if (std::string(line).rfind("commit", 0) == 0) ++commits;
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    std::fclose(lines);
    // Fewer than 2 commits means the loop ended on end of file.
    ASSERT_EQ(commits, 2) << "the helper ended before its second commit";
    // Confirms that the child died by the signal and did not exit on its own.
    ASSERT_TRUE(WIFSIGNALED(status));

    const std::string db = settings.file("quorvel_library.db");
    EXPECT_EQ(SqlText(db, "PRAGMA integrity_check"), "ok");
    // std::stoi throws if SqlText returned "(failed)".
    const int partial = std::stoi(SqlText(db, "SELECT count(*) FROM tracks"));
    EXPECT_LT(partial, kFiles) << "the kill came after the scan";

    auto library = OpenLibrary(settings.path());
    ASSERT_TRUE(library);
    // An empty problem means the partial file was accepted and not moved aside.
    EXPECT_STREQ(library->lastProblem(), "");
    {
        ScanCounter scans(*library);
        library->setFolders(music.path().c_str());
        ASSERT_TRUE(scans.waitForScan(0));
        EXPECT_EQ(Rows(*library).size(), static_cast<size_t>(kFiles));
    }
    // Closes the library, so the last check sees the file as it is left.
    library.reset();
    EXPECT_EQ(SqlText(db, "PRAGMA integrity_check"), "ok");
}

}  // namespace
}  // namespace library_test
