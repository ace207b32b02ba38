// The media library as the library window reads it: every track of one generation of the
// database copied once into a compact form, so that 100,000 tracks open, group and filter in
// a few milliseconds and cost a few tens of bytes each.
//
// Texts live back to back in one arena. Texts many tracks share (artists, albums, genres,
// folders, types, comments) are kept once and named by a small id; a track's own texts
// (title, file name, SHA-1) by their offset. Each track also has its title and file name
// folded for search (title_search.h), and each shared text its folded form, so a search
// compares bytes only.
//
// Threads: built and read on one thread (the UI thread); a copy, it does not follow the
// library.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "plugin_host/plugin_api/quorvel_media_library.h"

namespace windows {

// What the first level of the library tree groups by.
enum class LibraryGrouping { Artist, AlbumArtist, Genre, Year, Folder };

struct IndexedTrack {
    uint32_t folder;    // shared: the path up to and with its last "/"
    uint32_t pathName;  // own: the path after its last "/"
    uint32_t fileName;  // own: the tag reader's file name, mostly the same text as pathName
    uint32_t title;     // own
    uint32_t sha1;      // own
    uint32_t artist, album, albumArtist, genre, comment, type, extension;  // shared
    uint32_t searchText;  // offset of the folded "title\x1Ffile name" in the search arena
    int32_t trackNumber;
    int32_t year;
    int32_t bitrate;
    int32_t channels;
    double sampleRate;
    double length;
    int64_t fileSize;
};

class LibraryIndex {
  public:
    // Reads every track of `library` (one consistent read). False when the database could
    // not be read; the index is then empty.
    bool Build(quorvel::MediaLibrary& library);
    // Adds one track; Build calls it for each. Texts are copied.
    void Add(const quorvel::LibraryTrack& track);
    void Clear();
    // Gives back the arenas' spare room once every track is in.
    void Seal();

    size_t size() const { return tracks_.size(); }
    const IndexedTrack& track(uint32_t id) const { return tracks_[id]; }
    uint64_t generation() const { return generation_; }
    void setGeneration(uint64_t generation) { generation_ = generation; }

    std::string_view Own(uint32_t offset) const;      // an own text
    std::string_view Shared(uint32_t id) const;        // a shared text
    std::string_view FoldedShared(uint32_t id) const;  // a shared text, folded
    std::string_view SearchText(uint32_t id) const;    // a track's folded title and file name
    // The full path of track `id`.
    std::string Path(uint32_t id) const;
    // A shared text's place among all shared texts in the order the tree shows them:
    // folded text first, then the bytes.
    uint32_t Rank(uint32_t sharedId) const { return ranks_[sharedId]; }
    size_t sharedCount() const { return sharedStarts_.size(); }

    // The ids of every track in the tree's order for `grouping`: by the first level's
    // key, then album, track number and file name.
    std::vector<uint32_t> Order(LibraryGrouping grouping) const;
    // The first level's key of a track: a shared id, or the year.
    uint32_t GroupKey(uint32_t id, LibraryGrouping grouping) const;

    // Approximate bytes held (for the benchmark's figures).
    size_t BytesUsed() const;

  private:
    uint32_t Intern(std::string_view text);
    uint32_t Append(std::string_view text);
    void RankShared();

    std::string texts_;   // every text, each followed by a NUL
    std::string search_;  // folded texts, each followed by a NUL
    std::vector<IndexedTrack> tracks_;
    std::vector<uint32_t> sharedStarts_;  // shared id -> offset in `texts_`
    std::vector<uint32_t> sharedFolded_;  // shared id -> offset in `search_`
    std::vector<uint32_t> ranks_;         // shared id -> rank
    // Interning table: open addressing over shared ids (+1; 0 = empty).
    std::vector<uint32_t> table_;
    uint64_t generation_ = 0;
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
