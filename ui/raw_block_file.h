// Moving a block between one of the dialog's raw files and memory. A raw file is
// the chip's bytes and nothing else: no header, a block is `length` bytes at `offset`.
#pragma once

#include "base/result.h"

#include <cstdint>
#include <optional>

// Why a block move failed. The dialog only tells success from failure; the
// kinds are for the tests.
enum class RawFileFault {
    CannotOpen,   // the file cannot be opened or the position cannot be set
                  // (offsets from 0x80000000 up never can)
    CountDiffers, // opened and positioned, but a different count moved
};
// Success when exactly `length` bytes moved.
using BlockMove = Result<void, RawFileFault>;

// Fills buffer[0..length) from the file's bytes at offset. A block running past
// the end brings the bytes up to the end and fails with CountDiffers.
BlockMove ReadFileBlock(const wchar_t *path, uint8_t *buffer, uint32_t offset, uint32_t length);

// Stores buffer[0..length) at offset, creating the file when it is missing. The
// other bytes keep their values and the file never shrinks.
BlockMove WriteFileBlock(const wchar_t *path, const uint8_t *buffer, uint32_t offset,
                         uint32_t length);

// The file's size in bytes from its directory entry, without opening it; nullopt
// when nothing matches the path.
std::optional<uint64_t> QueryFileSize(const wchar_t *path);
