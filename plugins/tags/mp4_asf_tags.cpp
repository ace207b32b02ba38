#include <taglib/asffile.h>
#include <taglib/mp4file.h>

#include "format_tags.h"
#include "tag_fields.h"
#include "utf8_text.h"

namespace tags {
namespace {

TagLib::String FirstAttribute(const TagLib::ASF::Tag& tag, const char* name) {
    const TagLib::ASF::AttributeList values = tag.attribute(name);
    return values.isEmpty() ? TagLib::String() : values.front().toString();
}

// TagLib reads the comment from the content description object and the year from
// "WM/Year"; some writers (ffmpeg among them) put them in "Description" and "date"
// attributes instead.
void ReadAsfFallbacks(const TagLib::ASF::Tag* tag, TagValues& v) {
    if (!tag) return;
    if (v.comment.empty()) {
        v.comment = ValidUtf8(FirstAttribute(*tag, "Description").to8Bit(true));
    }
    if (v.year == 0) v.year = YearOf(FirstAttribute(*tag, "date"));
}

}  // namespace

bool ReadMp4(TagLib::IOStream& stream, TagValues& v) {
    TagLib::MP4::File file(&stream, true, TagLib::AudioProperties::Accurate);
    if (!file.isValid()) return false;
    v.type = "M4A";
    MergeFileTags(file, v);
    ReadProperties(file.audioProperties(), v);
    return true;
}

bool ReadAsf(TagLib::IOStream& stream, TagValues& v) {
    TagLib::ASF::File file(&stream, true, TagLib::AudioProperties::Accurate);
    if (!file.isValid()) return false;
    v.type = "WMA";
    MergeFileTags(file, v);
    ReadAsfFallbacks(file.tag(), v);
    ReadProperties(file.audioProperties(), v);
    return true;
}

}  // namespace tags
