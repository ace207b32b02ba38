// Cue sheets: the table of contents of a CD image (one FLAC, WavPack, WAV... file holding the
// whole disc), read from a .cue file next to the image or from the image itself (a FLAC
// CUESHEET block, or a "CUESHEET" tag holding cue text, read by the tag plugins).
//
// Threads: any; nothing here touches the playlist.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace playlist::formats {

struct CueTrack {
    int number = 0;    // TRACK nn
    std::string file;  // absolute path of the FILE the track belongs to
    std::string title, performer, songwriter, isrc;
    std::string date, genre;  // REM DATE / REM GENRE: the track's own, else the sheet's
    int64_t startNs = 0;      // INDEX 01 (a pregap INDEX 00 is not part of the track)
    int64_t endNs = 0;        // the next track's INDEX 01 in the same file; 0 = the file's end
};

struct CueSheet {
    std::string title, performer, date, genre;  // the sheet's (album) values
    std::vector<CueTrack> tracks;  // only AUDIO tracks with an INDEX 01, in sheet order
};

// A sheet larger than this is refused: real ones are a few kilobytes.
inline constexpr size_t kCueSheetSizeLimit = 4 * 1024 * 1024;

// Parses cue text: UTF-8 (with or without a byte-order mark) or, when it is not valid UTF-8,
// Latin-1; lines ending in LF, CR LF or CR; quoted and unquoted values. MM:SS:FF times (75
// frames a second) become nanoseconds, rounded (they round back to the exact sample at any
// common rate). Relative FILE names are resolved against `sheetFolder`. A track whose
// INDEX 01 lies before the previous track's in the same file is skipped. A sheet with no
// usable track gives nullopt and the reason in `error` (which may be null).
std::optional<CueSheet> ParseCueSheet(std::string_view bytes, const std::string& sheetFolder,
                                      std::string* error);

// Reads and parses the .cue file at `cuePath`: only a regular file of at most
// kCueSheetSizeLimit bytes.
std::optional<CueSheet> ReadCueFile(const std::string& cuePath, std::string* error);

// The sheet embedded in the audio file at `audioPath` (asked of the tag plugins through the
// plugin host), with every track's file set to `audioPath`; nullopt when there is none.
std::optional<CueSheet> ReadEmbeddedCueSheet(const std::string& audioPath);

}  // namespace playlist::formats
