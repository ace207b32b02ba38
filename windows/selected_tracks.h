// The selected playlist rows as the properties and preview windows take them.
//
// Threads: UI thread.
#pragma once

#include <string>
#include <vector>

namespace playlist {
class Playlist;
}

namespace windows {

struct SelectedTracks {
    std::vector<std::string> paths;  // the "File path" cell of each selected row
    std::vector<int> rows;           // the row of each path
};

// The selected rows in row order.
SelectedTracks CollectSelectedTracks(const playlist::Playlist& list);

}  // namespace windows
