// PLS: an INI-like "[playlist]" section with FileN, TitleN and LengthN keys per entry
// (numbered from 1) and NumberOfEntries.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "playlist/formats/format_writer.h"

namespace playlist::formats {

// `text` is already UTF-8. Entries come in the order of their numbers; keys outside the
// "[playlist]" section, unknown keys and numbers without a FileN are ignored. A text without
// a "[playlist]" section is an error.
ReadResult ReadPls(std::string_view text);

// Locations relative to `folder` for files inside it, as in M3U8.
std::unique_ptr<FormatWriter> MakePlsWriter(std::string folder);

}  // namespace playlist::formats
