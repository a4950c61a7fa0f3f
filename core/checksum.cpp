/*
 * Computes a byte sum and a table-driven CRC-32, the CRC's table being built at compile time.
 */
#include "checksum.h"

#include <array>

namespace {

constexpr std::array<uint32_t, 256> MakeCrcTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

constexpr std::array<uint32_t, 256> CRC_TABLE = MakeCrcTable();

} // namespace

uint16_t Sum16(const uint8_t *bytes, size_t count) {
    // Wrapping at 32 bits would do no harm, since 65536 divides 2^32.
    uint32_t sum = 0;
    for (size_t i = 0; i < count; ++i)
        sum += bytes[i];
    return static_cast<uint16_t>(sum);
}

uint32_t Crc32(const uint8_t *bytes, size_t count) {
    uint32_t c = 0xFFFFFFFFu;
    // With count 0 the loop is skipped and the result is 0.
    for (size_t i = 0; i < count; ++i)
        c = CRC_TABLE[(c ^ bytes[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}
