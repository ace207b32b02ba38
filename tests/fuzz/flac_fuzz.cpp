/*
 * Runs the flac decoder plugin on each input, saved as input.flac.
 */
#include "decoder_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::RunDecoder("flac", "input.flac", data, size);
    return 0;
}
