/*
 * Turns library addresses into playlist rows and puts them into a playlist. LibraryRows gets each
 * address's track from the library through visitor callbacks: a few addresses are looked up one by
 * one, and many are matched in one pass over every track against a sorted list. Each found track's
 * cells are built by CellsFromTags through StoredTags, then numbered from the first row they will
 * take, and addresses not found are dropped. SendToPlaylist and InsertIntoPlaylist call it before
 * opening their undo step, so an empty result changes nothing.
 */
#include "windows/library_rows.h"

#include <algorithm>
#include <string_view>

#include "playback/player_lock.h"
#include "playlist/cell_text.h"
#include "playlist/cue_rows.h"
#include "playlist/playlist.h"
#include "playlist/row_store.h"
#include "quorvel_plugin.h"

namespace windows {

namespace {

// Beyond this many tracks one pass over the whole library is cheaper than a look-up each.
constexpr size_t kLookupLimit = 2000;
// Index of the "#" cell in CellTexts; LibraryRows overwrites the placeholder number there.
constexpr size_t kNumberCell = 1;

// One library track as a tag reader, so the row is built by the code that builds the row
// of an added file.
class StoredTags final : public quorvel::TagReader {
  public:
    // Holds a reference to the track, so an instance is made only inside Collector::Take, during
    // the visitor call that supplies it.
    explicit StoredTags(const quorvel::LibraryTrack& track) : t_(track) {}
    const char* type() override { return t_.type; }
    const char* title() override { return t_.title; }
    const char* artist() override { return t_.artist; }
    const char* album() override { return t_.album; }
    const char* genre() override { return t_.genre; }
    int32_t trackNumber() override { return t_.trackNumber; }
    int32_t year() override { return t_.year; }
    const char* comment() override { return t_.comment; }
    int32_t bitrate() override { return t_.bitrate; }
    double sampleRate() override { return t_.sampleRate; }
    int32_t channels() override { return t_.channels; }
    double length() override { return t_.length; }
    int64_t fileSize() override { return t_.fileSize; }
    const char* fileName() override { return t_.fileName; }
    const char* filePath() override { return t_.path; }
    const char* fileExtension() override { return t_.fileExtension; }
    const char* sha1() override { return t_.sha1; }

  private:
    const quorvel::LibraryTrack& t_;
};

// What names a library track: its path, or for a track of an image the play address a
// playlist row of it holds.
std::string AddressOf(const quorvel::LibraryTrack& track) {
    // Start and end join the path in the address, so each track of one image file has an address
    // of its own.
    if (!track.imageTrack) return track.path;
    return playlist::TrackRowAddress(track.path, {track.startNs, track.endNs});
}

// The cells of each track met, kept in the order of `addresses`.
struct Collector {
    // Filled and sorted only past kLookupLimit addresses; the views point into the caller's
    // `addresses`, which must outlive the collector.
    std::vector<std::pair<std::string_view, size_t>> sorted;  // address, its place
    std::vector<playlist::ReadRow> rows;                       // one per address, maybe empty

