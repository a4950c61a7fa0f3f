// Which codec a file goes through: named on the command line, or guessed from
// the file name.
#pragma once

#include <optional>
#include <string_view>

enum class ImageFormat { Raw, IntelHex, SRecord };

// "raw", "ihex" or "srec", exactly; nullopt for anything else.
std::optional<ImageFormat> ParseImageFormat(std::string_view name);

// By the extension, in any case: .hex .ihx .ihex are Intel HEX; .s19 .s28 .s37
// .srec .mot are S-records; everything else, no extension included, is raw.
ImageFormat ImageFormatFromPath(std::string_view path);
