// The "cuesht" reader: the cue sheet a CD image carries inside, as cue text.
#pragma once

#include <cstdint>
#include <string>

namespace TagLib::FLAC {
class File;
}

namespace tags {

class FileWindow;

// The sheet of a FLAC file TagLib has parsed (`flac` valid): the "CUESHEET" Vorbis comment,
// else the CUESHEET block of the stream at `streamStart` in `window`; "" when it has none.
std::string FlacCueSheet(TagLib::FLAC::File& flac, FileWindow& window, uint64_t streamStart,
                         const char* path);

// See quorvel::CueSheetReaderRecord. FLAC: a "CUESHEET" Vorbis comment (it has the titles),
// else the CUESHEET metadata block; WavPack and Monkey's Audio: a "CUESHEET" APE item.
// Negative for a file that is not one of those formats or that cannot be read. Never throws.
int ReadCueSheet(const char* path, char* buffer, int size) noexcept;

}  // namespace tags
