// Moving a block between one of the dialog's raw files and memory. A raw file is
// the chip's bytes and nothing else: no header, a block is `length` bytes at `offset`.
#pragma once

#include <cstdint>
#include <optional>

// Status of a block move: 0 when exactly `length` bytes moved; -1 when the file
// cannot be opened or the position cannot be set (offsets from 0x80000000 up
// never can); 1 when opened and positioned but a different count moved.
// Callers only tell zero from nonzero.

// Fills buffer[0..length) from the file's bytes at offset. A block running past
// the end brings the bytes up to the end and gives 1.
int32_t ReadFileBlock(const wchar_t *path, uint8_t *buffer, uint32_t offset, uint32_t length);

// Stores buffer[0..length) at offset, creating the file when it is missing. The
// other bytes keep their values and the file never shrinks.
int32_t WriteFileBlock(const wchar_t *path, const uint8_t *buffer, uint32_t offset,
                       uint32_t length);

// The file's size in bytes from its directory entry, without opening it; nullopt
// when nothing matches the path.
std::optional<uint64_t> QueryFileSize(const wchar_t *path);
