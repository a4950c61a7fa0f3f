// Images for the codec tests: built from blocks, and shown as blocks when a
// comparison fails.
#pragma once

#include "image/sparse_image.h"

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
