// The row of the track that plays is marked in the list: a play glyph (a pause glyph while
// paused) in the "#" cell and the row's texts in bold. The mark is only drawn: the cells and
// the saved playlist stay as they are. A stopped track is not marked.
//
// While a track plays the Player is asked about once per frame, and before each repaint of
// the list, so the mark follows a track change within a frame and a change of rows (a sort,
// a removal) at once;
// only the rows that gain or lose the mark are repainted. UI thread only.
#pragma once

#include <QObject>
#include <QStyledItemDelegate>
#include <QTimer>
#include <optional>

class QTableView;

namespace playback {
class Player;
}

namespace playlist {

struct PlayingRow {
    int row = -1;  // -1: no row is marked
    bool paused = false;
    bool operator==(const PlayingRow&) const = default;
};

// The current row while a track is loaded and that row still holds the file that plays;
// nullopt when the PlayerLock is busy (the caller keeps what it had).
std::optional<PlayingRow> TryReadPlayingRow(playback::Player& player);

// Paints the mark; every other cell is painted as the plain delegate would.
class PlayingRowDelegate : public QStyledItemDelegate {
  public:
    PlayingRowDelegate(int numberColumn, QObject* parent);

    void SetPlaying(PlayingRow playing) { playing_ = playing; }
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

  protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

  private:
    void PaintNumberCell(QPainter* painter, QStyleOptionViewItem option) const;

    int numberColumn_;
    PlayingRow playing_;
};

class PlayingRowMark : public QObject {
  public:
    // Installs its delegate on `table`; `player` must outlive every use until Stop().
    PlayingRowMark(QTableView& table, playback::Player& player, int numberColumn);

    // Reads the Player now and repaints the rows that gained or lost the mark.
    void Refresh();
    // The owner calls this when the Player tells of a track change (Player::
    // SetTrackChangeHook) and from its own ticks; the mark never polls, so neither an idle
    // list nor a playing one costs wake-ups of its own. A read that finds the Player busy
    // is tried again a frame later.
    void Wake();
    // No more reads of the Player (it may be about to go); the mark stays as it is.
    void Stop();
    PlayingRow playing() const { return playing_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void RepaintRow(int row);

    QTableView& table_;
    playback::Player& player_;
    PlayingRowDelegate* delegate_;
    QTimer retry_;
    PlayingRow playing_;
    bool stopped_ = false;
};

}  // namespace playlist
