/*
 * Reads the tags and audio properties of WavPack, Monkey's Audio, Musepack and TrueAudio files
 * from a TagLib stream into TagValues. Each reader builds TagLib's file class over the stream with
 * properties read accurately, returns false when TagLib finds the file invalid, and sets the type
 * string. It then fills in the tags before the properties. The three APE-tagged formats fall back
 * to the "DATE" item when the merged tags gave no year; TrueAudio uses the merged tags alone. All
 * four finish with the length computed from the sample frame count and rate.
 */
#include <taglib/apefile.h>
#include <taglib/apetag.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/mpcfile.h>
#include <taglib/trueaudiofile.h>
#include <taglib/wavpackfile.h>

#include "format_tags.h"
#include "tag_fields.h"

namespace tags {
namespace {

constexpr auto kAccurate = TagLib::AudioProperties::Accurate;

// The tags of a file with an APEv2 tag and maybe an ID3v1 tag. TagLib reads the year from
// "Year" only; some writers (ffmpeg among them) put it in "Date".
template <typename File>
void ReadApeTagged(File& file, TagValues& v) {
    MergeFileTags(file, v);
    // A year from the merged tags wins, and "DATE" is consulted only while the year is still 0.
    // hasAPETag() must hold because APETag() is dereferenced on the next line.
    if (v.year != 0 || !file.hasAPETag()) return;
    const TagLib::APE::ItemListMap& items = file.APETag()->itemListMap();
    const auto date = items.find("DATE");
    if (date != items.end()) v.year = YearOf(date->second.toString());
}

template <typename File>
void ReadCountedProperties(File& file, TagValues& v) {
    const auto* p = file.audioProperties();
    ReadProperties(p, v);
    // The exact length is set only when TagLib produced properties; p is null otherwise.
    if (p) SetExactLength(static_cast<long long>(p->sampleFrames()), p->sampleRate(), v);
}

}  // namespace

bool ReadWavPack(TagLib::IOStream& stream, TagValues& v) {
    TagLib::WavPack::File file(&stream, true, kAccurate);
    if (!file.isValid()) return false;
    v.type = "WV";
    ReadApeTagged(file, v);
    ReadCountedProperties(file, v);
    return true;
}

bool ReadApe(TagLib::IOStream& stream, TagValues& v) {
    TagLib::APE::File file(&stream, true, kAccurate);
    if (!file.isValid()) return false;
    v.type = "APE";
    ReadApeTagged(file, v);
    ReadCountedProperties(file, v);
    return true;
}

bool ReadMusepack(TagLib::IOStream& stream, TagValues& v) {
    TagLib::MPC::File file(&stream, true, kAccurate);
    if (!file.isValid()) return false;
    v.type = "MPC";
    ReadApeTagged(file, v);
    ReadCountedProperties(file, v);
    return true;
}

bool ReadTrueAudio(TagLib::IOStream& stream, TagValues& v) {
    TagLib::TrueAudio::File file(&stream, TagLib::ID3v2::FrameFactory::instance(), true,
                                 kAccurate);
    if (!file.isValid()) return false;
    v.type = "TTA";
    MergeFileTags(file, v);
    ReadCountedProperties(file, v);
    return true;
}

}  // namespace tags
