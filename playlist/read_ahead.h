// The autosaved playlist read on a thread of its own from the moment the program knows its
// settings folder, while the plugins load and the main window is built; the playlist view
// then takes the rows instead of reading the file itself. Only the start of the program
// reads ahead: a view whose file no reading was started for reads it as always.
#pragma once

#include <optional>
#include <string>

#include "playlist/playlist_reader.h"
#include "playlist/row_store.h"

namespace playlist {

// What ReadPlaylistRows gave for the file, as Playlist::ReadFile would have seen it: `read`
// is its result (false also when the file cannot be opened), `rows` every row it handed over.
struct ReadAheadRows {
    bool read = false;
    ReadCounts counts;
    RowStore rows;
};

// Starts reading the playlist file at `path`, when one is there. At most one reading at a
// time; a later start replaces one nobody took.
void StartReadAhead(const std::string& path);

// The rows read from `path`, once the reading has ended; they are handed over once. Nothing
// when no reading of `path` was started.
std::optional<ReadAheadRows> TakeReadAhead(const std::string& path);

}  // namespace playlist
