// libFuzzer target for the Intel HEX reader: any text either parses or gives a
// fault on a line of the file (or the one after), leaving the image alone; what
// parses, written again in either codec and read back, is the same image.
// Build and run: cmake/fuzz-image-codecs.sh [seconds].
#include "image/intel_hex.h"
#include "image/srecord.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    image::SparseImage parsed;
    parsed.Set(0x12345678, 0x5A); // a fault must leave it
    const image::SparseImage before = parsed;
    if (const std::optional<image::ImageError> error = image::ReadIntelHex(text, parsed)) {
        // The lines of the file; a missing end record is reported on the one after.
        auto lines = static_cast<unsigned>(std::count(text.begin(), text.end(), '\n'));
        if (!text.empty() && text.back() != '\n')
            ++lines;
        if (error->line == 0 || error->line > lines + 1 || error->message.empty() ||
            parsed != before)
            std::abort();
        return 0;
    }
    for (const char *eol : {"\n", "\r\n"}) {
        image::SparseImage again;
        if (image::ReadIntelHex(image::WriteIntelHex(parsed, eol), again) || again != parsed)
            std::abort();
        if (image::ReadSRecord(image::WriteSRecord(parsed, "x2816", eol), again) || again != parsed)
            std::abort();
    }
    return 0;
}
