/*
 * Fills TagValues from TagLib on a first-wins rule. Each helper writes a field only while it is
 * still empty (text) or 0 (number), so calls in priority order keep the first value found. Text
 * goes through ValidUtf8, numbers are clamped to int32, and a sample-count length can overwrite
 * the millisecond one.
 */
#include "tag_fields.h"

#include <algorithm>
#include <limits>
#include <string>

#include <taglib/tpropertymap.h>

#include "utf8_text.h"

namespace tags {
namespace {

// Example: a track of 4000000000 becomes 2147483647 instead of wrapping negative.
int32_t ClampToInt32(unsigned value) {
    return static_cast<int32_t>(
        std::min<unsigned>(value, static_cast<unsigned>(std::numeric_limits<int32_t>::max())));
}

void MergeText(const TagLib::String& from, std::string& to) {
    // An empty source never fills a field, so a later tag can still supply it.
    if (to.empty() && !from.isEmpty()) to = ValidUtf8(from.to8Bit(true));
}

}  // namespace

void MergeTag(const TagLib::Tag* tag, TagValues& v) {
    if (!tag) return;
    MergeText(tag->title(), v.title);
    MergeText(tag->artist(), v.artist);
    MergeText(tag->album(), v.album);
    MergeText(tag->genre(), v.genre);
    MergeText(tag->comment(), v.comment);
    if (v.track == 0) v.track = ClampToInt32(tag->track());
    // A year of 0 counts as unset, so a tag holding 0 leaves the field for later tags.
    if (v.year == 0) v.year = ClampToInt32(tag->year());
}

void MergeAlbumArtist(const TagLib::File& file, TagValues& v) {
    if (!v.albumArtist.empty()) return;
    const TagLib::PropertyMap map = file.properties();
    const auto found = map.find("ALBUMARTIST");
    // The property value is a list; only its first entry is used.
    if (found != map.end() && !found->second.isEmpty()) {
        MergeText(found->second.front(), v.albumArtist);
    }
}

void MergeFileTags(const TagLib::File& file, TagValues& v) {
    MergeTag(file.tag(), v);
    MergeAlbumArtist(file, v);
}

void ReadProperties(const TagLib::AudioProperties* p, TagValues& v) {
    if (!p) return;
    // These assign unconditionally, so the last call wins, unlike the tag merges.
    v.bitrate = p->bitrate();
    v.sampleRate = p->sampleRate();
    v.channels = p->channels();
    // Example: 183456 ms becomes 183.456 s. SetExactLength may replace it afterwards.
    v.length = p->lengthInMilliseconds() / 1000.0;
}

void SetExactLength(long long frames, double rate, TagValues& v) {
    if (frames > 0 && rate > 0) v.length = static_cast<double>(frames) / rate;
}

int32_t YearOf(const TagLib::String& text) {
    const std::string s = text.to8Bit(true);
    int32_t year = 0;
    std::size_t digits = 0;
    // At most four leading digits are read. "2021-05-01" and "20215" give 2021, while "99" and
    // "20a1" give 0.
    while (digits < s.size() && digits < 4 && s[digits] >= '0' && s[digits] <= '9') {
        year = year * 10 + (s[digits] - '0');
        ++digits;
    }
    return digits == 4 ? year : 0;
}

}  // namespace tags
