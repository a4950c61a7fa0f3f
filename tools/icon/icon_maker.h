// Turns the icon's pixel source (chip_icon.txt) into the .ico file that the
// resource script embeds: one 32 x 32 image, 16 colours, no transparency.
#pragma once

#include "base/result.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

constexpr int ICON_SIZE = 32;    // pixels a side
constexpr int ICON_COLOURS = 16; // 4 bits a pixel

struct Rgb {
    uint8_t r, g, b;
};

struct PixelArt {
    std::array<Rgb, ICON_COLOURS> palette{}; // entries the source leaves out stay black
    // Palette indices, pixels[y][x], y = 0 the top row.
    std::array<std::array<uint8_t, ICON_SIZE>, ICON_SIZE> pixels{};
};

// Reads the pixel source: '#' comment lines, a "palette" section of
// "<char> RRGGBB [note]" lines (at most 16), then a "pixels" section of 32 rows
// of 32 palette characters. A fault reads "line N: what is wrong".
Result<PixelArt> ParsePixelArt(std::string_view source);

// The bytes of a standard .ico file holding the picture: ICONDIR, one ICONDIRENTRY,
// BITMAPINFOHEADER (height doubled for the mask), palette, bottom-up 4 bpp XOR
// bitmap and an all-zero 1 bpp AND mask.
std::vector<uint8_t> EncodeIcon(const PixelArt &art);

// ParsePixelArt then EncodeIcon; nullopt with error set on a fault in the source.
Result<std::vector<uint8_t>> IconFromSource(std::string_view source);
