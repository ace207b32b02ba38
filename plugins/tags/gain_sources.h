// Feeds the ReplayGain fields of each kind of TagLib tag to a GainFields: every key and
// value a tag holds that could be one of them. A null tag offers nothing.
#pragma once

#include "gain_fields.h"

namespace TagLib {
namespace APE {
class Tag;
}
namespace ASF {
class Tag;
}
namespace ID3v2 {
class Tag;
}
namespace MP4 {
class Tag;
}
namespace Ogg {
class XiphComment;
}
}  // namespace TagLib

namespace tags {

void OfferXiph(const TagLib::Ogg::XiphComment* tag, GainFields& fields);
// TXXX frames, by their description.
void OfferId3v2(const TagLib::ID3v2::Tag* tag, GainFields& fields);
void OfferApe(const TagLib::APE::Tag* tag, GainFields& fields);
// Freeform "----:com.apple.iTunes:<key>" atoms.
void OfferMp4(const TagLib::MP4::Tag* tag, GainFields& fields);
// Attributes named like the Vorbis comments, as ReplayGain scanners write them into WMA.
void OfferAsf(const TagLib::ASF::Tag* tag, GainFields& fields);

}  // namespace tags
