// The list of the playlist window: a table over the playlist model with the window's own
// handling of some inputs. Control+A selects every row; Shift with the wheel does not
// scroll; dragging selected rows reports where they would land and where they were
// dropped; files dropped from the desktop are reported as paths, tracks dragged from the
// library window as their addresses and the row they were dropped on. UI thread only.
#pragma once

#include <QByteArray>
#include <QStringList>
#include <QTableView>
#include <string>
#include <vector>

namespace playlist {

// The drag form of library tracks: their addresses (a path, or for a track of an image the
// play address of its row), each followed by two NUL bytes. A path holds no NUL and an
// address (a path, a NUL, its bounds) never two in a row, so any path comes through, even
// one with a line break. Such a drag carries file links as well, for other programs.
inline constexpr char kLibraryTracksMime[] = "application/x-quorvel-library-tracks";
QByteArray EncodeLibraryTracks(const std::vector<std::string>& addresses);
std::vector<std::string> DecodeLibraryTracks(const QByteArray& text);

class PlaylistTable : public QTableView {
    Q_OBJECT
  public:
    explicit PlaylistTable(QWidget* parent = nullptr);

    bool dragging() const { return dragging_; }
    // Ends a row drag without moving anything (Escape), and lets go of the mouse.
    void CancelRowDrag();
    // The row under a point of the viewport, or -1.
    int RowAt(QPoint viewportPos) const;

  signals:
    void selectAllRequested();
    // While rows are dragged: the row under the pointer, or -1.
    void rowDragMoved(int row);
    // The left button was released at the end of a row drag: the row under it, or -1.
    void rowDragDropped(int row);
    // Local paths dropped from outside, in the order the desktop gave them.
    void filesDropped(const QStringList& paths);
    // Library tracks dropped: their addresses (kLibraryTracksMime's text) and the row under the
    // pointer, or -1 below the rows.
    void libraryTracksDropped(const QByteArray& addresses, int row);
    // A context menu was asked for over the rows (not the header), in global coordinates.
    void rowMenuRequested(QPoint globalPos);
    // A double click in the list below the last row (or in an empty list); one on a row is
    // the view's doubleClicked.
    void doubleClickedOutsideRows();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    bool dragging_ = false;
};

}  // namespace playlist
