/*
 * Builds the tag reader for one file. It opens the file, sniffs it, runs the structure guards, and
 * has the format's reader fill TagValues through a TagLib stream. Plausible then judges the values
 * against the format's length source. The reader keeps the values, size, SHA-1 and stamp itself,
 * so it needs no open file later.
 */
#include "tag_reader.h"

#include <taglib/flacfile.h>
#include <taglib/flacproperties.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/mpegfile.h>

#include <cstdint>

#include "cue_sheet_memo.h"
#include "cue_sheet_reader.h"
#include "file_hash.h"
#include "file_stream.h"
#include "file_tag_reader.h"
#include "format_tags.h"
#include "media_format.h"
#include "regular_file.h"
#include "structure_guard.h"
#include "tag_fields.h"

namespace tags {
namespace {

// Notes the file's embedded cue sheet too, which adding the file asks for next.
bool ReadFlac(TagLib::IOStream& stream, FileWindow& window, uint64_t streamStart,
              const char* path, TagValues& v) {
    // Passing true with Accurate makes TagLib read the audio properties, which the picture reader
    // skips.
    TagLib::FLAC::File file(&stream, TagLib::ID3v2::FrameFactory::instance(), true,
                            TagLib::AudioProperties::Accurate);
    if (!file.isValid()) return false;
    // The cue sheet is noted only for a file TagLib accepts, keyed by path and descriptor, and
    // before the tags are merged.
    NoteCueSheet(path, window.file().descriptor(), FlacCueSheet(file, window, streamStart, path));
    v.type = "FLAC";
    MergeFileTags(file, v);
    const TagLib::FLAC::Properties* p = file.audioProperties();
    ReadProperties(p, v);
    // Runs after ReadProperties so that an exact count replaces the rounded milliseconds. Example:
    // 44100 frames at 44100 Hz gives exactly 1.0 s. A count of 0 keeps the millisecond length.
    if (p) SetExactLength(static_cast<long long>(p->sampleFrames()), p->sampleRate(), v);
    return true;
}

// MP3 has no frame count here; its length stays TagLib's millisecond figure, and LengthSourceOf
// reports it as an estimate.
bool ReadMp3(TagLib::IOStream& stream, TagValues& v) {
    TagLib::MPEG::File file(&stream, TagLib::ID3v2::FrameFactory::instance(), true,
                            TagLib::AudioProperties::Accurate);
    if (!file.isValid()) return false;
    v.type = "MP3";
    MergeFileTags(file, v);
    ReadProperties(file.audioProperties(), v);
    return true;
}

// Where the length of each format comes from: a sample count its decoder plays by, or a
// figure a damaged file may get wrong without being unplayable (the last Ogg page's granule
// position, an MP4 or ASF duration, an MP3 estimate).
LengthSource LengthSourceOf(media_format::Format format) {
    using media_format::Format;
    // Every format not listed, including MP3, Ogg Vorbis, Opus, Speex, MP4 and ASF, falls to
    // kEstimate.
    switch (format) {
        case Format::kFlac:
        case Format::kOggFlac:
        case Format::kWav:
        case Format::kAiff:
        case Format::kW64:
        case Format::kWavPack:
        case Format::kApe:
        case Format::kMusepack:
        case Format::kTrueAudio:
            return LengthSource::kStreamHeader;
        default:
            return LengthSource::kEstimate;
    }
}

bool ReadByFormat(const media_format::Sniffed& sniffed, FileWindow& file,
                  TagLib::IOStream& stream, const char* path, TagValues& v) {
    using media_format::Format;
    // FLAC and AIFF also take the sniffed offset, and WAV takes the file's size. Wave64 is read
    // from its header without the TagLib stream.
    switch (sniffed.format) {
        case Format::kFlac: return ReadFlac(stream, file, sniffed.offset, path, v);
        case Format::kMp3: return ReadMp3(stream, v);
        case Format::kOggVorbis: return ReadOggVorbis(stream, v);
        case Format::kOggOpus: return ReadOggOpus(stream, v);
        case Format::kOggFlac: return ReadOggFlac(stream, v);
        case Format::kOggSpeex: return ReadOggSpeex(stream, v);
        case Format::kMp4: return ReadMp4(stream, v);
        case Format::kAsf: return ReadAsf(stream, v);
        case Format::kWavPack: return ReadWavPack(stream, v);
        case Format::kApe: return ReadApe(stream, v);
        case Format::kMusepack: return ReadMusepack(stream, v);
        case Format::kTrueAudio: return ReadTrueAudio(stream, v);
        case Format::kWav: return ReadWav(stream, file.size(), v);
        case Format::kAiff: return ReadAiff(stream, file, sniffed.offset, v);
        case Format::kW64: return ReadWave64(file, sniffed.offset, v);
        default: return false;
    }
}

}  // namespace

quorvel::TagReader* CreateTagReader(const char* path) noexcept try {
    const media_file::RegularFile file = media_file::RegularFile::Open(path);
    if (!file.isOpen()) return nullptr;
    const media_format::Sniffed sniffed = media_format::Sniff(file);
    if (!media_format::HasDedicatedTagReader(sniffed.format)) return nullptr;
    // kWholeShortFile lets a short file sit in memory whole, and the SHA-1 below reuses those
    // bytes.
    FileWindow window(file, FileWindow::Extent::kWholeShortFile);
    if (!StructureWithinBounds(window, sniffed)) return nullptr;
    FileStream stream(window, path, StreamStart(sniffed));
    TagValues values;
    if (!ReadByFormat(sniffed, window, stream, path, values) ||
        !Plausible(values, LengthSourceOf(sniffed.format))) {
        return nullptr;
    }
    // A short file is in memory whole already: its SHA-1 costs no second read.
    const uint8_t* bytes = window.wholeFile();
    // wholeFile() is null when the file was not held whole; the SHA-1 is then empty.
    std::string sha1 = bytes ? Sha1OfBytes(bytes, static_cast<std::size_t>(file.size())) : "";
    // The stamp is taken only alongside a hash; otherwise it stays default-constructed.
    const FileStamp stamp = bytes ? StampOf(file.descriptor()) : FileStamp();
    if (stamp.size != static_cast<int64_t>(file.size())) sha1.clear();  // changed meanwhile
    // The caller owns the returned reader.
    return new FileTagReader(path, std::move(values), static_cast<int64_t>(file.size()),
                             std::move(sha1), stamp);
} catch (...) {
    return nullptr;  // out of memory, or TagLib's own failure: no exception leaves the plugin
}

}  // namespace tags
