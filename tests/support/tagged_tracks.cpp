/*
 * Writes tagged tracks by copying cached untagged audio and tagging the copy with TagLib. The
 * first time Audio is called, it encodes one FLAC and one MP3 tone into a temporary folder and
 * keeps their bytes. WriteTaggedTrack picks the kind from the path's ending, writes those bytes
 * and fills in the tag.
 */
#include "tagged_tracks.h"

#include <taglib/flacfile.h>
#include <taglib/mpegfile.h>
#include <taglib/tag.h>

#include <algorithm>
#include <cctype>
#include <cstdint>

#include "audio_fixtures.h"

namespace quorvel::test_support {

namespace {

namespace fx = quorvel::fixtures;

// Only the text side is lowered, so `end` must be given in lower case. For example, "A.FLAC"
// matches ".flac" but would not match ".FLAC".
bool EndsWithIgnoringCase(const std::string& text, const std::string& end) {
    if (text.size() < end.size()) return false;
    return std::equal(
        end.begin(), end.end(), text.end() - static_cast<long>(end.size()),
        [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

// The untagged audio of each kind, encoded on first use.
const std::vector<uint8_t>& Audio(bool flac) {
    // Index 0 holds the MP3 bytes and index 1 the FLAC bytes. Both are filled on the first call,
    // which is the only one that encodes.
    static std::vector<uint8_t> encoded[2];
    static bool made = false;
    if (!made) {
        fx::TempDir dir;
        fx::ToneSpec tone = fx::Tone(44100, 2, 440.0, 0.2);
        fx::WriteFlacTone(dir.file("a.flac"), tone);
        fx::Mp3Spec mp3;
        mp3.tone = tone;
        fx::WriteMp3Tone(dir.file("a.mp3"), mp3);
        encoded[0] = fx::ReadBytes(dir.file("a.mp3"));
        encoded[1] = fx::ReadBytes(dir.file("a.flac"));
        made = true;
    }
    return encoded[flac ? 1 : 0];
}

TagLib::String Utf8(const std::string& text) {
    return TagLib::String(text, TagLib::String::UTF8);
}

void Fill(TagLib::Tag* tag, const TrackTags& tags) {
    tag->setTitle(Utf8(tags.title));
    tag->setArtist(Utf8(tags.artist));
    tag->setAlbum(Utf8(tags.album));
    // The int fields go to TagLib's unsigned setters through a cast, so the default 0 is passed as
    // it is.
    tag->setTrack(static_cast<unsigned>(tags.track));
    tag->setYear(static_cast<unsigned>(tags.year));
}

}  // namespace

bool WriteTaggedTrack(const std::string& path, const TrackTags& tags) {
    // Any path that does not end in ".flac" is written as MP3.
    const bool flac = EndsWithIgnoringCase(path, ".flac");
    if (!fx::WriteBytes(path, Audio(flac))) return false;
    if (flac) {
        TagLib::FLAC::File file(path.c_str());
        Fill(file.tag(), tags);
        return file.save();
    }
    TagLib::MPEG::File file(path.c_str());
    Fill(file.tag(), tags);
    return file.save();
}

}  // namespace quorvel::test_support
