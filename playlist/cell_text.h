// The display texts of a new row, made once from a file's tag reader. Numbers are stored
// as formatted text ("3:45", "320 kbit/s"); nothing else about the file is kept.
#pragma once

#include <cstdint>
#include <string>

#include "playlist/row_store.h"

namespace quorvel {
class TagReader;
}

namespace playlist {

// Each formatted number is cut to this many bytes.
inline constexpr size_t kMaxFormattedBytes = 32;

std::string FormatLength(double seconds);         // "m:ss", minutes uncapped; "0:00" if not > 0
std::string FormatOptionalNumber(int32_t value);  // "" for 0, else decimal (track, year)
std::string FormatBitrate(int32_t kbps);          // "320 kbit/s"
std::string FormatSampleRate(double hertz);       // "44100 Hz"
std::string FormatFileSize(int64_t bytes);        // "8.60 MB"
std::string FormatRowNumber(int row);             // row index 0 gives "1"

// The 18 cells of the row that will stand at index `row`, in column-table order. Reads
// every getter of `tags` once; the texts are copied. A file without a title tag takes its
// file name without the extension as its title.
CellTexts CellsFromTags(quorvel::TagReader& tags, int row);

}  // namespace playlist
