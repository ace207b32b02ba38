/*
 * Reads WAV, AIFF and Wave64 files into TagValues. WAV and AIFF go through TagLib, while Wave64
 * uses ReadWave64Format. All three take their length from the sample frame count and rate. For WAV
 * and AIFF, that length is then capped at what the file's byte count could hold.
 */
#include <taglib/aifffile.h>
#include <taglib/infotag.h>
#include <taglib/wavfile.h>

#include <algorithm>
#include <cmath>

#include "aiff_text_chunks.h"
#include "format_tags.h"
#include "tag_fields.h"
#include "utf8_text.h"
#include "wave64_header.h"

namespace tags {
namespace {

constexpr auto kAccurate = TagLib::AudioProperties::Accurate;

// A header may claim more frames than follow it (a cut file, or a made-up size): the file
// cannot hold more seconds than its bytes at `bits` per sample.
void CapLengthByFileSize(uint64_t fileSize, int bits, TagValues& v) {
    // A zero or negative divisor leaves the length untouched.
    if (bits <= 0 || v.channels <= 0 || v.sampleRate <= 0) return;
    const double most =
        static_cast<double>(fileSize) * 8.0 / (static_cast<double>(bits) * v.channels * v.sampleRate);
    if (v.length > most) v.length = most;
}

template <typename File>
void ReadPcmProperties(File& file, uint64_t fileSize, TagValues& v) {
    const auto* p = file.audioProperties();
    ReadProperties(p, v);
    if (!p) return;
    SetExactLength(static_cast<long long>(p->sampleFrames()), p->sampleRate(), v);
    // The cap comes after SetExactLength, so it bounds the length taken from the frame count.
    CapLengthByFileSize(fileSize, p->bitsPerSample(), v);
}

void MergeText(const std::string& from, std::string& to) {
    // Fills only a field still empty, so values already merged from an earlier tag win.
    if (to.empty()) to = ValidUtf8(from);
}

}  // namespace

bool ReadWav(TagLib::IOStream& stream, uint64_t fileSize, TagValues& v) {
    TagLib::RIFF::WAV::File file(&stream, true, kAccurate);
    if (!file.isValid()) return false;
    v.type = "WAV";
    // ID3v2 is merged first, then the RIFF INFO list.
    if (file.hasID3v2Tag()) MergeTag(file.ID3v2Tag(), v);
    if (file.hasInfoTag()) MergeTag(file.InfoTag(), v);
    MergeAlbumArtist(file, v);
    ReadPcmProperties(file, fileSize, v);
    return true;
}

bool ReadAiff(TagLib::IOStream& stream, FileWindow& window, uint64_t offset,
              TagValues& v) {
    TagLib::RIFF::AIFF::File file(&stream, true, kAccurate);
    if (!file.isValid()) return false;
    v.type = "AIFF";
    // The AIFF text chunks below fill only the title, artist and comment that the ID3 chunk left
    // empty.
    if (file.hasID3v2Tag()) MergeFileTags(file, v);
    const AiffText text = ReadAiffText(window, offset);
    MergeText(text.name, v.title);
    MergeText(text.author, v.artist);
    MergeText(text.annotation, v.comment);
    ReadPcmProperties(file, window.size(), v);
    return true;
}

bool ReadWave64(FileWindow& file, uint64_t offset, TagValues& v) {
    const std::optional<Wave64Format> f = ReadWave64Format(file, offset);
    if (!f) return false;
    v.type = "W64";
    v.channels = f->channels;
    v.sampleRate = f->sampleRate;
    // blockAlign is bytes per frame. For example, 4 bytes at 48000 Hz give 1,536,000 bits per
    // second, so 1536 kbps, limited to 2^30 to fit an int32.
    const double bitsPerSecond = 8.0 * f->blockAlign * f->sampleRate;
    v.bitrate = static_cast<int32_t>(std::min(std::lround(bitsPerSecond / 1000.0), 1L << 30));
    v.length = 0;
    SetExactLength(static_cast<long long>(f->frames), f->sampleRate, v);
    return true;
}

}  // namespace tags
