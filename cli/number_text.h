// The numbers of the command line: the block's offsets and length, the delay
// and an I/O base, as the options and the port choice both read them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// A decimal number, or hexadecimal after 0x; nothing else, and no more than 32 bits.
std::optional<uint32_t> ParseNumber(const std::string &text);
