/*
 * Presents the library index as a three-level Qt tree: first-level groups, their albums, and their
 * tracks. SetIndex, SetGrouping and SetShown each reset the model and, through Regroup, rebuild
 * the visible track ids in tree order and the groups as runs of equal key within them; a group's
 * album runs are found only when first asked for, then cached. Every node stands for a stretch
 * [begin, end) of `visible_`, recovered from the level, group and album packed into its internal
 * id plus its row. Drags carry the tracks' addresses for the playlist and file links for other
 * programs.
 */
#include "windows/library_tree.h"

#include <QMimeData>
#include <QUrl>

#include "playlist/playlist_table.h"

namespace windows {

namespace {

constexpr char kUnknown[] = "(unknown)";
// Internal id layout: level from bit 60 up, group row in bits 30 to 59, album row in bits 0 to 29.
constexpr int kLevelShift = 60;
constexpr int kTopShift = 30;
constexpr quint64 kPartMask = (quint64{1} << kTopShift) - 1;

// A group node is (1, its row, 0), an album (2, group row, its row), a track (3, group row, album
// row); a track's own place is its index row.
quintptr IdOf(int level, uint32_t top, uint32_t album) {
    return static_cast<quintptr>((quint64(level) << kLevelShift) | (quint64(top) << kTopShift) |
                                 quint64(album));
}

QString Utf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString OrUnknown(std::string_view text) {
    return text.empty() ? QString::fromLatin1(kUnknown) : Utf8(text);
}

}  // namespace

LibraryTreeModel::LibraryTreeModel(QObject* parent) : QAbstractItemModel(parent) {}

// Emptying shown_ makes its size differ from the index's, which Regroup reads as every track
// shown.
void LibraryTreeModel::SetIndex(const LibraryIndex* index) {
    beginResetModel();
    index_ = index;
    order_ = index_ ? index_->Order(grouping_) : std::vector<uint32_t>();
    shown_.clear();
    Regroup();
    endResetModel();
}

// The search flags are kept; only the order and the groups change.
void LibraryTreeModel::SetGrouping(LibraryGrouping grouping) {
    if (grouping == grouping_) return;
    beginResetModel();
    grouping_ = grouping;
    order_ = index_ ? index_->Order(grouping_) : std::vector<uint32_t>();
    Regroup();
    endResetModel();
}

void LibraryTreeModel::SetShown(const std::vector<char>& shown) {
    beginResetModel();
    shown_ = shown;
    Regroup();
    endResetModel();
}

void LibraryTreeModel::Regroup() {
    visible_.clear();
    tops_.clear();
    albums_.clear();
    albumsFound_.clear();
    if (!index_) return;
    // Example: after SetIndex shown_ is empty, so `all` holds and every ordered track is visible;
    // only flags sized to the index filter.
    const bool all = shown_.size() != index_->size();
    visible_.reserve(all ? order_.size() : 0);
    for (uint32_t id : order_)
        if (all || shown_[id]) visible_.push_back(id);
    uint32_t begin = 0;
    // `at` runs one past the end so the last run closes. Keys A A B give groups [0,2) and [2,3);
    // nothing visible gives no group.
    for (uint32_t at = 1; at <= visible_.size(); ++at) {
        if (at < visible_.size() && index_->GroupKey(visible_[at], grouping_) ==
                                        index_->GroupKey(visible_[begin], grouping_))
            continue;
        tops_.push_back({begin, at});
        begin = at;
    }
    albums_.resize(tops_.size());
    albumsFound_.assign(tops_.size(), 0);
}

// Order sorts by group key then album, so a group's tracks of one album are adjacent and one scan
// splits them. Example: albums X X Y in group [4,7) give [4,6) and [6,7).
const std::vector<LibraryTreeModel::Range>& LibraryTreeModel::Albums(uint32_t top) const {
    if (albumsFound_[top]) return albums_[top];
    albumsFound_[top] = 1;
    const Range whole = tops_[top];
    std::vector<Range>& albums = albums_[top];
    uint32_t begin = whole.begin;
    for (uint32_t at = begin + 1; at <= whole.end; ++at) {
        if (at < whole.end &&
            index_->track(visible_[at]).album == index_->track(visible_[begin]).album)
            continue;
        albums.push_back({begin, at});
        begin = at;
    }
    return albums;
}

// For a group `top` equals its row; `album` is an album node's own row, or a track's album row.
LibraryTreeModel::Node LibraryTreeModel::NodeOf(const QModelIndex& index) const {
    const quint64 id = index.internalId();
    return {static_cast<int>(id >> kLevelShift), static_cast<uint32_t>((id >> kTopShift) & kPartMask),
            static_cast<uint32_t>(id & kPartMask), static_cast<uint32_t>(index.row())};
}

LibraryTreeModel::Range LibraryTreeModel::RangeOf(const Node& node) const {
    switch (node.level) {
        case 1: return tops_[node.top];
        case 2: return Albums(node.top)[node.album];
        default: {
            // A track's place is its album's start plus its row.
            const uint32_t at = Albums(node.top)[node.album].begin + node.row;
            return {at, at + 1};
        }
    }
}

QModelIndex LibraryTreeModel::index(int row, int column, const QModelIndex& parent) const {
    // rowCount bounds the row by the parent, so every id made below names an existing stretch.
    if (row < 0 || column != 0 || row >= rowCount(parent)) return {};
    const auto r = static_cast<uint32_t>(row);
    if (!parent.isValid()) return createIndex(row, 0, IdOf(1, r, 0));
    const Node up = NodeOf(parent);
    if (up.level == 1) return createIndex(row, 0, IdOf(2, up.row, r));
    return createIndex(row, 0, IdOf(3, up.top, up.row));
}

QModelIndex LibraryTreeModel::parent(const QModelIndex& child) const {
    if (!child.isValid()) return {};
    const Node node = NodeOf(child);
    if (node.level == 2) return createIndex(static_cast<int>(node.top), 0, IdOf(1, node.top, 0));
    if (node.level == 3)
        return createIndex(static_cast<int>(node.album), 0, IdOf(2, node.top, node.album));
    return {};
}

int LibraryTreeModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) return static_cast<int>(tops_.size());
    if (parent.column() != 0) return 0;
    const Node node = NodeOf(parent);
    if (node.level == 1) return static_cast<int>(Albums(node.row).size());
    if (node.level == 2) {
        const Range range = Albums(node.top)[node.row];
        return static_cast<int>(range.end - range.begin);
    }
    return 0;
}

