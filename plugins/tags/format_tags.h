// One reader per format the tags plugin owns besides FLAC and MP3: each parses the stream
// with its TagLib class (or, for Wave64, its own header), fills the tag reader's values and
// returns false when the file is not usable as that format.
#pragma once

#include <taglib/tiostream.h>

#include <cstdint>

#include "file_tag_reader.h"
#include "file_window.h"

namespace tags {

// Ogg: "OGG" (Vorbis), "OPUS", "OGA" (FLAC in Ogg), "SPX". Vorbis and Opus lengths come
// from the last page's granule position (exact), Ogg FLAC's from STREAMINFO.
bool ReadOggVorbis(TagLib::IOStream& stream, TagValues& v);
bool ReadOggOpus(TagLib::IOStream& stream, TagValues& v);
bool ReadOggFlac(TagLib::IOStream& stream, TagValues& v);
bool ReadOggSpeex(TagLib::IOStream& stream, TagValues& v);

// "M4A" (AAC, ALAC and anything else in MP4) and "WMA" (ASF): lengths to the millisecond.
bool ReadMp4(TagLib::IOStream& stream, TagValues& v);
bool ReadAsf(TagLib::IOStream& stream, TagValues& v);

// APEv2-tagged formats with a sample count in their header: "WV", "APE", "MPC", and "TTA"
// (ID3v2 or APE tags).
bool ReadWavPack(TagLib::IOStream& stream, TagValues& v);
bool ReadApe(TagLib::IOStream& stream, TagValues& v);
bool ReadMusepack(TagLib::IOStream& stream, TagValues& v);
bool ReadTrueAudio(TagLib::IOStream& stream, TagValues& v);

// Uncompressed audio: "WAV" (ID3v2 chunk, then the RIFF INFO list), "AIFF" (ID3 chunk,
// then the NAME, AUTH and ANNO chunks), "W64" (no tags). `offset` is where the format's own
// header starts (past any ID3v2 tag in front). The length never exceeds what the file's bytes can hold.
bool ReadWav(TagLib::IOStream& stream, uint64_t fileSize, TagValues& v);
bool ReadAiff(TagLib::IOStream& stream, FileWindow& file, uint64_t offset,
              TagValues& v);
bool ReadWave64(FileWindow& file, uint64_t offset, TagValues& v);

}  // namespace tags
