// Read, program and compare cycles over a block of the x2816 chip.
#pragma once

#include <cstdint>

// The chip's capacity in bytes (2048 x 8, 11 address bits) and the default block length.
constexpr uint32_t CHIP_SIZE = 0x800;

// Written straight to CONTROL_PORT before each half of a chip byte is read.
constexpr uint8_t NIBBLE_LOW_SELECT = 0x00;
constexpr uint8_t NIBBLE_HIGH_SELECT = 0x02;

// The callers guarantee length >= 1 and chipOffset + length <= CHIP_SIZE.

// Programs buffer[0..length) from chipOffset on, waiting delayMs after each byte.
void WriteChip(const uint8_t *buffer, uint32_t chipOffset, uint32_t length, uint32_t delayMs);
// Fills buffer[0..length) with the chip's bytes from chipOffset on.
void ReadChip(uint8_t *buffer, uint32_t chipOffset, uint32_t length);
// 0 when the chip's block equals buffer[0..length), -1 at the first byte that differs.
int32_t VerifyChip(const uint8_t *buffer, uint32_t chipOffset, uint32_t length);
