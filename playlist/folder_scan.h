// The recursive folder scan that finds playable files: every file below a folder whose
// extension is one of the supported ones, sorted by full path with ASCII case ignored.
// Used by files dropped on the playlist and by the folder commands of the file tasks.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "playback/audio_formats.h"

namespace playlist {

// The file types a folder scan accepts, as one text of tokens: the extensions of every
// format family the player plays (playback/audio_formats.h).
inline std::string SupportedExtensions() {
    std::string text;
    for (const std::string& extension : playback::SupportedExtensionList())
        text += (text.empty() ? "" : " ") + extension;
    return text;
}

// Order of the found list: bytes compared with ASCII letters as lower case, so
// "x/A b/1.flac" sorts before "x/A/2.flac" (a space before a slash).
bool PathLessIgnoringCase(const std::string& a, const std::string& b);

struct FolderScanOptions {
    // Tokens of this text are the accepted extensions, dot included, compared with ASCII
    // case ignored.
    std::string extensions = SupportedExtensions();
    // When set and true, the scan stops early (what was found so far is kept, sorted).
    const std::atomic<bool>* cancel = nullptr;
};

// Appends the files found below `folder` (a trailing separator is allowed) and sorts the
// whole list (paths equal but for case in byte order). Every sub-folder is entered, also
// hidden ones and links to folders, except a link back to a folder that is still being
// scanned above it, so that loops do not make the scan endless. False when `folder` itself
// cannot be opened (nothing is added then).
bool ScanFolder(const std::string& folder, std::vector<std::string>& found,
                const FolderScanOptions& options = {});

}  // namespace playlist
