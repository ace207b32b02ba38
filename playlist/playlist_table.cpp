/*
 * Implements the playlist list's own input handling and the library-track drag format. When Qt
 * would start a drag of selected rows, startDrag only sets dragging_; the next mouse moves report
 * the row under the pointer, and the left-button release reports the drop row. CancelRowDrag ends
 * such a drag and reports -1. If the button went up unseen, the next move clears dragging_ and
 * emits nothing. Drops from outside are accepted only for library tracks or local files.
 */
#include "playlist/playlist_table.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QUrl>
#include <QWheelEvent>

namespace playlist {

namespace {
// Only URLs that name local files are kept; null data or data without URLs gives an empty list.
QStringList LocalPaths(const QMimeData* data) {
    QStringList paths;
    if (!data || !data->hasUrls()) return paths;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) paths << url.toLocalFile();
    return paths;
}

bool CarriesLibraryTracks(const QMimeData* data) {
    return data && data->hasFormat(QString::fromLatin1(kLibraryTracksMime));
}

bool Droppable(const QMimeData* data) {
    return CarriesLibraryTracks(data) || !LocalPaths(data).isEmpty();
}
}  // namespace

// Each address is followed by two NULs, so {"a", "b"} encodes as "a\0\0b\0\0".
QByteArray EncodeLibraryTracks(const std::vector<std::string>& addresses) {
    QByteArray text;
    for (const std::string& address : addresses)
        text.append(address.data(), static_cast<qsizetype>(address.size())).append(2, '\0');
    return text;
}

// Splits at each pair of NULs and skips empty pieces. A single NUL inside an address does not
// split it, and a last piece with no pair after it is still kept. For "a\0\0b\0\0": the first pair
// is at 1, giving "a" and from = 3; the next is at 4, giving "b" and from = 6, which ends the
// loop.
std::vector<std::string> DecodeLibraryTracks(const QByteArray& text) {
    std::vector<std::string> addresses;
    const QByteArray end(2, '\0');
    for (qsizetype from = 0; from < text.size();) {
        qsizetype at = text.indexOf(end, from);
        if (at < 0) at = text.size();
        if (at > from) addresses.emplace_back(text.constData() + from, static_cast<size_t>(at - from));
        from = at + 2;
    }
    return addresses;
}

PlaylistTable::PlaylistTable(QWidget* parent) : QTableView(parent) {
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setTabKeyNavigation(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Pressing on a selected row keeps the selection so that it can be dragged.
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(false);
    horizontalHeader()->setMinimumSectionSize(1);
}

int PlaylistTable::RowAt(QPoint viewportPos) const {
    // Without this check, a point left or right of the viewport would still map to a row by its y
    // alone.
    if (!viewport()->rect().contains(viewportPos)) return -1;
    return rowAt(viewportPos.y());
}

void PlaylistTable::keyPressEvent(QKeyEvent* event) {
    // After the signal the key still goes to the view, so its own handling of Control+A runs as
    // well.
    if (event->key() == Qt::Key_A && (event->modifiers() & Qt::ControlModifier)) {
        emit selectAllRequested();
        setFocus();
    }
    QTableView::keyPressEvent(event);
}

void PlaylistTable::wheelEvent(QWheelEvent* event) {
    // The event is accepted and dropped, so Shift with the wheel scrolls nothing.
    if (event->modifiers() & Qt::ShiftModifier) {
        event->accept();
        return;
    }
    QTableView::wheelEvent(event);
}

void PlaylistTable::startDrag(Qt::DropActions) {
    // Rows are moved by the window itself, not by a drag-and-drop transfer.
    dragging_ = true;
    setFocus();
}

void PlaylistTable::CancelRowDrag() {
    if (!dragging_) return;
    dragging_ = false;
    // Clears the view's drag state, so later mouse events are handled as ordinary presses again.
    setState(QAbstractItemView::NoState);
    // Releases whichever widget holds the mouse grab, not only this one.
    if (QWidget::mouseGrabber()) QWidget::mouseGrabber()->releaseMouse();
    emit rowDragMoved(-1);
}

void PlaylistTable::mouseDoubleClickEvent(QMouseEvent* event) {
    QTableView::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton && !indexAt(event->position().toPoint()).isValid())
        emit doubleClickedOutsideRows();
}

void PlaylistTable::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_) {
        QTableView::mouseMoveEvent(event);
        return;
    }
    if (!(event->buttons() & Qt::LeftButton)) {
        // The button went up somewhere we did not see: the drag is over.
        dragging_ = false;
        return;
    }
    emit rowDragMoved(RowAt(event->position().toPoint()));
}

void PlaylistTable::mouseReleaseEvent(QMouseEvent* event) {
    // Other buttons, or a release outside a row drag, get the view's normal handling.
    if (!dragging_ || event->button() != Qt::LeftButton) {
        QTableView::mouseReleaseEvent(event);
        return;
    }
    dragging_ = false;
    setState(QAbstractItemView::NoState);
    emit rowDragDropped(RowAt(event->position().toPoint()));
}

void PlaylistTable::dragEnterEvent(QDragEnterEvent* event) {
    if (!Droppable(event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

void PlaylistTable::dragMoveEvent(QDragMoveEvent* event) {
    if (!Droppable(event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

void PlaylistTable::dropEvent(QDropEvent* event) {
    // Library tracks are checked first, because their drag also carries file links that would
    // otherwise be read as dropped files.
    if (CarriesLibraryTracks(event->mimeData())) {
        event->acceptProposedAction();
        emit libraryTracksDropped(event->mimeData()->data(QString::fromLatin1(kLibraryTracksMime)),
                                  RowAt(event->position().toPoint()));
        return;
    }
    QStringList paths = LocalPaths(event->mimeData());
    if (paths.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    emit filesDropped(paths);
}

void PlaylistTable::contextMenuEvent(QContextMenuEvent* event) {
    // Every context menu event is reported and then accepted, so it is not passed on to the
    // parent.
    emit rowMenuRequested(event->globalPos());
    event->accept();
}

}  // namespace playlist