int LibraryTreeModel::columnCount(const QModelIndex&) const {
    return 1;
}

QString LibraryTreeModel::TopText(uint32_t track) const {
    const uint32_t key = index_->GroupKey(track, grouping_);
    // Year key 0 shows as unknown.
    if (grouping_ == LibraryGrouping::Year)
        return key == 0 ? QString::fromLatin1(kUnknown) : QString::number(key);
    return OrUnknown(index_->Shared(key));
}

QString LibraryTreeModel::AlbumText(uint32_t track) const {
    return OrUnknown(index_->Shared(index_->track(track).album));
}

QString LibraryTreeModel::TrackText(uint32_t track) const {
    const IndexedTrack& t = index_->track(track);
    std::string_view title = index_->Own(t.title);
    if (title.empty()) title = index_->Own(t.fileName);
    QString text = Utf8(title);
    if (t.trackNumber > 0)
        text = QStringLiteral("%1. ").arg(t.trackNumber, 2, 10, QLatin1Char('0')) + text;
    return text;
}

QVariant LibraryTreeModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !index_ || role != Qt::DisplayRole) return {};
    const Node node = NodeOf(index);
    // All tracks of a stretch share the shown key and album, so the first speaks for the node.
    const uint32_t first = visible_[RangeOf(node).begin];
    if (node.level == 1) return TopText(first);
    if (node.level == 2) return AlbumText(first);
    return TrackText(first);
}

Qt::ItemFlags LibraryTreeModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

// A flag per visible place gives each track once and in tree order even when a group and some of
// its own tracks are both selected; indexes of another model are skipped.
std::vector<uint32_t> LibraryTreeModel::TracksOf(const QModelIndexList& indexes) const {
    std::vector<char> chosen(visible_.size(), 0);
    for (const QModelIndex& index : indexes) {
        if (!index.isValid() || index.model() != this) continue;
        const Range range = RangeOf(NodeOf(index));
        std::fill(chosen.begin() + range.begin, chosen.begin() + range.end, 1);
    }
    std::vector<uint32_t> tracks;
    for (size_t at = 0; at < visible_.size(); ++at)
        if (chosen[at]) tracks.push_back(visible_[at]);
    return tracks;
}

// The display texts from the group down to `index`, in the form Find takes.
QStringList LibraryTreeModel::NamesOf(const QModelIndex& index) const {
    QStringList names;
    for (QModelIndex at = index; at.isValid(); at = at.parent())
        names.prepend(data(at).toString());
    return names;
}

// At each level the first child with an equal text is taken, so among same-named siblings the
// first wins; a missing name gives an invalid index.
QModelIndex LibraryTreeModel::Find(const QStringList& names) const {
    QModelIndex found;
    for (const QString& name : names) {
        const int rows = rowCount(found);
        QModelIndex next;
        for (int row = 0; row < rows && !next.isValid(); ++row) {
            const QModelIndex candidate = index(row, 0, found);
            if (data(candidate).toString() == name) next = candidate;
        }
        if (!next.isValid()) return {};
        found = next;
    }
    return found;
}

QStringList LibraryTreeModel::mimeTypes() const {
    return {QString::fromLatin1(playlist::kLibraryTracksMime), QStringLiteral("text/uri-list")};
}

QMimeData* LibraryTreeModel::mimeData(const QModelIndexList& indexes) const {
    // The playlist takes the addresses and inserts the rows with the library's cells; other
    // programs take the file links, as from a file manager (an image once for its tracks).
    QList<QUrl> urls;
    std::vector<std::string> addresses;
    std::string lastPath;
    // A link is added only when the path differs from the one before, so consecutive tracks of one
    // image give one link, while every track gives its own address.
    for (uint32_t track : TracksOf(indexes)) {
        std::string path = index_->Path(track);
        if (urls.isEmpty() || path != lastPath)
            urls.push_back(QUrl::fromLocalFile(QString::fromStdString(path)));
        lastPath = std::move(path);
        addresses.push_back(index_->Address(track));
    }
    // Handed to the caller, which owns it, as QAbstractItemModel::mimeData requires.
    auto* data = new QMimeData;
    data->setUrls(urls);
    data->setData(QString::fromLatin1(playlist::kLibraryTracksMime),
                  playlist::EncodeLibraryTracks(addresses));
    return data;
}

}  // namespace windows
