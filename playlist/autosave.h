// The autosaved playlist in the settings folder: read when the playlist view starts and
// written when it ends. A file that exists but could not be read whole (a damaged header, a
// version this program refuses, a folder in its place, fewer rows than items, a line that
// could not be read) is the user's data all the same: it is moved aside before the first
// write, never overwritten.
//
// Threads: the UI thread.
#pragma once

#include <string>

namespace playlist {

class Playlist;

class Autosave {
  public:
    explicit Autosave(std::string path) : path_(std::move(path)) {}

    const std::string& path() const { return path_; }

    // Reads the file into `playlist`. False when there was nothing usable. A file that
    // exists and holds something that did not all reach the playlist is kept for
    // MoveAsideIfUnread.
    bool Load(Playlist& playlist);
    // Writes `playlist` in place of the file. False when the write failed or when an
    // unread file could not be moved aside (it is then left alone and nothing is written).
    bool Save(const Playlist& playlist);

    // Moves an unread file out of the way (see Save); true when the path may be written.
    // For writers that write the file elsewhere (on a background thread).
    bool MoveAsideIfUnread();

    // Where an unread file goes: "<path>.unreadable", else "<path>.unreadable.N" with the
    // first N from 1 that names nothing. Empty once no name is free.
    static std::string FreeAsideName(const std::string& path);

  private:
    std::string path_;
    bool unread_ = false;  // the file on disk holds data the playlist did not take
};

}  // namespace playlist
