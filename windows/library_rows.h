// Library tracks into the playlist: each track becomes the row an added file would, its
// cells made by the same function from the texts the database holds (the file is not read
// again), appended through the playlist's add path, one undo step a command.
//
// Threads: UI thread.
#pragma once

#include <cstdint>
#include <vector>

#include "playlist/row_reader.h"
#include "windows/library_index.h"

namespace playlist {
class Playlist;
}

namespace windows {

enum class LibraryAction {
    Add,      // appended after the rows there are
    Replace,  // the playlist and its queue emptied first
    Play,     // Replace, then the first row plays
};

// The rows of `tracks`, numbered from row `firstRow`.
std::vector<playlist::ReadRow> LibraryRows(const LibraryIndex& index,
                                           const std::vector<uint32_t>& tracks, int firstRow);

// Does `action` with `tracks`; the new rows end selected. Nothing for no tracks.
void SendToPlaylist(playlist::Playlist& list, const LibraryIndex& index,
                    const std::vector<uint32_t>& tracks, LibraryAction action);

}  // namespace windows
