// The tags plugin on a damaged file: every field of the tag reader, and the picture
// reader's bytes. The first input byte picks the file's extension (".flac" or ".mp3").
#include <cstring>
#include <memory>

#include "plugin_fuzz.h"

namespace {

void Touch(const char* text) {
    if (!text) std::abort();
    (void)std::strlen(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string path =
        fuzz::InputFile((data[0] & 1) ? "input.mp3" : "input.flac", data + 1, size - 1);

    auto& tagger = fuzz::PluginRecord<quorvel::TaggerRecord>("tags", quorvel::kTaggerName);
    if (std::unique_ptr<quorvel::TagReader> tags{tagger.create(path.c_str())}) {
        for (const char* text : {tags->type(), tags->title(), tags->artist(), tags->album(),
                                 tags->genre(), tags->comment(), tags->fileName(), tags->filePath(),
                                 tags->fileExtension(), tags->sha1()})
            Touch(text);
        (void)tags->trackNumber();
        (void)tags->year();
        (void)tags->bitrate();
        (void)tags->sampleRate();
        (void)tags->channels();
        (void)tags->length();
        (void)tags->fileSize();
    }

    auto& pictures =
        fuzz::PluginRecord<quorvel::PictureReaderRecord>("tags", quorvel::kPictureReaderName);
    if (std::unique_ptr<quorvel::PictureReader> picture{pictures.create(path.c_str())}) {
        const int32_t bytes = picture->size();
        const void* where = picture->data();
        if (bytes > 0) {
            if (!where) std::abort();
            volatile uint8_t sum = 0;
            const auto* p = static_cast<const uint8_t*>(where);
            for (int32_t i = 0; i < bytes; ++i) sum = static_cast<uint8_t>(sum + p[i]);
        }
    }
    return 0;
}
