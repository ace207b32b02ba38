#include "windows/selected_tracks.h"

#include "playlist/columns.h"
#include "playlist/cue_rows.h"
#include "playlist/playlist.h"

namespace windows {

SelectedTracks CollectSelectedTracks(const playlist::Playlist& list) {
    static const int pathColumn = playlist::ColumnByCommand(playlist::kFilePathColumnId);
    SelectedTracks tracks;
    for (int row : list.SelectedRows()) {
        // A track of an image is shown as its image.
        tracks.paths.emplace_back(playlist::RowFilePath(list.model().cell(row, pathColumn)));
        tracks.rows.push_back(row);
    }
    return tracks;
}

}  // namespace windows
