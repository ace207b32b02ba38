// M3U and M3U8: one location per line; lines starting with "#" are comments, except the
// extended form's "#EXTINF:seconds,Artist - Title", which describes the next entry.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "playlist/formats/format_writer.h"

namespace playlist::formats {

// `text` is already UTF-8 (DecodePlaylistText). Any text is an M3U: there is no error.
ReadResult ReadM3u(std::string_view text);

// The extended form in UTF-8: "#EXTM3U", then an "#EXTINF" line and a location per entry,
// relative to `folder` (the playlist's) for files inside it.
std::unique_ptr<FormatWriter> MakeM3uWriter(std::string folder);

}  // namespace playlist::formats
