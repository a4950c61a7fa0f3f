// libFuzzer target for the Intel HEX reader (cmake/fuzz-image-codecs.sh).
#include "tests/image/reader_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    return FuzzReader(ReadIntelHex, data, size);
}
