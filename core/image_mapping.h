// Where a load file's image meets the chip block: image address A is chip
// address A - fileOffset + chipOffset, and only the image's bytes inside the
// block take part. Both ways: a file's records onto the block as they are
// read, and a block read from the chip into an image for a file.
#pragma once

#include "core/transfer.h"
#include "image/record_reader.h"
#include "image/sparse_image.h"

#include <cstdint>
#include <vector>

// Keeps only the bytes that land in the block: a file of any size costs the
// block and the reader's few buffers. The block's bytes start undefined; a
// byte of the block given again with another value is the read's fault.
class BlockSink final : public DataSink {
  public:
    BlockSink(uint32_t fileOffset, BlockImage &block) : fileOffset_(fileOffset), block_(block) {}
    std::optional<HeldByte> Data(uint32_t address, const uint8_t *bytes, size_t count) override;

  private:
    uint32_t fileOffset_;
    BlockImage &block_;
};

// The chip's bytes of a block as an image whose first byte is at fileOffset.
SparseImage BlockToImage(const std::vector<uint8_t> &block, uint32_t fileOffset);
