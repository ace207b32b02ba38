#include <taglib/asffile.h>
#include <taglib/mp4file.h>

#include "format_tags.h"
#include "tag_fields.h"

namespace tags {

bool ReadMp4(TagLib::IOStream& stream, TagValues& v) {
    TagLib::MP4::File file(&stream, true, TagLib::AudioProperties::Accurate);
    if (!file.isValid()) return false;
    v.type = "M4A";
    MergeTag(file.tag(), v);
    ReadProperties(file.audioProperties(), v);
    return true;
}

bool ReadAsf(TagLib::IOStream& stream, TagValues& v) {
    TagLib::ASF::File file(&stream, true, TagLib::AudioProperties::Accurate);
    if (!file.isValid()) return false;
    v.type = "WMA";
    MergeTag(file.tag(), v);
    ReadProperties(file.audioProperties(), v);
    return true;
}

}  // namespace tags
