// The pool that reads rows ahead: whatever order its threads finish in, the rows come out
// in the order the files went in, unreadable files among them.
#include "playlist/row_reader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <thread>

#include "fake_tags.h"
#include "playlist/columns.h"

namespace playlist {
namespace {

// Reads every path but those ending in "x", after a pause that differs from file to file,
// so that the threads overtake each other.
quorvel::TagReader* SlowTags(const char* path) {
    std::string p = path;
    thread_local std::mt19937 random(std::hash<std::thread::id>()(std::this_thread::get_id()));
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 300));
    if (p.back() == 'x') return nullptr;
    testing::FakeTagValues values;
    values.filePath = p;
    return new testing::FakeTags(values);
}

std::vector<std::string> Paths(int first, int count) {
    std::vector<std::string> paths;
    for (int i = first; i < first + count; ++i)
        paths.push_back("/m/" + std::to_string(i) + (i % 7 == 3 ? ".x" : ".flac"));
    return paths;
}

std::vector<std::string> TakeAll(RowReader& reader, size_t count) {
    std::vector<ReadRow> rows;
    while (rows.size() < count) reader.Take(rows, std::chrono::milliseconds(50));
    std::vector<std::string> taken;
    static const int column = ColumnByCommand(kFilePathColumnId);
    for (const ReadRow& row : rows) {
        EXPECT_EQ(row.cells.has_value(), row.path.back() != 'x') << row.path;
        if (row.cells) {
            EXPECT_EQ((*row.cells)[static_cast<size_t>(column)], row.path);
        }
        taken.push_back(row.path);
    }
    return taken;
}

TEST(RowReader, HandsOutRowsInTheOrderPushedWhateverTheThreadsDo) {
    RowReader reader(SlowTags, 4);
    std::vector<std::string> paths = Paths(0, 500), more = Paths(500, 100);
    reader.Push(paths);
    reader.Push(more);
    paths.insert(paths.end(), more.begin(), more.end());
    EXPECT_EQ(TakeAll(reader, paths.size()), paths);
    EXPECT_EQ(reader.Pending(), 0u);
}

TEST(RowReader, DroppedFilesNeverComeOutAndLaterOnesDo) {
    RowReader reader(SlowTags, 3);
    reader.Push(Paths(0, 400));
    std::vector<ReadRow> some;
    reader.Take(some, std::chrono::milliseconds(50));
    reader.Drop();
    EXPECT_EQ(reader.Pending(), 0u);
    const std::vector<std::string> later = Paths(1000, 50);
    reader.Push(later);
    EXPECT_EQ(TakeAll(reader, later.size()), later);
}

}  // namespace
}  // namespace playlist
