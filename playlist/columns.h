// The fixed table of the playlist's 18 columns. A column's position in this table is the
// index of its cell in every row; the user may reorder columns on screen, which changes only
// the display order, never this table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace playlist {

inline constexpr int kColumnCount = 18;

struct PlaylistColumn {
    int32_t commandId;      // identity; the id of its item in the header menu
    const char* title;      // header text
    int16_t defaultWidth;   // pixels
    int32_t alignment;      // 0 left, 1 right
    int32_t sortDirection;  // +1 at creation; -1 means the next sort is descending
    int32_t numeric;        // non-zero: sorting compares the values the texts show
    bool shownByDefault;    // part of the default column set
    const char* key;        // the key that carries the cell in a playlist file
    int32_t sortCommandId;  // the id of its item in the sort menu
};

using ColumnTable = std::array<PlaylistColumn, kColumnCount>;

// A fresh table in position order, every sort direction at +1.
ColumnTable MakeColumnTable();

// The file key of the column at `position` (0..17).
const char* ColumnKey(int position);

// Position of the column with `commandId`, or 0 when no column has it.
int ColumnByCommand(int32_t commandId);
// Position of the column whose sort-menu item is `sortCommandId`, or -1.
int ColumnBySortCommand(int32_t sortCommandId);
// Position of the column whose file key is `key` (ASCII case ignored), or -1. A reader of
// lines written in table order passes the position it expects as `likely`, tried first.
int ColumnByKey(const char* key, size_t length, int likely = -1);

// Command ids of the columns other code looks up.
inline constexpr int32_t kTypeColumnId = 40149;
inline constexpr int32_t kNumberColumnId = 40164;
inline constexpr int32_t kTitleColumnId = 40150;
inline constexpr int32_t kFilePathColumnId = 40161;

}  // namespace playlist
