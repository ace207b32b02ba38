// The tags plugin on a damaged file of any format it reads. The first input byte picks the
// file's extension (tags_input.h).
#include <cstdlib>
#include <string>

#include "tag_reader_fuzz.h"
#include "tags_input.h"

namespace {

// The embedded cue sheet: the size asked first, then the text, as the host reads it.
void ReadCueSheet(const quorvel::CueSheetReaderRecord& sheets, const std::string& path) {
    const int needed = sheets.read(path.c_str(), nullptr, 0);
    if (needed <= 0) return;
    std::string text(static_cast<size_t>(needed), '\0');
    if (sheets.read(path.c_str(), text.data(), needed) != needed) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string path =
        fuzz::InputFile(std::string("input") + fuzz::TagsExtensionOf(data[0]), data + 1, size - 1);
    fuzz::ReadTags(fuzz::PluginRecord<quorvel::TaggerRecord>("tags", quorvel::kTaggerName), path);
    fuzz::ReadPicture(
        fuzz::PluginRecord<quorvel::PictureReaderRecord>("tags", quorvel::kPictureReaderName),
        path);
    fuzz::ReadGain(fuzz::PluginRecord<quorvel::GainReaderRecord>("tags", quorvel::kGainReaderName),
                   path);
    ReadCueSheet(
        fuzz::PluginRecord<quorvel::CueSheetReaderRecord>("tags", quorvel::kCueSheetReaderName),
        path);
    return 0;
}
