// Registers the tag reader ("tagger"), the embedded-picture reader ("apic"), the
// ReplayGain reader ("rgain") and the embedded cue sheet reader ("cuesht").
#include <quorvel_plugin.h>

#include "cue_sheet_reader.h"
#include "gain_reader.h"
#include "picture_reader.h"
#include "tag_reader.h"

namespace {

quorvel::TaggerRecord taggerRecord{&tags::CreateTagReader};
quorvel::PictureReaderRecord pictureRecord{&tags::CreatePictureReader};
quorvel::GainReaderRecord gainRecord{&tags::ReadGainTags};
quorvel::CueSheetReaderRecord cueSheetRecord{&tags::ReadCueSheet};

}  // namespace

// The factories catch every exception themselves: none leaves the plugin.
QUORVEL_PLUGIN_ENTRY(void* /*module*/, quorvel::PluginInfo* info) try {
    if (!info || !info->Register) return 0;
    const bool ok = info->Register(quorvel::kTaggerName, &taggerRecord) == 1 &&
                    info->Register(quorvel::kPictureReaderName, &pictureRecord) == 1 &&
                    info->Register(quorvel::kGainReaderName, &gainRecord) == 1 &&
                    info->Register(quorvel::kCueSheetReaderName, &cueSheetRecord) == 1;
    return ok ? 1 : 0;
} catch (...) {
    return 0;
}
