// The Qt model over the playlist's rows. The rows live here and nowhere else: the texts
// shown are what is stored, saved, sorted and searched. UI thread only; other threads reach
// it through the Playlist, which forwards their calls here.
#pragma once

#include <QAbstractTableModel>
#include <vector>

#include "playlist/row_store.h"

namespace playlist {

class PlaylistModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    explicit PlaylistModel(QObject* parent = nullptr);

    const RowStore& rows() const { return rows_; }
    int count() const { return rows_.size(); }
    std::string_view cell(int row, int column) const { return rows_.cell(row, column); }
    int32_t key(int row) const { return rows_.key(row); }

    // Each change is announced to the views once, however many rows it touches.
    void appendRows(std::vector<CellTexts>&& rows, const std::vector<int32_t>& keys);
    // Moves the rows of `rows` before row `at`; the rows from `at` on move down. Selections
    // and the current index follow their rows. (Qt's own insertRows, which makes empty rows,
    // stays as Qt has it: it inserts nothing.)
    using QAbstractTableModel::insertRows;
    void insertRows(int at, RowStore&& rows);
    void setCell(int row, int column, std::string_view text);
    // Sets `column` of every row from `text(row)` and announces one change.
    template <typename TextOf>
    void setColumn(int column, TextOf text) {
        for (int row = 0; row < rows_.size(); ++row) rows_.setCell(row, column, text(row));
        announceColumn(column);
    }
    void setKeys();  // row key of row i = i
    // Row key of row i = i and cell `column` of row i = "%d" of i + 1, in one pass.
    void setKeysAndNumbers(int column);
    // `sortedRows` ascending, without repeats.
    void removeRowList(const std::vector<int>& sortedRows);
    // Keeps the rows whose flag is non-zero, in their order, and removes the rest.
    void keepRows(const std::vector<char>& keep);
    void clear();
    // Puts `rows` in place of every row (an earlier state of the list coming back).
    void replaceRows(RowStore&& rows);
    // New row i is old row order[i]; selections and the current index follow their rows.
    void permute(const std::vector<int>& order);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    Qt::DropActions supportedDropActions() const override;

  private:
    void announceColumn(int column);

    RowStore rows_;
    ColumnTable columns_;
};

}  // namespace playlist
