#include "playlist/playlist_model.h"

#include <QString>
#include <charconv>
#include <optional>

#include "playlist/cue_rows.h"

namespace playlist {

namespace {
// Batches from this many rows on (files added while more keep coming) are carved from one
// arena, as a loaded playlist's rows are: a block of their own each left the rows scattered
// between the adder's short-lived allocations, which kept about half as much again resident.
constexpr size_t kArenaRows = 32;
// More than a row's header and spare take besides its text.
constexpr size_t kRowOverhead = 128;

std::optional<RowArena> ArenaFor(const std::vector<CellTexts>& rows) {
    if (rows.size() < kArenaRows) return std::nullopt;
    size_t bytes = 0;
    for (const CellTexts& row : rows) {
        bytes += kRowOverhead;
        for (const std::string& text : row) bytes += text.size();
    }
    return std::optional<RowArena>(std::in_place, bytes);
}
}  // namespace

PlaylistModel::PlaylistModel(QObject* parent)
    : QAbstractTableModel(parent), columns_(MakeColumnTable()) {}

void PlaylistModel::appendRows(std::vector<CellTexts>&& rows, const std::vector<int32_t>& keys) {
    if (rows.empty()) return;
    int first = rows_.size();
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(rows.size()) - 1);
    std::optional<RowArena> arena = ArenaFor(rows);
    for (size_t i = 0; i < rows.size(); ++i) {
        if (!arena) {
            rows_.append(rows[i], keys[i]);
            continue;
        }
        CellViews views;
        for (size_t c = 0; c < views.size(); ++c) views[c] = rows[i][c];
        rows_.append(views, keys[i], *arena);
    }
    endInsertRows();
}

void PlaylistModel::insertRows(int at, RowStore&& rows) {
    if (rows.empty()) return;
    beginInsertRows(QModelIndex(), at, at + rows.size() - 1);
    rows_.insertBlock(at, std::move(rows));
    endInsertRows();
}

void PlaylistModel::setCell(int row, int column, std::string_view text) {
    rows_.setCell(row, column, text);
    QModelIndex at = index(row, column);
    emit dataChanged(at, at, {Qt::DisplayRole});
}

void PlaylistModel::announceColumn(int column) {
    if (rows_.empty()) return;
    emit dataChanged(index(0, column), index(rows_.size() - 1, column), {Qt::DisplayRole});
}

void PlaylistModel::setKeys() {
    for (int row = 0; row < rows_.size(); ++row) rows_.setKey(row, row);
}

void PlaylistModel::setKeysAndNumbers(int column) {
    char text[16];
    for (int row = 0; row < rows_.size(); ++row) {
        rows_.setKey(row, row);
        const auto end = std::to_chars(text, text + sizeof text, row + 1).ptr;
        rows_.setNumber(row, column, std::string_view(text, static_cast<size_t>(end - text)));
    }
    announceColumn(column);
}

void PlaylistModel::removeRowList(const std::vector<int>& sortedRows) {
    // Contiguous runs from the bottom up, so that earlier indices stay valid.
    size_t end = sortedRows.size();
    while (end > 0) {
        size_t begin = end - 1;
        while (begin > 0 && sortedRows[begin - 1] == sortedRows[begin] - 1) --begin;
        int first = sortedRows[begin];
        int last = sortedRows[end - 1];
        beginRemoveRows(QModelIndex(), first, last);
        rows_.remove(first, last - first + 1);
        endRemoveRows();
        end = begin;
    }
}

void PlaylistModel::keepRows(const std::vector<char>& keep) {
    std::vector<int> removed, order;
    const int count = rows_.size();
    for (int row = 0; row < count; ++row)
        if (!keep[static_cast<size_t>(row)]) removed.push_back(row);
    if (removed.empty()) return;
    size_t runs = 1;
    for (size_t i = 1; i < removed.size(); ++i) runs += removed[i] != removed[i - 1] + 1;
    // A few runs cost a few removals. Many scattered ones would each shift the rows below
    // them, so the kept rows are gathered at the top first and the rest goes in one step.
    constexpr size_t kFewRuns = 8;
    if (runs <= kFewRuns) return removeRowList(removed);
    order.reserve(static_cast<size_t>(count));
    for (int row = 0; row < count; ++row)
        if (keep[static_cast<size_t>(row)]) order.push_back(row);
    const int kept = static_cast<int>(order.size());
    order.insert(order.end(), removed.begin(), removed.end());
    permute(order);
    beginRemoveRows(QModelIndex(), kept, count - 1);
    rows_.remove(kept, count - kept);
    endRemoveRows();
}

void PlaylistModel::clear() {
    beginResetModel();
    rows_.clear();
    endResetModel();
}

void PlaylistModel::replaceRows(RowStore&& rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

void PlaylistModel::permute(const std::vector<int>& order) {
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<int> newRowOf(order.size());
    for (size_t i = 0; i < order.size(); ++i)
        newRowOf[static_cast<size_t>(order[i])] = static_cast<int>(i);
    rows_.permute(order);
    const QModelIndexList persistent = persistentIndexList();
    QModelIndexList moved;
    moved.reserve(persistent.size());
    for (const QModelIndex& old : persistent)
        moved.append(index(newRowOf[static_cast<size_t>(old.row())], old.column()));
    changePersistentIndexList(persistent, moved);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

int PlaylistModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_.size();
}

int PlaylistModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant PlaylistModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_.size()) return {};
    // A screen reader reads a cell as it is shown.
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        std::string_view text = rows_.cell(index.row(), index.column());
        // A track of an image shows its image's path; its bounds stay out of sight.
        if (index.column() == kPathCell) text = RowFilePath(text);
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    }
    if (role == Qt::TextAlignmentRole) {
        Qt::Alignment horizontal = columns_[static_cast<size_t>(index.column())].alignment
                                       ? Qt::AlignRight
                                       : Qt::AlignLeft;
        return QVariant::fromValue(horizontal | Qt::AlignVCenter);
    }
    return {};
}

QVariant PlaylistModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumnCount) return {};
    const PlaylistColumn& column = columns_[static_cast<size_t>(section)];
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return QString::fromUtf8(column.title);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue((column.alignment ? Qt::AlignRight : Qt::AlignLeft) |
                                   Qt::AlignVCenter);
    return {};
}

Qt::ItemFlags PlaylistModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled |
           Qt::ItemNeverHasChildren;
}

Qt::DropActions PlaylistModel::supportedDropActions() const {
    return Qt::MoveAction | Qt::CopyAction;
}

}  // namespace playlist
