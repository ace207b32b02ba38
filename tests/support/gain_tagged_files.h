// Tones carrying ReplayGain fields in each form taggers write them: Vorbis comments (FLAC,
// Ogg Vorbis, Opus), ID3v2 TXXX frames (MP3, WAV), APE tags (WavPack, MP3), MP4 freeform
// atoms and ASF attributes. ffmpeg writes the fields where its muxer keeps unknown keys as
// such; TagLib writes the rest (ffmpeg puts MP4 keys in an "mdta" list that iTunes-style
// readers do not look at).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "audio_fixtures.h"

namespace quorvel::test_support {

enum class GainTagForm {
    kFlac,       // Vorbis comments (TagLib)
    kOggVorbis,  // Vorbis comments (ffmpeg)
    kOpus,       // Vorbis comments in Ogg Opus (ffmpeg); 48 kHz
    kMp3Id3v2,   // TXXX frames, descriptions as given (TagLib)
    kMp3Ape,     // an APEv2 tag at the end (TagLib)
    kWavPack,    // APEv2 (ffmpeg)
    kM4a,        // AAC with "----:com.apple.iTunes:<key>" atoms (TagLib)
    kWma,        // ASF attributes (ffmpeg)
    kWavId3v2,   // an "id3 " chunk with TXXX frames (TagLib)
};

using GainFieldList = std::vector<std::pair<std::string, std::string>>;

// The file name extension of the form, with its dot.
const char* GainTagExtension(GainTagForm form);

// Writes the tone to `path` in `form` with `fields` (key and value exactly as given, in
// order). False when an encoder or TagLib failed.
bool WriteGainTaggedTone(const std::string& path, GainTagForm form,
                         const quorvel::fixtures::ToneSpec& tone, const GainFieldList& fields);

}  // namespace quorvel::test_support
