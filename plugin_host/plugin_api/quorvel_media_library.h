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
// null ("" when missing) and valid only during the call that hands them out. They are
// UTF-8, but for a path (and the texts made from it) whose name on the disk is not: that
// keeps the file system's bytes, as an added file's row does.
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
    // A track of a CD image (a file a cue sheet divides): 1, with the stretch it plays in
    // nanoseconds from the image's start (end 0: to the image's end); the texts, number,
    // year and length above are then the track's, the rest the image's. 0 for a whole file.
    int32_t imageTrack;
    int64_t startNs;
    int64_t endNs;
};

// One track of a CD image as the host's cue sheet reading shows it (the texts never null).
struct ImageTrackInfo {
    const char* title;
    const char* artist;
    const char* album;
    const char* genre;
    int32_t number;
    int32_t year;  // 0 = none
    double length;  // seconds
    int64_t startNs;
    int64_t endNs;  // 0 = the image's end
};
using ImageTrackVisitor = void (*)(void* context, const ImageTrackInfo* track);
// Calls `visit` for each track the cue sheet of the file at `path` gives it (the file's tags
// say it lasts `seconds`); returns how many, 0 for a file without a sheet. Any thread.
using ImageTracksReader = int (*)(const char* path, double seconds, ImageTrackVisitor visit,
                                  void* context);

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
    // Calls `visit` for every track, in byte order of the paths (an image's tracks in their
    // order), from one consistent read of the database; returns how many, or -1 when the
    // database cannot be read. Any thread; a scan may run meanwhile.
    virtual int64_t forEachTrack(LibraryTrackVisitor visit, void* context) = 0;
    // Calls `visit` for the track at exactly `path` (for an image, for each of its tracks,
    // in their order); returns how many, 0 when the library has no such file, -1 when the
    // database cannot be read. Any thread.
    virtual int findTrack(const char* path, LibraryTrackVisitor visit, void* context) = 0;
    // What went wrong last (a database moved aside and rebuilt, a folder that cannot be
    // read), "" when nothing. Valid until the next call on this object.
    virtual const char* lastProblem() = 0;
    // How the library learns the tracks of CD images: a file the reader gives tracks is kept
    // as those tracks (a rescan reads it again when a cue sheet in its folder changes). Null:
    // every file is one track. Set before setFolders; called on the library's threads.
    virtual void setImageTracksReader(ImageTracksReader reader) = 0;
};

struct MediaLibraryRecord {
    const char* name;  // as AnnouncementRecord: the registered name
    // A new library on the database "quorvel_library.db" in the settings folder, or null
    // when it cannot be opened at all.
    MediaLibrary* (*open)();
};

}  // namespace quorvel
