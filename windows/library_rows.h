// Library tracks into the playlist: each track becomes the row an added file would, its
// cells made by the same function from the texts the database holds (the file is not read
// again), appended through the playlist's add path or inserted where they were dropped, one
// undo step a command.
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

// A library track is named by its address: its path, or for a track of a CD image the play
// address its playlist row holds (playlist/cue_rows.h).

// The library's ImageTracksReader: the tracks an add makes of the file, by its cue sheet.
int ReadImageTracks(const char* path, double seconds, quorvel::ImageTrackVisitor visit,
                    void* context) noexcept;

// The rows of the tracks at `addresses`, in that order, numbered from row `firstRow`. An
// address the library no longer holds gives no row.
std::vector<playlist::ReadRow> LibraryRows(quorvel::MediaLibrary& library,
                                           const std::vector<std::string>& addresses,
                                           int firstRow);

// Does `action` with the tracks at `paths`; the new rows end selected. Nothing for none.
void SendToPlaylist(playlist::Playlist& list, quorvel::MediaLibrary& library,
                    const std::vector<std::string>& paths, LibraryAction action);

// Inserts the tracks at `paths` before row `at` (after the last row when `at` is outside
// the list) as one undo step, as a paste inserts rows: they end selected with the focus on
// the last, and the current row stays on its file. Nothing for none.
void InsertIntoPlaylist(playlist::Playlist& list, quorvel::MediaLibrary& library,
                        const std::vector<std::string>& paths, int at);

}  // namespace windows
