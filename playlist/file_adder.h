// Files added one at a time by the user-interface thread (forwarded "--add" commands,
// files dropped on the list) reach the playlist through here: their rows are read ahead by
// a pool of threads and appended in the order the files came, many rows per change of the
// list. A lone file's row is appended within a frame; while files keep coming the rows
// taken each frame are held and appended a few times a second, since each change of the
// list repaints every visible row, which cost more than reading the files.
//
// Threads: UI thread only (the reading happens on the pool's threads).
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <string>
#include <vector>

#include "playlist/row_reader.h"

namespace playlist {

class FileAdder : public QObject {
    Q_OBJECT
  public:
    // `playlist` must outlive the adder.
    explicit FileAdder(Playlist& playlist, QObject* parent = nullptr);

    // Queues a file behind those queued before; its row follows within a frame or so, or
    // never when no tagger reads the file (the playlist's filesRefused tells of it).
    void Queue(std::string path);
    // Queues several files at once, in order.
    void Queue(std::vector<std::string> paths);
    // Appends every queued file now, waiting for their reads, so that whatever comes next
    // sees them in the list.
    void Finish();
    // Finish, then adds `paths` in order before returning.
    void AddNow(std::vector<std::string> paths);
    // Forgets the files not yet appended (the list is going away).
    void Drop() {
        reader_.Drop();
        held_.clear();
    }
    bool idle() const { return reader_.Pending() == 0 && held_.empty(); }

  private:
    void AppendReady();
    // Appends `rows` and tells of the files among them that no tagger read.
    void Append(std::vector<ReadRow>& rows);
    // Appends the rows held since the last append, if any.
    void AppendHeld();

    Playlist& playlist_;
    RowReader reader_;
    QTimer frame_;  // takes what is ready once per frame while files are queued
    std::vector<ReadRow> held_;  // taken, in order, not yet appended
    QElapsedTimer sinceAppend_;  // invalid before the first append
};

}  // namespace playlist
