#include "playlist/file_adder.h"

#include "playlist/refused_files.h"

namespace playlist {

namespace {
constexpr int kFrameMs = 16;
// How often the list changes while files keep coming.
constexpr qint64 kBusyAppendMs = 100;
constexpr std::chrono::milliseconds kReadWait(50);
}  // namespace

FileAdder::FileAdder(Playlist& playlist, QObject* parent)
    : QObject(parent), playlist_(playlist), reader_(playlist.taggerFactory()) {
    frame_.setInterval(kFrameMs);
    connect(&frame_, &QTimer::timeout, this, &FileAdder::AppendReady);
}

void FileAdder::Queue(std::string path) {
    std::vector<std::string> one;
    one.push_back(std::move(path));
    reader_.Push(std::move(one));
    if (!frame_.isActive()) frame_.start();
}

void FileAdder::Queue(std::vector<std::string> paths) {
    if (paths.empty()) return;
    reader_.Push(std::move(paths));
    if (!frame_.isActive()) frame_.start();
}

void FileAdder::Append(std::vector<ReadRow>& rows) {
    const int refused = CountRefused(rows);
    playlist_.AddRows(rows);
    if (refused > 0) emit playlist_.filesRefused(refused);
}

void FileAdder::AppendHeld() {
    if (held_.empty()) return;
    std::vector<ReadRow> rows;
    rows.swap(held_);
    Append(rows);
    sinceAppend_.start();
}

void FileAdder::AppendReady() {
    // Taken every frame all the same: the pool reads ahead only so far past the rows taken.
    reader_.Take(held_);
    const bool more = reader_.Pending() > 0;
    if (!more || !sinceAppend_.isValid() || sinceAppend_.elapsed() >= kBusyAppendMs) AppendHeld();
    if (more) return;
    frame_.stop();
    ReleaseFreedMemory();
}

void FileAdder::Finish() {
    frame_.stop();
    sinceAppend_.invalidate();
    std::vector<ReadRow> rows;
    rows.swap(held_);
    while (reader_.Pending() > 0) {
        reader_.Take(rows, kReadWait);
        // The list changes once at the end; nothing is painted meanwhile anyway.
        if (rows.size() >= 4096) Append(rows);
    }
    Append(rows);
    ReleaseFreedMemory();
}

void FileAdder::AddNow(std::vector<std::string> paths) {
    reader_.Push(std::move(paths));
    Finish();
}

}  // namespace playlist
