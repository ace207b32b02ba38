// The media library a plugin may offer: the music folders kept in a database, scanned in
// the background and followed while the program runs, and read back by the library window.
//
// A plugin registers a `MediaLibraryRecord` under a name beginning "media_library". The
// record starts like an AnnouncementRecord (its first field is a name), so its presence
// alone still adds the media library page to the preferences. The host calls `open` at
// most once per run, on the UI thread, after the main window is shown; it owns the result
// and deletes it on the UI thread before the plugin is unloaded.
//
// Like quorvel_plugin.h this header needs nothing but the C++ standard library.
#pragma once

#include <cstdint>

namespace quorvel {

// One track as the library stores it: the tag reader's texts and properties for the file
// (the same fields a TagReader gives, so the host builds the playlist row exactly as for an
// added file), the album artist for grouping, and what a rescan compares. Texts are never
// null ("" when missing), valid UTF-8, and valid only during the call that hands them out.
struct LibraryTrack {
    const char* path;  // the full path, as the folder walk found it
    const char* type;  // the tag reader's type(), e.g. "FLAC"
    const char* title;
    const char* artist;
    const char* album;
    const char* albumArtist;
    const char* genre;
    const char* comment;
    const char* fileName;
    const char* fileExtension;
    const char* sha1;
    int32_t trackNumber;  // 0 = none
    int32_t year;         // 0 = none
    int32_t bitrate;      // kbit/s
    int32_t channels;
    double sampleRate;  // Hz
    double length;      // seconds
    int64_t fileSize;   // bytes
    int64_t modified;   // modification time, nanoseconds since the epoch
};

using LibraryTrackVisitor = void (*)(void* context, const LibraryTrack* track);
using LibraryChangeHook = void (*)(void* context);

class MediaLibrary {
  public:
    virtual ~MediaLibrary() = default;
    // The music folders, as the "music_paths" setting holds them (each path followed by
    // ";"). A change of the list (and the first call) starts a scan in the background;
    // tracks of folders taken off the list are dropped; tracks of a listed folder that is
    // not there now (a removed disk) are kept. UI thread.
    virtual void setFolders(const char* musicPaths) = 0;
    // Scans every folder again in the background: new files added, changed ones (size or
    // modification time) read again, removed ones dropped. UI thread.
    virtual void rescan() = 0;
    // Called on a library thread whenever a change has been committed or a scan started or
    // ended; the host posts it to its own thread. Null turns it off. Set before setFolders.
    virtual void setChangeHook(LibraryChangeHook hook, void* context) = 0;
    // Grows by at least one with every committed change. Any thread.
    virtual uint64_t generation() = 0;
    // 1 while a scan runs, else 0. Any thread.
    virtual int scanning() = 0;
    // Calls `visit` for every track, in byte order of the paths, from one consistent read
    // of the database; returns how many, or -1 when the database cannot be read. Any
    // thread; a scan may run meanwhile.
    virtual int64_t forEachTrack(LibraryTrackVisitor visit, void* context) = 0;
    // Calls `visit` once for the track at exactly `path`; returns 1, or 0 when the library
    // has no such track, -1 when the database cannot be read. Any thread.
    virtual int findTrack(const char* path, LibraryTrackVisitor visit, void* context) = 0;
    // What went wrong last (a database moved aside and rebuilt, a folder that cannot be
    // read), "" when nothing. Valid until the next call on this object.
    virtual const char* lastProblem() = 0;
};

struct MediaLibraryRecord {
    const char* name;  // as AnnouncementRecord: the registered name
    // A new library on the database "quorvel_library.db" in the settings folder, or null
    // when it cannot be opened at all.
    MediaLibrary* (*open)();
};

}  // namespace quorvel
