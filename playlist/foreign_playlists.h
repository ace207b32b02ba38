// Where the playlist meets the playlists of other programs (playlist/formats/): saving the
// rows in the format a file name asks for, and the notice shown after a load that left
// entries out.
#pragma once

#include <string>

#include "playlist/formats/playlist_formats.h"
#include "playlist/row_store.h"

class QWidget;

namespace playlist {

// Writes every row to `path` in the format its extension names (.m3u8, .m3u, .pls, .xspf),
// as a .qpl for any other; atomically, so a failure leaves the previous file as it was.
bool WritePlaylistAs(const std::string& path, const RowStore& rows);

// Tells the user, in one box owned by `owner`, how many entries of a loaded playlist were
// not added and why; nothing when none were skipped. UI thread.
void ShowSkipNotice(QWidget* owner, const formats::SkipCounts& skipped);

// The message of a playlist that could not be loaded at all.
std::string LoadErrorText(const std::string& path, const std::string& reason);

}  // namespace playlist
