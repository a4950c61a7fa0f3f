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

// The record format that the start of a file given as raw looks like, or
// nullopt: text of printable ASCII whose every line starts with ':' and a hex
// digit (Intel HEX) or with 'S' and a digit (S-records), all of one kind. A
// UTF-8 byte-order mark is skipped, a ^Z ends the text, and the last line may
// be cut where the start ends. An image of chip bytes is hardly ever that.
std::optional<ImageFormat> RecordFormatOfText(std::string_view start);
