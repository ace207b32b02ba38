// Which playlist format a file is in, and loading and saving the formats of other programs.
// The program's own .qpl is read and written by playlist_reader.h and playlist_writer.h;
// this is the door for the others.
//
// Threads: any; nothing here touches the playlist.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "playlist/formats/entries.h"
#include "playlist/formats/locations.h"

namespace playlist::formats {

enum class Format { Qpl, M3u, M3u8, Pls, Xspf };

// The format a playlist is saved in: by its extension (ASCII case ignored), .qpl for any
// other.
Format FormatForSave(std::string_view path);
// True when the extension names another program's playlist (.m3u, .m3u8, .pls, .xspf):
// such a file that is dropped or given to "--add" is opened as a playlist, not as a track.
bool HasForeignPlaylistExtension(std::string_view path);
// The format of a file being loaded: its first bytes decide when they are one's mark
// ("<QUORVEL_PLAYLIST", "#EXTM3U", "[playlist]", "<?xml" or "<playlist"), else its
// extension, else .qpl.
Format FormatForLoad(std::string_view path, std::string_view head);

// Entries not added, by reason.
struct SkipCounts {
    size_t webAddresses = 0;
    size_t missing = 0;
    size_t folders = 0;
    size_t notFiles = 0;
    size_t total() const { return webAddresses + missing + folders + notFiles; }
    void Count(Skip skip);
    void Add(const SkipCounts& other);
};

// A foreign playlist's files to add, in order.
struct LoadedPlaylist {
    std::vector<std::string> files;
    SkipCounts skipped;
    std::string error;  // why nothing was loaded; empty when the file was read
    bool ok() const { return error.empty(); }
};

// Reads the playlist at `path` in `format` (not Qpl) and resolves its entries. Only a
// regular file is read, and at most kit::kTextFileLimit bytes of it.
LoadedPlaylist LoadForeignPlaylist(const std::string& path, Format format);
// The same for a file whose format is decided by FormatForLoad; `format` receives it.
// Loading stops before reading entries when it is Qpl.
LoadedPlaylist LoadPlaylistFile(const std::string& path, Format& format);

// The entries of `text` as read by the reader of `format` (not Qpl); `text` is the file's
// bytes.
ReadResult ReadEntries(std::string_view text, Format format);

// Writes `rows` to `path` in `format` (not Qpl), replacing the file atomically: a failure
// leaves the previous file as it was. False on any failure.
bool WriteForeignPlaylist(const std::string& path, Format format, const EntrySource& rows);

// What the user is told after a load that skipped entries, e.g. "3 entries of the playlist
// were not added: 2 web addresses (only files on this computer are played), 1 missing
// file."; empty when nothing was skipped.
std::string SkipNotice(const SkipCounts& skipped);

}  // namespace playlist::formats