    // Cells come from the tag path with row number 0, replaced later; an image track's path cell
    // gets the full address so the row names that track, not the whole file.
    void Take(size_t at, const quorvel::LibraryTrack& track, std::string address) {
        StoredTags tags(track);
        playlist::CellTexts cells = playlist::CellsFromTags(tags, 0);
        if (track.imageTrack) cells[playlist::kPathCell] = address;
        rows[at].path = std::move(address);
        rows[at].cells = std::move(cells);
    }
};

struct LookUp {
    Collector* collector;
    size_t at;
    const std::string* address;
};

// The lookup goes by file path alone, which an image's tracks share, so a track is taken only when
// its whole address equals the one asked for.
void TakeOne(void* context, const quorvel::LibraryTrack* track) {
    auto* look = static_cast<LookUp*>(context);
    if (!track || !track->path) return;
    std::string address = AddressOf(*track);
    if (address == *look->address) look->collector->Take(look->at, *track, std::move(address));
}

// Pairing with 0, the least place, makes lower_bound land on the first entry for this address; the
// loop fills every place it is listed at, so an address given twice yields two rows.
void TakeAny(void* context, const quorvel::LibraryTrack* track) {
    auto* collector = static_cast<Collector*>(context);
    if (!track || !track->path) return;
    const std::string address = AddressOf(*track);
    auto it = std::lower_bound(collector->sorted.begin(), collector->sorted.end(),
                               std::make_pair(std::string_view(address), size_t{0}));
    for (; it != collector->sorted.end() && it->first == address; ++it)
        collector->Take(it->second, *track, address);
}

// The text pointers in `info` point into `track`'s strings and are valid only during the `visit`
// call.
void TakeImageTrack(const playlist::ImageTrack& track, quorvel::ImageTrackVisitor visit,
                    void* context) {
    quorvel::ImageTrackInfo info{};
    info.title = track.title.c_str();
    info.artist = track.artist.c_str();
    info.album = track.album.c_str();
    info.genre = track.genre.c_str();
    info.number = track.number;
    info.year = track.year;
    info.length = track.seconds;
    info.startNs = track.range.startNs;
    info.endNs = track.range.endNs;
    visit(context, &info);
}

// The undo step's name; Replace and Play share one.
const char* StepName(LibraryAction action) {
    return action == LibraryAction::Add ? "Add files" : "Play files";
}

}  // namespace

// Returns how many tracks were visited: 0 for a null argument, a file with no cue tracks, or an
// exception.
int ReadImageTracks(const char* path, double seconds, quorvel::ImageTrackVisitor visit,
                    void* context) noexcept {
    if (!path || !visit) return 0;
    try {
        const std::vector<playlist::ImageTrack> tracks = playlist::FindImageTracks(path, seconds);
        for (const playlist::ImageTrack& track : tracks) TakeImageTrack(track, visit, context);
        return static_cast<int>(tracks.size());
    } catch (...) {
        return 0;  // out of memory: the file stays one track until it is read again
    }
}

std::vector<playlist::ReadRow> LibraryRows(quorvel::MediaLibrary& library,
                                           const std::vector<std::string>& addresses,
                                           int firstRow) {
    Collector collector{{}, std::vector<playlist::ReadRow>(addresses.size())};
    // Example: 50 addresses make 50 findTrack calls; 5,000 make one forEachTrack pass with a
    // binary search per library track.
    if (addresses.size() <= kLookupLimit) {
        for (size_t at = 0; at < addresses.size(); ++at) {
            LookUp look{&collector, at, &addresses[at]};
            const std::string path(playlist::RowFilePath(addresses[at]));
            library.findTrack(path.c_str(), &TakeOne, &look);
        }
    } else {
        collector.sorted.reserve(addresses.size());
        for (size_t at = 0; at < addresses.size(); ++at) collector.sorted.emplace_back(addresses[at], at);
        std::sort(collector.sorted.begin(), collector.sorted.end());
        library.forEachTrack(&TakeAny, &collector);
    }
    std::vector<playlist::ReadRow> rows;
    rows.reserve(addresses.size());
    // Unfilled rows take no number, so numbers stay consecutive: with firstRow 10 and the second
    // of three addresses gone, the others get 10 and 11.
    for (playlist::ReadRow& row : collector.rows) {
        if (!row.cells) continue;
        // The "#" cell, as CellsFromTags makes it for the row the track will stand at.
        (*row.cells)[kNumberCell] = playlist::FormatRowNumber(firstRow++);
        rows.push_back(std::move(row));
    }
    return rows;
}

void SendToPlaylist(playlist::Playlist& list, quorvel::MediaLibrary& library,
                    const std::vector<std::string>& paths, LibraryAction action) {
    // Replace and Play empty the list first, so their rows start at 0; Add starts after the rows
    // there are.
    const int first = action == LibraryAction::Add ? list.model().count() : 0;
    std::vector<playlist::ReadRow> rows = LibraryRows(library, paths, first);
    if (rows.empty()) return;
    // Opened only once rows exist, so the clearing and the adding fall into one undo step.
    playlist::ChangeScope step(list, StepName(action));
    if (action != LibraryAction::Add) {
        list.Clear();
        // The play queue belongs to the player, so it is cleared under the player lock.
        playback::PlayerLockGuard lock(playback::PlayerLock());
        list.player().ClearPlayQueue();
    }
    if (!list.AddRows(rows)) return;
    const int count = list.model().count();
    list.SelectNone();
    if (count > first) {
        list.SelectRows(first, count - 1, first);
        list.ShowRow(first);
    }
    if (action == LibraryAction::Play) {
        playback::PlayerLockGuard lock(playback::PlayerLock());
        // Row 0 is the first added row, since the list was emptied above.
        list.player().PlayTrack(0, true);
    }
}

void InsertIntoPlaylist(playlist::Playlist& list, quorvel::MediaLibrary& library,
                        const std::vector<std::string>& paths, int at) {
    const int count = list.model().count();
    // A negative or past-the-end `at` appends.
    if (at < 0 || at > count) at = count;
    std::vector<playlist::ReadRow> rows = LibraryRows(library, paths, at);
    if (rows.empty()) return;
    playlist::RowStore store;
    playback::PathList added;
    for (playlist::ReadRow& row : rows) {
        playlist::CellTexts& cells = *row.cells;
        // Renumbering finds the current row by its old number: a new row must not carry it.
        cells[kNumberCell].clear();
        added.push_back(cells[playlist::kPathCell]);
        store.append(cells, at);
    }
    // `rows` is not empty here, so `inserted` is at least 1 and the selected range below is valid.
    const int inserted = store.size();
    playlist::ChangeScope step(list, "Drop files");
    list.SelectNone();
    list.model().insertRows(at, std::move(store));
    list.SelectRows(at, at + inserted - 1, at + inserted - 1);
    list.SyncPathsAfterInsert(at, std::move(added));
    // Called after the insert and the path sync, so it numbers the final rows, including the new
    // ones whose "#" was cleared.
    list.Renumber();
    list.ShowRow(at + inserted - 1);
}

}  // namespace windows
