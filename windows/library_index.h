// The media library as the library window reads it: every track of one generation of the
// database copied once into a compact form, so that 100,000 tracks open, group and filter in
// a few milliseconds and cost a few tens of bytes each.
//
// Texts live back to back in one arena. Texts many tracks share (artists, albums, genres,
// folders) are kept once and named by a small id; a track's own texts (title, file name) by
// their offset. Each track also has its title and file name
// folded for search (title_search.h), and each shared text its folded form, so a search
// compares bytes only.
//
// Threads: built on one thread (the library host's worker), then only read, on the UI
// thread; a copy, it does not follow the library.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "playback/track_address.h"
#include "plugin_host/plugin_api/quorvel_media_library.h"

namespace windows {

// What the first level of the library tree groups by.
enum class LibraryGrouping { Artist, AlbumArtist, Genre, Year, Folder };

// What the tree and the search need of a track; the rest (the cells of a playlist row) is
// asked of the library when the track is sent to the playlist.
struct IndexedTrack {
    uint32_t folder;    // shared: the path up to and with its last "/"
    uint32_t fileName;  // own: the path after its last "/"
    uint32_t title;     // own
    uint32_t artist, album, albumArtist, genre;  // shared
    uint32_t searchText;  // offset of the folded "title\x1Ffile name" in the search arena
    int32_t trackNumber;
    int32_t year;
};

class LibraryIndex {
  public:
    // Reads every track of `library` (one consistent read). False when the database could
    // not be read; the index is then empty.
    bool Build(quorvel::MediaLibrary& library);
    // Adds one track; Build calls it for each. Texts are copied.
    void Add(const quorvel::LibraryTrack& track);
    void Clear();
    // Ends the reading: ranks the shared texts and drops what only the reading needed.
    void Seal();

    size_t size() const { return tracks_.size(); }
    const IndexedTrack& track(uint32_t id) const { return tracks_[id]; }
    uint64_t generation() const { return generation_; }
    void setGeneration(uint64_t generation) { generation_ = generation; }

    std::string_view Own(uint32_t offset) const;      // an own text
    std::string_view Shared(uint32_t id) const;        // a shared text
    std::string_view FoldedShared(uint32_t id) const;  // a shared text, folded
    std::string_view SearchText(uint32_t id) const;    // a track's folded title and file name
    // The full path of track `id` (for a track of an image, the image's).
    std::string Path(uint32_t id) const;
    // What names track `id` to the library and the playlist: its path, or for a track of an
    // image its play address (playlist/cue_rows.h).
    std::string Address(uint32_t id) const;
    // A shared text's place among all shared texts in the order the tree shows them:
    // folded text first, then the bytes.
    uint32_t Rank(uint32_t sharedId) const { return ranks_[sharedId]; }
    size_t sharedCount() const { return sharedStarts_.size(); }

    // The ids of every track in the tree's order for `grouping`: by the first level's
    // key, then album, track number and file name.
    std::vector<uint32_t> Order(LibraryGrouping grouping) const;
    // The first level's key of a track: a shared id, or the year.
    uint32_t GroupKey(uint32_t id, LibraryGrouping grouping) const;

    // Approximate bytes in use (for the benchmark's figures).
    size_t BytesUsed() const;

  private:
    // `last` remembers the previous track's text of the same field: tracks come in path
    // order, so most are the same as the one before and need no lookup.
    uint32_t Intern(std::string_view text, uint32_t& last);
    uint32_t Lookup(std::string_view text);
    void Fold(std::string_view text);
    uint32_t Append(std::string_view text);
    void RankShared();

    std::string texts_;   // every text, each followed by a NUL
    std::string search_;  // folded texts, each followed by a NUL
    std::vector<IndexedTrack> tracks_;
    // The stretch of each track of an image, by track id; few libraries hold many.
    struct ImageStretch {
        uint32_t track;
        playback::TrackRange range;
    };
    std::vector<ImageStretch> stretches_;
    std::vector<uint32_t> sharedStarts_;  // shared id -> offset in `texts_`
    std::vector<uint32_t> sharedFolded_;  // shared id -> offset in `search_`
    std::vector<uint32_t> ranks_;         // shared id -> rank
    // Interning table: open addressing over shared ids (+1; 0 = empty).
    std::vector<uint32_t> table_;
    uint64_t generation_ = 0;
    // The shared ids of the previous track's folder, artist, album, album artist and genre.
    uint32_t last_[5] = {};
};

// The tracks that match a typed text: its folded form occurs in the title, artist, album
// or file name. A longer text that holds the previous one searches only the previous
// matches.
class LibrarySearch {
  public:
    // The matching flags of every track for `text` (one byte a track, 1 = shown). An empty
    // text shows every track.
    const std::vector<char>& Find(const LibraryIndex& index, std::string_view text);
    // Forgets the previous search (the index changed).
    void Reset();
    bool showsAll() const { return folded_.empty(); }

  private:
    void Scan(const LibraryIndex& index, bool narrowing);

    std::string folded_;
    std::vector<char> shown_;
    std::vector<char> sharedHit_;  // per shared id: the folded text holds the query
    size_t indexSize_ = static_cast<size_t>(-1);
};

}  // namespace windows
