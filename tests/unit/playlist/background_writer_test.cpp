// Writing the autosaved playlist on a background thread: writes land in order, only the
// newest of those waiting is written, and a failed write keeps the previous file.
#include "playlist/background_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "audio_fixtures.h"
#include "playlist/playlist_reader.h"
#include "playlist/playlist_writer.h"

namespace playlist {
namespace {

using quorvel::fixtures::TempDir;

RowStore Rows(int count, const std::string& prefix) {
    RowStore rows;
    for (int i = 0; i < count; ++i) {
        CellTexts cells;
        cells[0] = "FLAC";
        cells[static_cast<size_t>(kColumnCount - 2)] = prefix + std::to_string(i) + ".flac";
        rows.append(cells, i);
    }
    return rows;
}

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(BackgroundPlaylistWriter, CopiesAreWrittenInOrderAndTheNewestWaitingOneWins) {
    TempDir dir;
    const std::string path = dir.file("quorvel.qpl");
    RowStore live = Rows(20000, "/music/first/");
    {
        BackgroundPlaylistWriter writer;
        writer.Write(path, live.Copy());
        // The copy is the writer's: the rows may change at once.
        live = Rows(3, "/music/second/");
        writer.Write(path, live.Copy());
        live = Rows(2, "/music/third/");
        writer.Write(path, live.Copy());
        writer.Wait();
        // Those still waiting when a newer one came were replaced by it.
        EXPECT_GE(writer.written(), 1);
        EXPECT_EQ(writer.failed(), 0);
        ASSERT_TRUE(WritePlaylistFile(dir.file("expected.qpl"), live));
        EXPECT_EQ(Slurp(path), Slurp(dir.file("expected.qpl")));

        // The destructor still writes what was handed over last.
        live = Rows(1, "/music/last/");
        writer.Write(path, live.Copy());
    }
    ASSERT_TRUE(WritePlaylistFile(dir.file("expected.qpl"), live));
    EXPECT_EQ(Slurp(path), Slurp(dir.file("expected.qpl")));
}

TEST(BackgroundPlaylistWriter, FailedWriteIsCountedAndTheNextOneStillLands) {
    TempDir dir;
    BackgroundPlaylistWriter writer;
    writer.Write(dir.file("no/such/folder/quorvel.qpl"), Rows(2, "/a/"));
    writer.Wait();
    writer.Write(dir.file("quorvel.qpl"), Rows(2, "/a/"));
    writer.Wait();
    EXPECT_EQ(writer.written(), 2);
    EXPECT_EQ(writer.failed(), 1);
    EXPECT_TRUE(std::filesystem::exists(dir.file("quorvel.qpl")));
}

TEST(RowStoreCopy, HoldsTheSameCellsAndKeysIndependently) {
    RowStore rows = Rows(3, "/x/");
    rows.setCell(1, 2, std::string(kMaxCellBytes, 't'));
    RowStore copy = rows.Copy();
    rows.setCell(0, 0, "changed");
    ASSERT_EQ(copy.size(), 3);
    EXPECT_EQ(copy.cell(0, 0), "FLAC");
    EXPECT_EQ(copy.cell(1, 2), std::string(kMaxCellBytes, 't'));
    EXPECT_EQ(copy.cell(2, kColumnCount - 2), "/x/2.flac");
    EXPECT_EQ(copy.key(2), 2);
}

}  // namespace
}  // namespace playlist
