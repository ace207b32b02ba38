// The parts of cue sheet reading shared by the parser and the file readers.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "playlist/formats/cue_sheet.h"

namespace playlist::formats {

// ParseCueSheet, and for a sheet embedded in an image (`embedded`) also the tracks before
// any FILE line, with an empty file: such a sheet describes the file it is in.
std::optional<CueSheet> ParseCueText(std::string_view bytes, const std::string& sheetFolder,
                                     bool embedded, std::string* error);

// The absolute path a FILE line's `name` stands for, from a sheet in `folder`. When nothing
// is there it also tries what sheets written elsewhere mean: a Windows path ("C:\Rips\a.wav",
// "CD1\a.wav") taken from its last part, and an image re-encoded since the sheet was written
// (the FILE line says "a.wav", the folder holds "a.flac"). Gives the plain path when none
// exists.
std::string ResolveCueFileName(std::string_view name, const std::string& folder);

}  // namespace playlist::formats
