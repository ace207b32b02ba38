/*
 * Hands each fuzz input to the shared decoder runner as input.wv.
 */
#include "decoder_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::RunDecoder("wavpack", "input.wv", data, size);
    return 0;
}
