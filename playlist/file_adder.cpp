#include "playlist/file_adder.h"

#include "playlist/refused_files.h"

namespace playlist {

namespace {
constexpr int kFrameMs = 16;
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

void FileAdder::AppendReady() {
    std::vector<ReadRow> rows;
    reader_.Take(rows);
    if (!rows.empty()) Append(rows);
    if (reader_.Pending() > 0) return;
    frame_.stop();
    ReleaseFreedMemory();
}

void FileAdder::Finish() {
    frame_.stop();
    std::vector<ReadRow> rows;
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
