/*
 * Turns each kind of TagLib tag into key and value pairs for GainFields::Offer, and GainFields
 * decides what to keep. Every function ignores a null tag and offers only the first value of each
 * key. Keys are walked straight from the tag's own map, without filtering by name, except for MP4,
 * where only freeform iTunes atoms count, and ID3v2, where only TXXX frames do.
 */
#include "gain_sources.h"

#include <taglib/apetag.h>
#include <taglib/asftag.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4tag.h>
#include <taglib/textidentificationframe.h>
#include <taglib/xiphcomment.h>

#include <cctype>
#include <string>
#include <string_view>

namespace tags {
namespace {

// Stripped from MP4 keys: "----:com.apple.iTunes:replaygain_track_gain" is offered as
// "replaygain_track_gain".
constexpr std::string_view kItunesFreeform = "----:com.apple.iTunes:";

// An empty list offers nothing. Both key and value are converted to UTF-8 (to8Bit(true)).
void OfferFirst(const TagLib::String& key, const TagLib::StringList& values, GainFields& fields) {
    if (values.isEmpty()) return;
    fields.Offer(key.to8Bit(true), values.front().to8Bit(true));
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        // ASCII case folding only. The cast to unsigned char keeps std::tolower away from negative
        // char values.
        if (std::tolower(static_cast<unsigned char>(text[i])) !=
            std::tolower(static_cast<unsigned char>(prefix[i]))) {
            return false;
        }
    }
    return true;
}

}  // namespace

void OfferXiph(const TagLib::Ogg::XiphComment* tag, GainFields& fields) {
    if (!tag) return;
    for (const auto& [key, values] : tag->fieldListMap()) OfferFirst(key, values, fields);
}

void OfferId3v2(const TagLib::ID3v2::Tag* tag, GainFields& fields) {
    if (!tag) return;
    const auto& frames = tag->frameListMap();
    const auto txxx = frames.find("TXXX");
    if (txxx == frames.end()) return;
    for (const TagLib::ID3v2::Frame* frame : txxx->second) {
        // Only user text frames are considered, and any other frame in the TXXX list is skipped.
        const auto* text = dynamic_cast<const TagLib::ID3v2::UserTextIdentificationFrame*>(frame);
        if (!text) continue;
        // TagLib lists the description as the frame's first field, before the values.
        TagLib::StringList values = text->fieldList();
        // For a field list of {"REPLAYGAIN_TRACK_GAIN", "-6.50 dB"}, the description is dropped
        // and "-6.50 dB" is offered under that description.
        if (!values.isEmpty() && values.front() == text->description())
            values.erase(values.begin());
        OfferFirst(text->description(), values, fields);
    }
}

void OfferApe(const TagLib::APE::Tag* tag, GainFields& fields) {
    if (!tag) return;
    for (const auto& [key, item] : tag->itemListMap()) {
        // Binary and other non-text items are skipped.
        if (item.type() == TagLib::APE::Item::Text) OfferFirst(key, item.values(), fields);
    }
}

void OfferMp4(const TagLib::MP4::Tag* tag, GainFields& fields) {
    if (!tag) return;
    for (const auto& [name, item] : tag->itemMap()) {
        const std::string key = name.to8Bit(true);
        // The prefix is matched without regard to case, and atoms without it are ignored.
        if (!StartsWithNoCase(key, kItunesFreeform)) continue;
        const TagLib::StringList values = item.toStringList();
        if (!values.isEmpty()) {
            fields.Offer(std::string_view(key).substr(kItunesFreeform.size()),
                         values.front().to8Bit(true));
        }
    }
}

void OfferAsf(const TagLib::ASF::Tag* tag, GainFields& fields) {
    if (!tag) return;
    for (const auto& [name, attributes] : tag->attributeListMap()) {
        // Only an attribute list whose first entry is a Unicode string is offered, and only that
        // entry.
        if (attributes.isEmpty() ||
            attributes.front().type() != TagLib::ASF::Attribute::UnicodeType)
            continue;
        fields.Offer(name.to8Bit(true), attributes.front().toString().to8Bit(true));
    }
}

}  // namespace tags
