// Decides from a file's first bytes which audio format it holds. The name of the file plays
// no part: a FLAC stream renamed to ".mp3" is still FLAC.
//
// Every decoder and tag plugin asks this one function, so that they agree on which plugin a
// file belongs to: each dedicated decoder opens only its own formats, and the catch-all
// decoder leaves those alone whatever its own library would make of them.
#pragma once

#include <cstdint>

#include "regular_file.h"

namespace media_format {

enum class Format {
    kUnknown,
    kFlac,       // native FLAC ("fLaC")
    kMp3,        // MPEG audio layer I-III
    kOggVorbis,  // Ogg whose first stream is Vorbis
    kOggOpus,    // Ogg whose first stream is Opus
    kOggFlac,    // Ogg whose first stream is FLAC
    kOggSpeex,   // Ogg whose first stream is Speex
    kOggOther,   // any other Ogg stream
    kWav,        // RIFF/RIFX/RF64/BW64 WAVE
    kAiff,       // AIFF and AIFF-C
    kW64,        // Sony Wave64
    kWavPack,    // "wvpk" blocks
    kMp4,        // MP4/M4A/MOV (an "ftyp" or "moov" box first)
    kApe,        // Monkey's Audio
    kAsf,        // ASF (WMA)
    kMusepack,   // Musepack SV7 and SV8
    kTrueAudio,  // TTA
    kDsf,        // DSD stream file
};

struct Sniffed {
    Format format = Format::kUnknown;
    // Where the format's own data begins: past the ID3v2 tags some taggers put in front of
    // any format (0 when there are none).
    uint64_t offset = 0;
};

// The format by its signature after any ID3v2 tags. MP3: an ID3v2 tag followed by no other
// signature, or, without a tag, two consecutive valid MPEG audio frame headers at the start.
// Unreadable, empty or unrecognised files are kUnknown.
Sniffed Sniff(const media_file::RegularFile& file);

inline Format SniffFormat(const media_file::RegularFile& file) { return Sniff(file).format; }

// The formats a dedicated decoder plugin owns; the catch-all decoder refuses them.
bool HasDedicatedDecoder(Format format);
// The formats the tags plugin reads tags, properties and covers of (with TagLib, and W64 by
// its header); the catch-all decoder's tag reader answers for the others.
bool HasDedicatedTagReader(Format format);

}  // namespace media_format
