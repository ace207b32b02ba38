// Writing playlists in the text-block format: one "<PLAYLIST_ITEM n" block per row holding
// its 18 cells under fixed keys, inside a "<QUORVEL_PLAYLIST 0.3" block.
//
// Two forms share the lines and the quoting: the file form (indented by nesting depth, each
// line ended by CR LF) and the in-memory form used for copied tracks (no indentation, each
// line ended by one NUL byte).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "playlist/row_store.h"

namespace playlist {

inline constexpr char kPlaylistTag[] = "<QUORVEL_PLAYLIST";
inline constexpr char kItemTag[] = "<PLAYLIST_ITEM";
inline constexpr char kHeaderLine[] = "<QUORVEL_PLAYLIST 0.3";

// Appends `value` as one token: unchanged when it needs no quotes, else wrapped in the first
// of " ' ` it does not contain (backquotes when it holds all three, its own backquotes then
// written as apostrophes). An empty value is "", and CR and LF become spaces so that a value
// never breaks its line.
void AppendQuoted(std::string& out, std::string_view value);
std::string QuoteValue(std::string_view value);

// Writes every row of `rows` to `path`. The file is replaced atomically: the text goes to a
// temporary file in the same folder, which is renamed over `path` only when every write
// succeeded, so a failure (full disk, no permission, a crash) leaves the previous file as it
// was. Returns false on any failure. UI thread (the store is not locked).
bool WritePlaylistFile(const std::string& path, const RowStore& rows);

// The in-memory form of the rows `selected` (indices in ascending order), each block
// numbered with its row index, written over `text`, whose memory serves again when it is
// large enough (and not more than twice too large): filling fresh memory costs more than
// writing the text. Throws std::bad_alloc when the memory for the text cannot be had,
// leaving `text` as it was.
void WritePlaylistMemory(const RowStore& rows, const std::vector<int>& selected, std::string& text);
std::string WritePlaylistMemory(const RowStore& rows, const std::vector<int>& selected);

}  // namespace playlist
