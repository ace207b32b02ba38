// The plugin goes by the content, so the AIFF and Wave64 seeds reach it under this name too.
#include "decoder_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::RunDecoder("sndfile", "input.wav", data, size);
    return 0;
}
