// The two checksums programmers show for a chip's content.
#pragma once

#include <cstddef>
#include <cstdint>

// The bytes added modulo 65536, as EPROM programmers show it.
uint16_t Sum16(const uint8_t *bytes, size_t count);

// CRC-32 with the zlib/IEEE 802.3 polynomial (reflected 0xEDB88320, start and
// final value all ones): "123456789" gives 0xCBF43926.
uint32_t Crc32(const uint8_t *bytes, size_t count);
