// Library tracks into the playlist: each track becomes the row an added file would, its
// cells made by the same function from the texts the database holds (the file is not read
// again), appended through the playlist's add path, one undo step a command.
//
// Threads: UI thread.
#pragma once

#include <string>
#include <vector>

#include "playlist/row_reader.h"
#include "plugin_host/plugin_api/quorvel_media_library.h"

namespace playlist {
class Playlist;
}

namespace windows {

enum class LibraryAction {
    Add,      // appended after the rows there are
    Replace,  // the playlist and its queue emptied first
    Play,     // Replace, then the first row plays
};

// The rows of the tracks at `paths`, in that order, numbered from row `firstRow`. A path the
// library no longer holds gives no row.
std::vector<playlist::ReadRow> LibraryRows(quorvel::MediaLibrary& library,
                                           const std::vector<std::string>& paths, int firstRow);

// Does `action` with the tracks at `paths`; the new rows end selected. Nothing for none.
void SendToPlaylist(playlist::Playlist& list, quorvel::MediaLibrary& library,
                    const std::vector<std::string>& paths, LibraryAction action);

}  // namespace windows
