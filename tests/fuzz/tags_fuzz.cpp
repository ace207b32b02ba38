// The tags plugin on a damaged file of any format it reads. The first input byte picks the
// file's extension (tags_input.h).
#include <string>

#include "tag_reader_fuzz.h"
#include "tags_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string path =
        fuzz::InputFile(std::string("input") + fuzz::TagsExtensionOf(data[0]), data + 1, size - 1);
    fuzz::ReadTags(fuzz::PluginRecord<quorvel::TaggerRecord>("tags", quorvel::kTaggerName), path);
    fuzz::ReadPicture(
        fuzz::PluginRecord<quorvel::PictureReaderRecord>("tags", quorvel::kPictureReaderName), path);
    fuzz::ReadGain(fuzz::PluginRecord<quorvel::GainReaderRecord>("tags", quorvel::kGainReaderName),
                   path);
    return 0;
}
