/*
 * Keeps the one constant table of column descriptions and answers lookups against it by position,
 * menu command id, sort-menu command id or file key. MakeColumnTable returns a copy for callers
 * that change sort directions, while the lookups read the constant table, so every position they
 * return indexes the same order as that copy.
 */
#include "playlist/columns.h"

#include <cstring>

namespace playlist {

namespace {

// Entry order fixes each column's cell index in every row, so reordering or inserting entries
// changes the row layout, and the entry count must equal kColumnCount.
constexpr ColumnTable kTable{{
    {40149, "Type", 50, 0, 1, 0, false, "TYPE", 40168},
    {40164, "#", 50, 1, 1, 1, true, "INDEX", 40324},
    {40150, "Title", 200, 0, 1, 0, true, "TITLE", 40169},
    {40151, "Artist", 200, 0, 1, 0, true, "ARTIST", 40170},
    {40152, "Album", 200, 0, 1, 0, true, "ALBUM", 40171},
    {40153, "Length", 50, 1, 1, 1, true, "LENGTH", 40172},
    {40154, "Genre", 80, 0, 1, 0, false, "GENRE", 40173},
    {40155, "Track", 50, 1, 1, 1, false, "TRACK", 40174},
    {40156, "Year", 50, 1, 1, 1, false, "YEAR", 40175},
    {40157, "Bitrate", 80, 1, 1, 1, true, "BITRATE", 40176},
    {40158, "Channels", 50, 1, 1, 1, false, "CHANNELS", 40177},
    {40159, "Sample rate", 80, 1, 1, 1, true, "SAMPLERATE", 40178},
    {40160, "File name", 150, 0, 1, 0, false, "FILENAME", 40179},
    {40162, "File extension", 80, 0, 1, 0, false, "FILEEXTENSION", 40181},
    {40163, "File size", 100, 1, 1, 1, true, "FILESIZE", 40182},
    {40165, "SHA-1", 100, 0, 1, 0, false, "SHA", 40184},
    {40161, "File path", 150, 0, 1, 0, false, "FILEPATH", 40180},
    {40166, "Comment", 100, 0, 1, 0, false, "COMMENT", 40185},
}};

// Compares exactly `length` bytes of `a` with the C string `b`, folding only ASCII a to z, so
// "title" matches "TITLE" but neither "TITLES" nor "TITL".
bool EqualsIgnoringAsciiCase(const char* a, size_t length, const char* b) {
    for (size_t i = 0; i < length; ++i) {
        char x = a[i], y = b[i];
        if (y == '\0') return false;
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    // The loop saw `length` non-NUL bytes in `b`, so reading b[length] stays inside its string.
    return b[length] == '\0';
}

}  // namespace

ColumnTable MakeColumnTable() {
    return kTable;
}

const char* ColumnKey(int position) {
    return kTable[position].key;
}

int ColumnByCommand(int32_t commandId) {
    for (int i = 0; i < kColumnCount; ++i)
        if (kTable[i].commandId == commandId) return i;
    // An unknown id yields position 0, the "Type" column, not -1 as the other lookups return.
    return 0;
}

int ColumnBySortCommand(int32_t sortCommandId) {
    for (int i = 0; i < kColumnCount; ++i)
        if (kTable[i].sortCommandId == sortCommandId) return i;
    return -1;
}

int ColumnByKey(const char* key, size_t length, int likely) {
    // Called for every line of a playlist file: compare lengths before letters.
    static const auto lengths = [] {
        std::array<size_t, kColumnCount> sizes{};
        for (int i = 0; i < kColumnCount; ++i) sizes[i] = std::strlen(kTable[i].key);
        return sizes;
    }();
    const auto is = [&](int i) {
        return lengths[i] == length && EqualsIgnoringAsciiCase(key, length, kTable[i].key);
    };
    // A reader on the line for column 5 passes likely = 5, and "LENGTH" matches without scanning
    // positions 0 to 4.
    if (likely >= 0 && likely < kColumnCount && is(likely)) return likely;
    for (int i = 0; i < kColumnCount; ++i)
        if (is(i)) return i;
    return -1;
}

}  // namespace playlist
