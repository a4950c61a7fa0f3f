// libFuzzer target for the field parse: it must never read past the fetched
// text, and whatever it accepts must be 1-6 uppercase digits of that value.
// Build and run: see README ("Fuzzing the field parse").
#include "ui/hex_text.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // Shape the input as the dialog's fetch does: at most 7 characters and a NUL.
    char text[8] = {};
    const size_t n = size < 7 ? size : 7;
    std::memcpy(text, data, n);
    const int count = static_cast<int>(std::strlen(text));
    const std::optional<uint32_t> value = ParseHexText(text, count);
    if (!value)
        return 0;
    if (count < 1 || count > 6 || *value > 0xFFFFFF)
        std::abort();
    uint32_t again = 0;
    for (int i = 0; i < count; ++i) {
        const char c = text[i];
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
            std::abort();
        again = again * 16 + static_cast<uint32_t>(c <= '9' ? c - '0' : c - 'A' + 10);
    }
    if (again != *value)
        std::abort();
    return 0;
}
