// Test bytes: a pattern that differs from its neighbours, so a block landing
// at the wrong place or a neighbour overwritten shows, and random bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

// Byte i is i * mul + (i / 256) * perPage + add, mod 256. With perPage 1 and
// an odd mul, bytes 256 apart (the two halves of the address) differ too.
inline std::vector<uint8_t> Pattern(size_t size, unsigned mul, unsigned add, unsigned perPage = 0) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(i * mul + (i >> 8) * perPage + add);
    return bytes;
}

// count bytes of a fixed pseudo-random sequence, the same for the same seed.
inline std::vector<uint8_t> RandomBytes(size_t count, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(count);
    for (uint8_t &byte : bytes)
        byte = static_cast<uint8_t>(random());
    return bytes;
}
