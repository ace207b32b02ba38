// The catch-all decoder on a damaged file: decoding, and its tag and picture readers when it
// has them (it answers for the formats the tags plugin leaves alone). The name is only a
// name: the plugin and its library go by the content.
#include "decoder_fuzz.h"
#include "tag_reader_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::RunDecoder("ffmpeg", "input.m4a", data, size);
    fuzz::RunTagReaders("ffmpeg", path);
    return 0;
}
