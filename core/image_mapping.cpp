/*
 * Clips each run of a load file to the chip block, and turns a block of chip bytes back into an
 * image; in both, fileOffset is the image address of block index 0.
 */
#include "core/image_mapping.h"

#include <algorithm>

std::optional<HeldByte> BlockSink::Data(uint32_t address, const uint8_t *bytes, size_t count) {
    const uint64_t first = std::max<uint64_t>(address, fileOffset_);
    // With fileOffset 0x100 and a block of 0x10, a run of 0x20 bytes at 0xF8 keeps 0x100 to 0x10F.
    const uint64_t end =
        std::min<uint64_t>(uint64_t{address} + count, uint64_t{fileOffset_} + block_.Length());
    for (uint64_t at = first; at < end; ++at) {
        const size_t index = static_cast<size_t>(at - fileOffset_);
        const uint8_t given = bytes[at - address];
        if (!block_.defined[index]) {
            block_.bytes[index] = given;
            block_.defined[index] = true;
        } else if (block_.bytes[index] != given) {
            return HeldByte{static_cast<uint32_t>(at), block_.bytes[index]};
        }
    }
    return std::nullopt;
}

SparseImage BlockToImage(const std::vector<uint8_t> &block, uint32_t fileOffset) {
    SparseImage image;
    for (size_t i = 0; i < block.size(); ++i)
        image.Set(fileOffset + static_cast<uint32_t>(i), block[i]);
    return image;
}
