// Row blocks shared between stores (the list and its undo steps): a cell changed in one
// store leaves the other's as it was, a number rewritten in place leaves the other cells of
// the shared block alone, and the blocks are freed once, whichever store goes first. Both
// kinds of block: a block of its own and one carved from an arena.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <unordered_set>

#include "playlist/row_store.h"

namespace playlist {
namespace {

constexpr int kNumber = 1, kTitle = 2;

RowStore Rows(int count, bool carved) {
    RowStore rows;
    std::optional<RowArena> arena;
    if (carved) arena.emplace(size_t{1} << 16);
    for (int i = 0; i < count; ++i) {
        const std::string number = std::to_string(i + 1), title = "title " + std::to_string(i);
        const std::string path = "/music/" + title;
        CellViews cells{};
        cells[kNumber] = number;
        cells[kTitle] = title;
        cells[kPathCell] = path;
        if (carved)
            rows.append(cells, i, *arena);
        else
            rows.append(cells, i);
    }
    return rows;
}

TEST(RowSharing, ChangesInOneStoreLeaveTheOtherAsItWas) {
    for (bool carved : {false, true}) {
        SCOPED_TRACE(carved ? "carved" : "own blocks");
        std::optional<RowStore> live(Rows(3, carved));
        size_t bytes = 0;
        RowStore step = live->Share(&bytes);
        EXPECT_GT(bytes, 0u);
        std::unordered_set<const void*> seen;
        live->payloadBytes(seen);
        EXPECT_EQ(step.payloadBytes(seen), 3 * sizeof(void*)) << "no block counted twice";

        live->setCell(0, kTitle, "a much longer title than before, so the block grows");
        live->setCell(1, kTitle, "");
        live->permute({2, 0, 1});
        live->remove(0, 1);
        // Numbers rewritten in place, one growing into the spare room, one far beyond it.
        live->setNumber(0, kNumber, "1234567");
        live->setNumber(1, kNumber, std::string(40, '9'));
        live->setKey(0, 77);

        EXPECT_EQ(step.cell(0, kTitle), "title 0");
        EXPECT_EQ(step.cell(1, kTitle), "title 1");
        EXPECT_EQ(step.cell(2, kTitle), "title 2");
        for (int row = 0; row < 3; ++row)
            EXPECT_EQ(step.cell(row, kPathCell), "/music/title " + std::to_string(row));
        EXPECT_EQ(live->cell(0, kTitle), "a much longer title than before, so the block grows");
        EXPECT_EQ(live->cell(0, kNumber), "1234567");
        EXPECT_EQ(live->cell(1, kTitle), "");
        EXPECT_EQ(live->cell(1, kNumber), std::string(40, '9'));
        EXPECT_EQ(live->cell(1, kPathCell), "/music/title 1");

        // The live store goes first; the step's blocks live on, then go with it.
        live.reset();
        EXPECT_EQ(step.cell(2, kPathCell), "/music/title 2");
        RowStore copy = step.Copy();
        step.setCell(2, kTitle, "changed");
        EXPECT_EQ(copy.cell(2, kTitle), "title 2");
    }
}

}  // namespace
}  // namespace playlist
