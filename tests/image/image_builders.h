// Images for the codec tests: built from blocks, and shown as blocks when a
// comparison fails; and the tables of texts a reader accepts or refuses.
#pragma once

#include "image/image_error.h"
#include "image/sparse_image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct Block {
    uint32_t first;
    std::vector<uint8_t> bytes;
};

inline SparseImage MakeImage(const std::vector<Block> &blocks) {
    SparseImage made;
    for (const Block &block : blocks) {
        for (size_t i = 0; i < block.bytes.size(); ++i)
            made.Set(block.first + static_cast<uint32_t>(i), block.bytes[i]);
    }
    return made;
}

// "00000700: 01 02 03 | 10000000: FF" -- the runs with their first bytes.
inline std::string Show(const SparseImage &shown) {
    std::string text;
    char buffer[16];
    for (const AddressRange &range : shown.Ranges()) {
        std::snprintf(buffer, sizeof buffer, "%s%08X:", text.empty() ? "" : " | ",
                      static_cast<unsigned>(range.first));
        text += buffer;
        const uint32_t shown_bytes = range.count < 8 ? range.count : 8;
        for (uint32_t i = 0; i < shown_bytes; ++i) {
            std::snprintf(buffer, sizeof buffer, " %02X", *shown.At(range.first + i));
            text += buffer;
        }
        if (shown_bytes < range.count)
            text += " ... (" + std::to_string(range.count) + " bytes)";
    }
    return text.empty() ? "(empty)" : text;
}

// A text a reader must accept, and the image it must make of it.
struct ReadCase {
    const char *what;
    std::string text;
    std::vector<Block> image;
};

// A text a reader must refuse, with the line and the words of its error.
struct FaultCase {
    std::string text;
    unsigned line;
    const char *message;
};

using ReadResult = Result<void, ImageError>;

// Runs a reader (ReadIntelHex, ReadSRecord) over each case, without a summary.
template <class Reader, size_t N> void ExpectReads(Reader read, const ReadCase (&cases)[N]) {
    for (const ReadCase &c : cases) {
        SparseImage image;
        const ReadResult error = read(c.text, image, nullptr);
        EXPECT_TRUE(error.Ok()) << c.what << ": line " << error.Error().line << ": "
                                << error.Error().message;
        EXPECT_EQ(MakeImage(c.image), image) << c.what << ": " << Show(image);
    }
}

template <class Reader, size_t N> void ExpectFaults(Reader read, const FaultCase (&cases)[N]) {
    for (const FaultCase &c : cases) {
        SparseImage image;
        const ReadResult error = read(c.text, image, nullptr);
        ASSERT_FALSE(error.Ok()) << "accepted: " << c.text;
        EXPECT_EQ(c.line, error.Error().line) << c.message;
        EXPECT_EQ(c.message, error.Error().message) << c.text;
    }
}
