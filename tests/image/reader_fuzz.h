// What both readers' libFuzzer targets check: any text either parses or gives
// an error on a line of the text (leaving the image as it was), and what
// parses, written in either format with either line end, reads back the same.
#pragma once

#include "image/intel_hex.h"
#include "image/srecord.h"
#include <algorithm>
#include <cstdlib>
#include <string_view>

using Reader = Result<void, ImageError> (*)(std::string_view, SparseImage &, ReadSummary *);

inline int FuzzReader(Reader read, const uint8_t *data, size_t size) {
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    SparseImage parsed;
    parsed.Set(0x12345678, 0x5A); // a fault must leave it
    const SparseImage before = parsed;
    if (const Result<void, ImageError> result = read(text, parsed, nullptr); !result) {
        const ImageError &error = result.Error();
        // The lines of the file.
        auto lines = static_cast<unsigned>(std::count(text.begin(), text.end(), '\n'));
        if (!text.empty() && text.back() != '\n')
            ++lines;
        if (error.line == 0 || error.line > lines || error.message.empty() || parsed != before)
            std::abort();
        return 0;
    }
    for (const char *eol : {"\n", "\r\n"}) {
        SparseImage again;
        if (!ReadIntelHex(WriteIntelHex(parsed, eol), again) || again != parsed)
            std::abort();
        if (!ReadSRecord(WriteSRecord(parsed, "x2816", eol), again) || again != parsed)
            std::abort();
    }
    return 0;
}
