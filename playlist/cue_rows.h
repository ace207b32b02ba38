// The tracks of a CD image as playlist rows. A track row's "File path" cell holds its play
// address (playback/track_address.h): the image's path, a NUL byte and the track's bounds.
// Every change of the list thus keeps the stretch with its row (moves, sorts, copies), the
// Player's PathList is built from the cells as for any row, and whatever reads the cell as
// a C string sees the image's path. What the user sees and what a file stores is the path
// alone: RowFilePath cuts the bounds off, and the .qpl keeps them under keys of their own.
//
// Threads: any; nothing here touches the playlist.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "playback/track_address.h"
#include "playlist/formats/cue_sheet.h"
#include "playlist/row_store.h"
#include "plugin_host/plugin_api/quorvel_plugin.h"

namespace playlist {

// The .qpl keys of a track row's bounds, in nanoseconds from the image's start (end 0: to
// the image's end). Readers that do not know them skip them and play the whole image.
inline constexpr char kCueStartKey[] = "CUE_START";
inline constexpr char kCueEndKey[] = "CUE_END";

// The address a track row's path cell holds. The bounds are written with leading zeros so
// that the tracks of one image sort by the path cell in their order on the disc.
std::string TrackRowAddress(std::string_view path, playback::TrackRange range);
// The file's path in a path cell: the cell up to its NUL, if any.
std::string_view RowFilePath(std::string_view pathCell);
// The bounds of a track row's path cell; nullopt for a row that plays a whole file.
std::optional<playback::TrackRange> RowTrackRange(std::string_view pathCell);

bool HasCueExtension(std::string_view path);

// The rows of the tracks of `sheet` that lie in `image`, made from the image's own cells
// (type, bitrate, size, SHA-1... read once for the image) and the sheet's texts.
// `imageSeconds` is the image's length, for the last track's.
std::vector<CellTexts> CueTrackRows(const formats::CueSheet& sheet, const std::string& image,
                                    const CellTexts& imageCells, double imageSeconds);

// A track of a CD image as its row shows it: the sheet's texts with the fallbacks a row
// uses (a track without a title is "Track nn", the sheet's performer, date and genre stand
// for the track's own), its length and its stretch of the image.
struct ImageTrack {
    std::string title, artist, album, genre;
    int number = 0;
    int year = 0;
    double seconds = 0.0;
    playback::TrackRange range;
};
std::vector<ImageTrack> ImageTracksOf(const formats::CueSheet& sheet, const std::string& image,
                                      double imageSeconds);
// The tracks of the file at `path` (whose tags give it `imageSeconds`) by the sheet an add
// finds for it: one beside it, one in its folder naming it, or one embedded in it. Empty for
// a file without a sheet.
std::vector<ImageTrack> FindImageTracks(const std::string& path, double imageSeconds);

// A file about to be added, read into its rows: one for an ordinary file, one per track
// for an image with a cue sheet (the file given, or the sheet found for an image), none
// when nothing could read it. `problem` tells the user why a sheet gave no rows.
struct FileRows {
    std::vector<CellTexts> rows;
    std::string problem;
};
using TagReaderMaker = std::function<quorvel::TagReader*(const char* path)>;
FileRows ReadFileRows(const std::string& path, const TagReaderMaker& createTagger);

// `path` made absolute, without "." and ".." parts: how sheets and images are compared.
std::string CleanFilePath(const std::string& path);

// The image whose tracks a .cue file lists (its first track's file, cleaned); empty when
// the sheet does not read. Lets an add of both the sheet and its image take the image once.
std::string CueImagePath(const std::string& cuePath);

}  // namespace playlist
