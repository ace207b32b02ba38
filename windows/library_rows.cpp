#include "windows/library_rows.h"

#include <string>

#include "playback/player_lock.h"
#include "playlist/cell_text.h"
#include "playlist/playlist.h"
#include "quorvel_plugin.h"

namespace windows {

namespace {

// One library track as a tag reader, so the row is built by the code that builds the row
// of an added file.
class StoredTags final : public quorvel::TagReader {
  public:
    StoredTags(const LibraryIndex& index, uint32_t id)
        : index_(index), track_(index.track(id)), path_(index.Path(id)) {}
    const char* type() override { return Shared(track_.type); }
    const char* title() override { return Own(track_.title); }
    const char* artist() override { return Shared(track_.artist); }
    const char* album() override { return Shared(track_.album); }
    const char* genre() override { return Shared(track_.genre); }
    int32_t trackNumber() override { return track_.trackNumber; }
    int32_t year() override { return track_.year; }
    const char* comment() override { return Shared(track_.comment); }
    int32_t bitrate() override { return track_.bitrate; }
    double sampleRate() override { return track_.sampleRate; }
    int32_t channels() override { return track_.channels; }
    double length() override { return track_.length; }
    int64_t fileSize() override { return track_.fileSize; }
    const char* fileName() override { return Own(track_.fileName); }
    const char* filePath() override { return path_.c_str(); }
    const char* fileExtension() override { return Shared(track_.extension); }
    const char* sha1() override { return Own(track_.sha1); }

  private:
    // The index's texts end in a NUL, so a view of one is also a C string.
    const char* Own(uint32_t offset) const { return index_.Own(offset).data(); }
    const char* Shared(uint32_t id) const { return index_.Shared(id).data(); }

    const LibraryIndex& index_;
    const IndexedTrack& track_;
    std::string path_;
};

const char* StepName(LibraryAction action) {
    return action == LibraryAction::Add ? "Add files" : "Play files";
}

}  // namespace

std::vector<playlist::ReadRow> LibraryRows(const LibraryIndex& index,
                                           const std::vector<uint32_t>& tracks, int firstRow) {
    std::vector<playlist::ReadRow> rows;
    rows.reserve(tracks.size());
    int row = firstRow;
    for (uint32_t id : tracks) {
        StoredTags tags(index, id);
        playlist::ReadRow read;
        read.path = tags.filePath();
        read.cells = playlist::CellsFromTags(tags, row++);
        rows.push_back(std::move(read));
    }
    return rows;
}

void SendToPlaylist(playlist::Playlist& list, const LibraryIndex& index,
                    const std::vector<uint32_t>& tracks, LibraryAction action) {
    if (tracks.empty()) return;
    playlist::ChangeScope step(list, StepName(action));
    if (action != LibraryAction::Add) {
        list.Clear();
        playback::PlayerLockGuard lock(playback::PlayerLock());
        list.player().ClearPlayQueue();
    }
    const int first = list.model().count();
    std::vector<playlist::ReadRow> rows = LibraryRows(index, tracks, first);
    if (!list.AddRows(rows)) return;
    const int count = list.model().count();
    list.SelectNone();
    if (count > first) {
        list.SelectRows(first, count - 1, first);
        list.ShowRow(first);
    }
    if (action == LibraryAction::Play) {
        playback::PlayerLockGuard lock(playback::PlayerLock());
        list.player().PlayTrack(0, true);
    }
}

}  // namespace windows
