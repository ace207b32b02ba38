#include "playlist/playing_row.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QTableView>
#include <algorithm>
#include <mutex>

#include "playback/player.h"
#include "playback/player_lock.h"

namespace playlist {

namespace {

constexpr int kFrameMs = 16;
// Space between the cell's left edge, the glyph and the number.
constexpr int kGlyphMargin = 3;
constexpr int kSmallestGlyph = 5;

QPalette::ColorGroup GroupOf(const QStyleOptionViewItem& option) {
    if (!(option.state & QStyle::State_Enabled)) return QPalette::Disabled;
    return (option.state & QStyle::State_Active) ? QPalette::Active : QPalette::Inactive;
}

void DrawGlyph(QPainter* painter, const QRect& box, bool paused, const QColor& colour) {
    painter->save();
    painter->setPen(Qt::NoPen);
    painter->setBrush(colour);
    if (paused) {
        // Two bars a third of the glyph wide, a third apart.
        const int bar = std::max(1, box.width() / 3);
        painter->drawRect(QRect(box.left(), box.top(), bar, box.height()));
        painter->drawRect(QRect(box.right() + 1 - bar, box.top(), bar, box.height()));
    } else {
        painter->setRenderHint(QPainter::Antialiasing);
        const QPointF points[] = {QPointF(box.left(), box.top()),
                                  QPointF(box.left(), box.bottom() + 1),
                                  QPointF(box.right() + 1, box.top() + box.height() / 2.0)};
        painter->drawPolygon(points, 3);
    }
    painter->restore();
}

}  // namespace

std::optional<PlayingRow> TryReadPlayingRow(playback::Player& player) {
    // Nothing loaded needs no lock, so an idle player costs nothing per frame.
    if (!player.isLoaded()) return PlayingRow{};
    // A decoding cycle may hold the lock for a while; the next frame looks again rather than
    // holding up the interface.
    std::unique_lock<std::recursive_mutex> lock(playback::PlayerLock(), std::try_to_lock);
    if (!lock.owns_lock()) return std::nullopt;
    PlayingRow playing;
    if (!player.isLoaded()) return playing;
    const int row = player.currentIndex();
    const playback::PathList& paths = player.pathList();
    // A queued file that is in no row leaves the current row on the row before it, and a
    // removed playing row leaves it on another file: neither is marked.
    if (row < 0 || static_cast<size_t>(row) >= paths.size() ||
        paths[static_cast<size_t>(row)] != player.currentPath())
        return playing;
    playing.row = row;
    playing.paused = player.paused();
    return playing;
}

PlayingRowDelegate::PlayingRowDelegate(int numberColumn, QObject* parent)
    : QStyledItemDelegate(parent), numberColumn_(numberColumn) {}

void PlayingRowDelegate::initStyleOption(QStyleOptionViewItem* option,
                                         const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    if (index.row() != playing_.row) return;
    option->font.setBold(true);
    option->fontMetrics = QFontMetrics(option->font);
}

void PlayingRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    if (index.row() != playing_.row || index.column() != numberColumn_)
        return QStyledItemDelegate::paint(painter, option, index);
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    PaintNumberCell(painter, std::move(cell));
}

void PlayingRowDelegate::PaintNumberCell(QPainter* painter, QStyleOptionViewItem option) const {
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    const QRect& rect = option.rect;
    const int size = std::max(kSmallestGlyph, rect.height() / 2);
    const QRect box(rect.left() + kGlyphMargin, rect.top() + (rect.height() - size) / 2, size,
                    size);
    // The row's background and selection across the whole cell; the number beside the
    // glyph, so that a long one is elided rather than drawn over it.
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &option, painter, widget);
    QStyleOptionViewItem number = option;
    number.rect.setLeft(box.right() + 1 + kGlyphMargin);
    style->drawControl(QStyle::CE_ItemViewItem, &number, painter, widget);
    const QPalette::ColorRole role =
        (option.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text;
    DrawGlyph(painter, box, playing_.paused, option.palette.color(GroupOf(option), role));
}

PlayingRowMark::PlayingRowMark(QTableView& table, playback::Player& player, int numberColumn)
    : QObject(&table),
      table_(table),
      player_(player),
      delegate_(new PlayingRowDelegate(numberColumn, this)) {
    table_.setItemDelegate(delegate_);
    table_.viewport()->installEventFilter(this);
    retry_.setSingleShot(true);
    retry_.setInterval(kFrameMs);
    connect(&retry_, &QTimer::timeout, this, [this] {
        // A hidden list is brought up to date by its next paint.
        if (table_.isVisible()) Refresh();
    });
}

void PlayingRowMark::Wake() {
    Refresh();
}

void PlayingRowMark::Refresh() {
    if (stopped_) return;
    const std::optional<PlayingRow> now = TryReadPlayingRow(player_);
    if (!now) {
        // A decoding cycle holds the Player: look again a frame later.
        retry_.start();
        return;
    }
    if (*now == playing_) return;
    const PlayingRow before = playing_;
    playing_ = *now;
    delegate_->SetPlaying(playing_);
    RepaintRow(before.row);
    if (now->row != before.row) RepaintRow(now->row);
}

void PlayingRowMark::Stop() {
    stopped_ = true;
    retry_.stop();
}

bool PlayingRowMark::eventFilter(QObject* watched, QEvent* event) {
    // Rows moved or removed repaint at once; the mark must already be on its new row then.
    if (event->type() == QEvent::Paint) Refresh();
    return QObject::eventFilter(watched, event);
}

void PlayingRowMark::RepaintRow(int row) {
    if (row < 0 || !table_.model() || row >= table_.model()->rowCount()) return;
    QWidget* viewport = table_.viewport();
    viewport->update(
        QRect(0, table_.rowViewportPosition(row), viewport->width(), table_.rowHeight(row)));
}

}  // namespace playlist
