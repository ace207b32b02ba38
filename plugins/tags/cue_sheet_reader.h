// The "cuesht" reader: the cue sheet a CD image carries inside, as cue text.
#pragma once

namespace tags {

// See quorvel::CueSheetReaderRecord. FLAC: a "CUESHEET" Vorbis comment (it has the titles),
// else the CUESHEET metadata block; WavPack and Monkey's Audio: a "CUESHEET" APE item.
// Negative for a file that is not one of those formats or that cannot be read. Never throws.
int ReadCueSheet(const char* path, char* buffer, int size) noexcept;

}  // namespace tags
