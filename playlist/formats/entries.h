// What the readers of other programs' playlists give and what their writers take: one entry
// per line, block or element, in the file's order.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace playlist::formats {

// An entry as the file has it: `location` is the path or URI text before it is resolved
// against the playlist's folder (locations.h). The title and length are what the other
// program wrote; rows are made from the files' own tags, so they serve tests and nothing
// else.
struct PlaylistEntry {
    std::string location;
    std::string title;
    int seconds = -1;  // -1 when not given
};

// A reader's result: the entries, or an error text saying why the file is no playlist of
// its kind (entries read before the error are dropped).
struct ReadResult {
    std::vector<PlaylistEntry> entries;
    std::string error;
    bool ok() const { return error.empty(); }
};

// One row as the writers see it; the texts are UTF-8 and stay valid until the next call.
struct EntryView {
    std::string_view path;  // absolute
    std::string_view title;
    std::string_view artist;
    int seconds = -1;  // -1 when unknown
};

// The rows to write, read one at a time so that no copy of a long playlist is made.
class EntrySource {
  public:
    virtual ~EntrySource() = default;
    virtual size_t size() const = 0;
    virtual EntryView at(size_t index) const = 0;
};

}  // namespace playlist::formats
