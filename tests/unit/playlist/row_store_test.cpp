// Rows carved from one arena (a large paste) behave as rows with blocks of their own: their
// cells grow and shrink, they are copied, moved and freed in any order and on any thread,
// and the arena may be gone long before them.
#include "playlist/row_store.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace playlist {
namespace {

constexpr int kTitle = 2, kNumber = 1;

// `count` rows carved from one arena of `arenaBytes`; the arena is gone on return.
RowStore CarvedRows(int count, size_t arenaBytes) {
    RowStore rows;
    RowArena arena(arenaBytes);
    for (int i = 0; i < count; ++i) {
        const std::string title = "title " + std::to_string(i);
        const std::string number = std::to_string(i + 1);
        CellViews cells{};
        cells[0] = "FLAC";
        cells[kNumber] = number;
        cells[kTitle] = title;
        rows.append(cells, i, arena);
    }
    return rows;
}

void ExpectRow(const RowStore& rows, int row, const std::string& title, const std::string& number) {
    EXPECT_EQ(rows.cell(row, 0), "FLAC") << row;
    EXPECT_EQ(rows.cell(row, kNumber), number) << row;
    EXPECT_EQ(rows.cell(row, kTitle), title) << row;
    EXPECT_EQ(rows.cell(row, kPathCell), "") << row;
}

TEST(RowArena, CarvedRowsKeepTheirCellsThroughEditsCopiesAndMoves) {
    // A roomy arena, and one too small for all rows (the rest get blocks of their own).
    for (const size_t arenaBytes : {size_t{1} << 20, size_t{300}}) {
        SCOPED_TRACE(arenaBytes);
        RowStore rows = CarvedRows(100, arenaBytes);
        ASSERT_EQ(rows.size(), 100);
        for (int i = 0; i < 100; ++i)
            ExpectRow(rows, i, "title " + std::to_string(i), std::to_string(i + 1));

        rows.setCell(0, kNumber, "12");                   // grows a little: in place
        rows.setCell(1, kTitle, std::string(3000, 't'));  // outgrows its room: moves out
        rows.setCell(2, kTitle, "t");  // shrinks, then grows back past the old size
        rows.setCell(2, kTitle, "title 2 and more");
        rows.setCell(3, kTitle, rows.cell(3, kTitle).substr(2));  // from its own text
        ExpectRow(rows, 0, "title 0", "12");
        EXPECT_EQ(rows.cell(1, kTitle).size(), kMaxCellBytes);
        ExpectRow(rows, 2, "title 2 and more", "3");
        ExpectRow(rows, 3, "tle 3", "4");
        ExpectRow(rows, 4, "title 4", "5");  // its neighbours untouched

        RowStore copy = rows.Copy();
        rows.remove(0, 50);
        std::vector<int> reverse(50);
        for (int i = 0; i < 50; ++i) reverse[static_cast<size_t>(i)] = 49 - i;
        rows.permute(reverse);
        ExpectRow(copy, 99, "title 99", "100");
        ExpectRow(rows, 0, "title 99", "100");
        ExpectRow(rows, 49, "title 50", "51");
        RowStore moved;
        moved.insertBlock(0, std::move(copy));
        ExpectRow(moved, 4, "title 4", "5");
    }
}

TEST(RowArena, RowsMayBeFreedOnAnotherThreadAfterTheArena) {
    RowStore rows = CarvedRows(1000, size_t{1} << 20);
    std::thread([&] { rows.clear(); }).join();
    EXPECT_TRUE(rows.empty());
}

TEST(RowArena, ALargeCopyTakesOneArenaAndStaysIndependent) {
    RowStore rows;
    const std::string filler(300, 'f');
    for (int i = 0; i < 5000; ++i) {  // about 1.5 MB: copied into an arena
        CellTexts cells;
        cells[0] = "FLAC";
        cells[kTitle] = "title " + std::to_string(i);
        cells[kPathCell] = "/m/" + filler + std::to_string(i);
        rows.append(cells, i);
    }
    RowStore copy = rows.Copy();
    rows.setCell(7, kTitle, "changed after the copy");
    rows.clear();
    ASSERT_EQ(copy.size(), 5000);
    for (int i = 0; i < 5000; i += 499) {
        EXPECT_EQ(copy.cell(i, kTitle), "title " + std::to_string(i));
        EXPECT_EQ(copy.cell(i, kPathCell), "/m/" + filler + std::to_string(i));
        EXPECT_EQ(copy.key(i), i);
    }
    copy.setCell(7, kTitle, "the copy's own edit, longer than its room");
    EXPECT_EQ(copy.cell(7, kTitle), "the copy's own edit, longer than its room");
    EXPECT_EQ(copy.cell(8, kTitle), "title 8");
    std::thread([&] { copy.clear(); }).join();  // as the writer thread frees it
}

}  // namespace
}  // namespace playlist
