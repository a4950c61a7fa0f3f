/*
 * Copies file bytes into a chip block by overlap, and turns a block back into an image.
 */
#include "core/image_mapping.h"

#include <algorithm>

void BlockSink::Data(uint32_t address, const uint8_t *bytes, size_t count) {
    // In 64 bits no end can wrap. With fileOffset 0x100, 16 bytes at 0xF8 give 0x100 to 0x108:
    // bytes[8..15] fill block 0..7.
    const uint64_t first = std::max<uint64_t>(address, fileOffset_);
    const uint64_t end =
        std::min<uint64_t>(uint64_t{address} + count, uint64_t{fileOffset_} + block_.Length());
    for (uint64_t at = first; at < end; ++at) {
        const size_t index = static_cast<size_t>(at - fileOffset_);
        block_.bytes[index] = bytes[at - address];
        block_.defined[index] = true;
    }
}

SparseImage BlockToImage(const std::vector<uint8_t> &block, uint32_t fileOffset) {
    SparseImage image;
    for (size_t i = 0; i < block.size(); ++i)
        image.Set(fileOffset + static_cast<uint32_t>(i), block[i]);
    return image;
}
