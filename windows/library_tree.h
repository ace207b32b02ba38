// The library tree: first level (artist, album artist, genre, year or folder) > album >
// track, over the tracks a search shows. Nodes are ranges of one ordered list of track ids;
// the first level is found in one pass over that list and an entry's albums only when the
// view asks for them, so 100,000 tracks cost a list of ids, not 100,000 items.
//
// Threads: UI thread.
#pragma once

#include <QAbstractItemModel>
#include <cstdint>
#include <string>
#include <vector>

#include "windows/library_index.h"

namespace windows {

class LibraryTreeModel : public QAbstractItemModel {
    Q_OBJECT
  public:
    explicit LibraryTreeModel(QObject* parent = nullptr);

    // A new index (or a new generation of it): the grouping's order is made again and the
    // search applied. `index` must outlive the model or be set again.
    void SetIndex(const LibraryIndex* index);
    void SetGrouping(LibraryGrouping grouping);
    LibraryGrouping grouping() const { return grouping_; }
    // Shows only the tracks flagged in `shown` (one byte per track; empty: all).
    void SetShown(const std::vector<char>& shown);

    // The tracks under `indexes` (a node stands for all its tracks), each once, in the
    // tree's order.
    std::vector<uint32_t> TracksOf(const QModelIndexList& indexes) const;
    // Every track the tree shows, in its order.
    const std::vector<uint32_t>& shownTracks() const { return visible_; }
    // The text of a node, and the node whose path of texts is `names` (first level, album,
    // track title): how expansion and selection are found again after a refresh.
    QStringList NamesOf(const QModelIndex& index) const;
    QModelIndex Find(const QStringList& names) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;

  private:
    struct Range {
        uint32_t begin, end;  // positions in `visible_`
    };
    struct Node {
        int level;  // 1 first level, 2 album, 3 track
        uint32_t top, album, row;
    };
    void Regroup();
    const std::vector<Range>& Albums(uint32_t top) const;
    Node NodeOf(const QModelIndex& index) const;
    Range RangeOf(const Node& node) const;
    QString TopText(uint32_t top) const;
    QString AlbumText(uint32_t track) const;
    QString TrackText(uint32_t track) const;

    const LibraryIndex* index_ = nullptr;
    LibraryGrouping grouping_ = LibraryGrouping::Artist;
    std::vector<uint32_t> order_;    // every track in the grouping's order
    std::vector<char> shown_;        // empty: all
    std::vector<uint32_t> visible_;  // `order_` less the tracks not shown
    std::vector<Range> tops_;
    // Each first-level entry's albums, found when first asked for.
    mutable std::vector<std::vector<Range>> albums_;
    mutable std::vector<char> albumsFound_;
};

}  // namespace windows
