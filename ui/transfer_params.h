// Which block a Read, Write or Compare moves: the whole chip at the start of
// the file, or what the extra parameter fields say.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>

struct TransferParams {
    uint32_t fileOffset; // 0 to 0xFFFFFF
    uint32_t chipOffset; // 0 to 0x7FF
    uint32_t length;     // 1 to 0x800, chipOffset + length <= CHIP_SIZE
};

// The block of the command about to run. On a fault in the fields it has shown
// its one message and gives nothing; the command then ends at once.
std::optional<TransferParams> ReadTransferParams(HWND dialog);

// The value of one hexadecimal field, or nothing after showing the message.
std::optional<uint32_t> ParseHexField(HWND dialog, int id);
