// libFuzzer target for the S-record reader (cmake/fuzz-image-codecs.sh).
#include "tests/image/reader_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    return FuzzReader(ReadSRecord, data, size);
}
