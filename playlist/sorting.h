// Sorting the playlist by a column, reversing it and putting it in random order. Each ends
// like every change of rows: the PathList rebuilt, the current item followed to its new row,
// the rows renumbered. The queue holds paths and needs nothing.
//
// UI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <random>
#include <string_view>
#include <vector>

#include "playlist/columns.h"

namespace playlist {

class Playlist;

// The column last sorted by and each column's direction: +1 means its next sort is
// ascending, -1 descending. They live as long as the playlist window and are not stored.
struct SortState {
    SortState() { directions.fill(1); }
    int sortColumn = 0;
    std::array<int32_t, kColumnCount> directions;
};

// Sorts the rows by the column at `position` (0..17; others are ignored), then flips that
// column's direction: the first sort of a column is ascending, the next descending, and so
// on, each column on its own. The "#" column always sorts descending. Rows that compare
// equal keep their order. The menu, the header click and the command all come here.
void SortByColumn(Playlist& list, int position);
// Reverses the rows (a descending sort by "#").
void Reverse(Playlist& list);
// Puts the rows in a random order drawn from a newly seeded generator.
void Randomize(Playlist& list);

// The value a numeric cell shows, by which its column sorts: leading white space, an
// optional sign, then a number with an optional fraction after a "." ("0.12 MB" is 0.12),
// followed by ":"-separated groups of a time ("3:45" is 225 seconds, "1:02:03" 3723). What
// follows the number, such as a unit ("320 kbit/s", "44100 Hz"), is ignored. A cell
// without a number (empty, or text) has no value and sorts before every value.
std::optional<double> CellValue(std::string_view text);
// Text order ignoring the case of ASCII letters; other bytes by their value. <0, 0, >0.
int CompareIgnoringAsciiCase(std::string_view a, std::string_view b);
// A random order of 0..n-1: from the pool 0..n-1, draw x = (next output AND m) until
// x <= s-1 (s the pool size, m the smallest 2^j-1 >= s-1) and move pool entry x to the
// end of the result.
std::vector<int> RandomPermutation(int n, std::mt19937& generator);

}  // namespace playlist
