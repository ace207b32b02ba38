/*
 * Keeps a ring of eight cue sheet texts, each keyed by path and file identity, so that one later
 * request for the same unchanged file can take the text instead of parsing the file. NoteCueSheet
 * overwrites the slots in turn under the mutex. TakeNotedCueSheet first checks under the lock that
 * the path was noted, then stats the path with the lock released. It relocks and returns the text
 * only when the stored identity equals the current one. Each note for the path that it meets is
 * cleared, so a note serves at most one take.
 */
#include "cue_sheet_memo.h"

#include <sys/stat.h>

#include <array>
#include <cstdint>
#include <mutex>

namespace tags {
namespace {

struct Identity {
    uint64_t device = 0, inode = 0;
    // Seconds and nanoseconds are kept apart, so two changes within one second still give
    // different identities when the filesystem records nanoseconds.
    int64_t size = 0, modified = 0, modifiedNs = 0, changed = 0, changedNs = 0;
    bool operator==(const Identity&) const = default;
};

Identity IdentityOf(const struct stat& info) {
    Identity id;
    id.device = static_cast<uint64_t>(info.st_dev);
    id.inode = static_cast<uint64_t>(info.st_ino);
    id.size = static_cast<int64_t>(info.st_size);
    id.modified = info.st_mtim.tv_sec;
    id.modifiedNs = info.st_mtim.tv_nsec;
    id.changed = info.st_ctim.tv_sec;
    id.changedNs = info.st_ctim.tv_nsec;
    return id;
}

struct Note {
    std::string path;
    Identity identity;
    std::string text;
};

// A few notes are enough: each reader thread asks for the sheet right after the tags.
constexpr size_t kNotes = 8;

struct Notes {
    std::mutex mutex;
    std::array<Note, kNotes> notes;
    size_t next = 0;
};

Notes& Shared() {
    static Notes notes;
    return notes;
}

}  // namespace

void NoteCueSheet(const char* path, int descriptor, std::string text) noexcept try {
    struct stat info {};
    // fstat on the descriptor records the identity of the file that was actually parsed, not of
    // whatever the path names later.
    if (!path || ::fstat(descriptor, &info) != 0) return;
    Notes& shared = Shared();
    std::lock_guard lock(shared.mutex);
    Note& note = shared.notes[shared.next];
    // The slots are reused round-robin: after slots 0 through 7, the ninth note overwrites slot 0.
    shared.next = (shared.next + 1) % kNotes;
    note.path = path;
    note.identity = IdentityOf(info);
    note.text = std::move(text);
} catch (...) {
    // Out of memory: the sheet reader then reads the file itself.
}

std::optional<std::string> TakeNotedCueSheet(const char* path) noexcept try {
    if (!path) return std::nullopt;
    Notes& shared = Shared();
    {
        std::lock_guard lock(shared.mutex);
        bool noted = false;
        // Cleared slots have empty paths and are skipped, so an empty path never matches one.
        for (const Note& note : shared.notes) noted = noted || (!note.path.empty() && note.path == path);
        if (!noted) return std::nullopt;
    }
    // The lock is released around stat, so the second locked pass must find the note again;
    // another thread may have replaced or taken it meanwhile.
    struct stat info {};
    if (::stat(path, &info) != 0) return std::nullopt;
    const Identity now = IdentityOf(info);
    std::lock_guard lock(shared.mutex);
    for (Note& note : shared.notes) {
        if (note.path != path) continue;
        const bool same = note.identity == now;
        std::optional<std::string> text;
        if (same) text = std::move(note.text);
        // A note whose identity no longer matches is dropped here as well, so a stale sheet is
        // never returned later.
        note = Note();
        if (same) return text;
    }
    return std::nullopt;
} catch (...) {
    return std::nullopt;
}

}  // namespace tags
