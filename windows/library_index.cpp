/*
 * Flattens the media library's tracks into text arenas for the library window. Build clears the
 * index, walks every track through Add, then Seal ranks the shared texts. Add interns folder,
 * artist, album, album artist and genre as shared ids, appends each track's file name and title,
 * and writes a folded search text. Order sorts track ids for a grouping using those ranks.
 * LibrarySearch filters tracks by a folded substring and reuses its last result when the new query
 * only narrows it.
 */
#include "windows/library_index.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <numeric>

#include "playlist/cue_rows.h"
#include "playlist/title_search.h"

namespace windows {

namespace {

// Separates the title from the file name in a track's search text; typed text never holds
// it, so no match spans the two.
constexpr char kFieldSeparator = '\x1F';

// The room made before reading: enough for about 150,000 tracks.
constexpr size_t kTextsRoom = size_t{8} << 20;
constexpr size_t kSearchRoom = size_t{8} << 20;
constexpr size_t kTracksRoom = 150000;

std::string_view Text(const char* text) {
    return text ? std::string_view(text) : std::string_view();
}

size_t HashOf(std::string_view text) {
    return std::hash<std::string_view>{}(text);
}

// This reads up to the next NUL, so every arena entry must end in one, which Append and each
// writer to search_ push.
std::string_view AtOffset(const std::string& arena, uint32_t offset) {
    return std::string_view(arena.data() + offset);
}

}  // namespace

void LibraryIndex::Clear() {
    // Swapped out, not cleared: the memory of a large library goes back at once.
    std::string().swap(texts_);
    std::string().swap(search_);
    std::vector<IndexedTrack>().swap(tracks_);
    std::vector<ImageStretch>().swap(stretches_);
    sharedStarts_.clear();
    sharedFolded_.clear();
    ranks_.clear();
    table_.clear();
    // UINT32_MAX lies past any shared id, so the first Intern of each field after a clear goes to
    // Lookup.
    std::fill(std::begin(last_), std::end(last_), UINT32_MAX);
}

bool LibraryIndex::Build(quorvel::MediaLibrary& library) {
    // Room for a library a quarter larger than the last one, at least for a large one: grown
    // arenas would copy and touch their memory twice, and room not used is never touched,
    // so it costs address space only.
    const size_t texts = std::max<size_t>(texts_.size() + texts_.size() / 4, kTextsRoom);
    const size_t search = std::max<size_t>(search_.size() + search_.size() / 4, kSearchRoom);
    const size_t tracks = std::max<size_t>(tracks_.size() + tracks_.size() / 4, kTracksRoom);
    // The room sizes are read before this frees the arenas. After a 20 MiB texts arena the next
    // build reserves 25 MiB; below the floors it reserves 8 MiB per arena and 150,000 tracks.
    Clear();
    texts_.reserve(texts);
    search_.reserve(search);
    tracks_.reserve(tracks);
    // The generation is taken before the walk, so a change committed while tracks are read leaves
    // this index older than the database.
    generation_ = library.generation();
    // The lambda captures nothing, so it can be passed as a plain function with this index as its
    // context; null tracks are skipped.
    auto visit = [](void* context, const quorvel::LibraryTrack* track) {
        if (track) static_cast<LibraryIndex*>(context)->Add(*track);
    };
    const int64_t count = library.forEachTrack(visit, this);
    if (count < 0) {
        // A failed read leaves an empty index but keeps generation_, so the database is not read
        // again until its generation moves on.
        Clear();
        return false;
    }
    Seal();
    return true;
}

uint32_t LibraryIndex::Append(std::string_view text) {
    const auto offset = static_cast<uint32_t>(texts_.size());
    texts_.append(text);
    texts_.push_back('\0');
    return offset;
}

uint32_t LibraryIndex::Intern(std::string_view text, uint32_t& last) {
    // Consecutive tracks of one album usually repeat the folder, artist and other fields. A last
    // id per field therefore answers most calls with one comparison and no hashing.
    if (last < sharedStarts_.size() && Shared(last) == text) return last;
    last = Lookup(text);
    return last;
}

uint32_t LibraryIndex::Lookup(std::string_view text) {
    // Slots hold id + 1, with 0 meaning empty, and are probed linearly under a power-of-two mask.
    // The table grows before it would pass half full: 1024 slots become 4096 on the call that
    // finds 512 texts already in it.
    if (table_.size() < 2 * (sharedStarts_.size() + 1)) {
        // Grown to four times the texts, then every text placed again.
        std::vector<uint32_t> bigger(std::max<size_t>(1024, table_.size() * 4), 0);
        const size_t mask = bigger.size() - 1;
        for (uint32_t id = 0; id < sharedStarts_.size(); ++id) {
            size_t slot = HashOf(Shared(id)) & mask;
            while (bigger[slot] != 0) slot = (slot + 1) & mask;
            bigger[slot] = id + 1;
        }
        table_.swap(bigger);
    }
    const size_t mask = table_.size() - 1;
    size_t slot = HashOf(text) & mask;
    while (table_[slot] != 0) {
        const uint32_t id = table_[slot] - 1;
        if (Shared(id) == text) return id;
        slot = (slot + 1) & mask;
    }
    // A new text gets the next id; its raw copy goes into texts_ and its folded copy into search_,
    // both found through that id.
    const auto id = static_cast<uint32_t>(sharedStarts_.size());
    sharedStarts_.push_back(Append(text));
    sharedFolded_.push_back(static_cast<uint32_t>(search_.size()));
    Fold(text);
    search_.push_back('\0');
    table_[slot] = id + 1;
    return id;
}

void LibraryIndex::Fold(std::string_view text) {
    // Most texts are plain ASCII, whose folded form is the text with its letters lowered:
    // done in place, without the general function's conversions.
    const bool ascii = std::all_of(text.begin(), text.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (!ascii) {
        search_.append(playlist::FoldForSearch(text));
        return;
    }
    const size_t at = search_.size();
    search_.append(text);
    // For ASCII, adding 32 turns 'A'..'Z' into 'a'..'z'; other bytes are kept as they are.
    for (size_t i = at; i < search_.size(); ++i)
        if (search_[i] >= 'A' && search_[i] <= 'Z') search_[i] = static_cast<char>(search_[i] + 32);
}

void LibraryIndex::Add(const quorvel::LibraryTrack& in) {
    const std::string_view path = Text(in.path);
    // The folder keeps its trailing slash, so "/music/a/b.flac" gives folder "/music/a/" and name
    // "b.flac". A path with no slash has an empty folder and is all name.
    const size_t slash = path.rfind('/');
    const std::string_view folder =
        slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1);
    const std::string_view name = path.substr(folder.size());
    IndexedTrack track{};
    track.folder = Intern(folder, last_[0]);
    track.artist = Intern(Text(in.artist), last_[1]);
    track.album = Intern(Text(in.album), last_[2]);
    track.albumArtist = Intern(Text(in.albumArtist), last_[3]);
    track.genre = Intern(Text(in.genre), last_[4]);
    // The file name and title are stored per track, not interned. The search text is the folded
    // title, the separator and the folded name.
    track.fileName = Append(name);
    track.title = Append(Text(in.title));
    track.searchText = static_cast<uint32_t>(search_.size());
    Fold(Text(in.title));
    search_.push_back(kFieldSeparator);
    Fold(name);
    search_.push_back('\0');
    track.trackNumber = in.trackNumber;
    track.year = in.year;
    // Ids grow with each track, so the stretches stay in the order of their ids.
    if (in.imageTrack)
        stretches_.push_back({static_cast<uint32_t>(tracks_.size()), {in.startNs, in.endNs}});
    tracks_.push_back(track);
}

void LibraryIndex::Seal() {
    // The interning table is only needed while tracks come in.
    std::vector<uint32_t>().swap(table_);
    RankShared();
}

void LibraryIndex::RankShared() {
    std::vector<uint32_t> byText(sharedStarts_.size());
    std::iota(byText.begin(), byText.end(), 0u);
    // Ties in the folded text fall back to the raw text, so "ABBA" ranks just before "abba" and
    // every rank is distinct.
    std::sort(byText.begin(), byText.end(), [this](uint32_t a, uint32_t b) {
        const std::string_view fa = FoldedShared(a), fb = FoldedShared(b);
        if (fa != fb) return fa < fb;
        return Shared(a) < Shared(b);
    });
    ranks_.assign(byText.size(), 0);
    for (uint32_t rank = 0; rank < byText.size(); ++rank) ranks_[byText[rank]] = rank;
}

std::string_view LibraryIndex::Own(uint32_t offset) const {
    return AtOffset(texts_, offset);
}

std::string_view LibraryIndex::Shared(uint32_t id) const {
    return AtOffset(texts_, sharedStarts_[id]);
}

std::string_view LibraryIndex::FoldedShared(uint32_t id) const {
    return AtOffset(search_, sharedFolded_[id]);
}

std::string_view LibraryIndex::SearchText(uint32_t id) const {
    return AtOffset(search_, tracks_[id].searchText);
}

std::string LibraryIndex::Path(uint32_t id) const {
    std::string path(Shared(tracks_[id].folder));
    path.append(Own(tracks_[id].fileName));
    return path;
}

std::string LibraryIndex::Address(uint32_t id) const {
    auto it = std::lower_bound(stretches_.begin(), stretches_.end(), id,
                               [](const ImageStretch& s, uint32_t wanted) { return s.track < wanted; });
    // Stretches are sorted by track id, so a binary search finds a track's range; a track without
    // one is addressed by its path alone.
    if (it == stretches_.end() || it->track != id) return Path(id);
    return playlist::TrackRowAddress(Path(id), it->range);
}

uint32_t LibraryIndex::GroupKey(uint32_t id, LibraryGrouping grouping) const {
    const IndexedTrack& t = tracks_[id];
    switch (grouping) {
        case LibraryGrouping::Artist: return t.artist;
        case LibraryGrouping::AlbumArtist:
            // A track without an album artist stands under its artist, as players show it.
            return Shared(t.albumArtist).empty() ? t.artist : t.albumArtist;
        case LibraryGrouping::Genre: return t.genre;
        // A year is a key in itself, not a shared id; negative years become 0 and sort first.
        case LibraryGrouping::Year: return static_cast<uint32_t>(std::max(t.year, 0));
        case LibraryGrouping::Folder: return t.folder;
    }
    return t.artist;
}

std::vector<uint32_t> LibraryIndex::Order(LibraryGrouping grouping) const {
    // One sort key a track: the first level's place, then the album's.
    struct Key {
        uint32_t group, album;
        int32_t number;
        uint32_t id;
    };
    std::vector<Key> keys;
    keys.reserve(tracks_.size());
    for (uint32_t id = 0; id < tracks_.size(); ++id) {
        const uint32_t key = GroupKey(id, grouping);
        // Shared ids follow first appearance, so they go through ranks_ to sort by text; years
        // already sort as numbers.
        const uint32_t group = grouping == LibraryGrouping::Year ? key : ranks_[key];
        keys.push_back({group, ranks_[tracks_[id].album], tracks_[id].trackNumber, id});
    }
    std::sort(keys.begin(), keys.end(), [this](const Key& a, const Key& b) {
        if (a.group != b.group) return a.group < b.group;
        if (a.album != b.album) return a.album < b.album;
        if (a.number != b.number) return a.number < b.number;
        const int names = Own(tracks_[a.id].fileName).compare(Own(tracks_[b.id].fileName));
        // Track ids break the last tie, so the result is the same every time even though std::sort
        // is not stable.
        return names != 0 ? names < 0 : a.id < b.id;
    });
    std::vector<uint32_t> order;
    order.reserve(keys.size());
    for (const Key& key : keys) order.push_back(key.id);
    return order;
}

size_t LibraryIndex::BytesUsed() const {
    return texts_.size() + search_.size() + tracks_.size() * sizeof(IndexedTrack) +
           stretches_.capacity() * sizeof(ImageStretch) +
           (sharedStarts_.capacity() + sharedFolded_.capacity() + ranks_.capacity()) *
               sizeof(uint32_t);
}

// ---- Search ----------------------------------------------------------------------------

void LibrarySearch::Reset() {
    folded_.clear();
    shown_.clear();
    indexSize_ = static_cast<size_t>(-1);
}

const std::vector<char>& LibrarySearch::Find(const LibraryIndex& index, std::string_view text) {
    std::string folded = playlist::FoldForSearch(text);
    const bool sameIndex = indexSize_ == index.size();
    // The same folded query on an index of the same size returns the cached flags. Otherwise,
    // after "bea", the query "beat" rechecks only the tracks still shown. After an empty query,
    // every track is scanned.
    if (sameIndex && folded == folded_) return shown_;
    // Every track that holds the longer text also holds the shorter one it contains.
    const bool narrowing =
        sameIndex && !folded_.empty() && folded.find(folded_) != std::string::npos;
    folded_ = std::move(folded);
    indexSize_ = index.size();
    Scan(index, narrowing);
    return shown_;
}

void LibrarySearch::Scan(const LibraryIndex& index, bool narrowing) {
    const size_t count = index.size();
    if (folded_.empty()) {
        shown_.assign(count, 1);
        return;
    }
    if (!narrowing) shown_.assign(count, 1);
    // Each shared text is tested once rather than once per track using it. A track stays shown
    // when its artist, its album, its title or its file name holds the query; folder and genre are
    // not searched.
    sharedHit_.assign(index.sharedCount(), 0);
    for (uint32_t id = 0; id < index.sharedCount(); ++id)
        sharedHit_[id] = index.FoldedShared(id).find(folded_) != std::string_view::npos;
    for (uint32_t id = 0; id < count; ++id) {
        if (!shown_[id]) continue;
        const IndexedTrack& t = index.track(id);
        shown_[id] = sharedHit_[t.artist] || sharedHit_[t.album] ||
                     index.SearchText(id).find(folded_) != std::string_view::npos;
    }
}

}  // namespace windows
