// The command's image file and the chip block: loading what write, verify and
// checksum take from it, and storing what read got from the chip.
#pragma once

#include "cli/options.h"
#include "core/transfer.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct LoadedImage {
    BlockImage block;     // the chip block with the image's bytes defined
    uint32_t outside = 0; // image bytes that fall outside the block, left out
};

// The block of options.file. Raw: length bytes from the file offset, all of
// them defined; a file too short is an error. On error: nullopt and a message
// naming the file and what is wrong.
std::optional<LoadedImage> LoadImage(const Options &options, std::string &error);

// Puts the chip block into options.file. Without --file-offset the file
// becomes exactly the block, by way of a temporary file in the same folder
// renamed into place, so no failure leaves a truncated file behind; with it,
// the block goes in at that offset and the rest of the file stays.
bool SaveImage(const Options &options, const std::vector<uint8_t> &block, std::string &error);
