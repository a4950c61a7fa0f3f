/*
 * Parses a text drawing into palette indices and serialises them as the bytes of an icon file.
 * IconFromSource chains the two steps, which share only a PixelArt value: ParsePixelArt checks the
 * source line by line and stops at the first fault, while EncodeIcon appends headers, palette and
 * bitmaps in file order without checking anything. The encoder relies on each pixel index being
 * below ICON_COLOURS, which the parser ensures.
 */
#include "tools/icon/icon_maker.h"

#include <cctype>

namespace {

// Sizes of the file's parts; rows of both bitmaps are padded to 4 bytes.
constexpr uint32_t ICONDIR_SIZE = 6;
constexpr uint32_t ICONDIRENTRY_SIZE = 16;
constexpr uint32_t BITMAPINFOHEADER_SIZE = 40;
constexpr uint32_t PALETTE_SIZE = ICON_COLOURS * 4;
constexpr uint32_t XOR_ROW_SIZE = (ICON_SIZE * 4 / 8 + 3) / 4 * 4;
constexpr uint32_t AND_ROW_SIZE = (ICON_SIZE / 8 + 3) / 4 * 4;
// At 32 pixels a side the rows take 16 and 4 bytes, so both bitmaps need (16 + 4) * 32 = 640 bytes
// and the image 40 + 64 + 640 = 744.
constexpr uint32_t BITMAPS_SIZE = (XOR_ROW_SIZE + AND_ROW_SIZE) * ICON_SIZE;
constexpr uint32_t IMAGE_SIZE = BITMAPINFOHEADER_SIZE + PALETTE_SIZE + BITMAPS_SIZE;

void Put16(std::vector<uint8_t> &out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void Put32(std::vector<uint8_t> &out, uint32_t value) {
    // Low half first gives little-endian order: 0x12345678 is stored as 78 56 34 12.
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

std::string_view TrimRight(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) {
        s.remove_suffix(1);
    }
    return s;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// "RRGGBB" → colour; nullopt unless exactly six hex digits.
std::optional<Rgb> ParseColour(std::string_view hex) {
    if (hex.size() != 6) {
        return std::nullopt;
    }
    uint8_t channel[3];
    for (int i = 0; i < 3; ++i) {
        const int high = HexDigit(hex[2 * i]);
        const int low = HexDigit(hex[2 * i + 1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        channel[i] = static_cast<uint8_t>(high * 16 + low);
    }
    return Rgb{channel[0], channel[1], channel[2]};
}

} // namespace

Result<PixelArt> ParsePixelArt(std::string_view source) {
    enum class Section { None, Palette, Pixels } section = Section::None;
    PixelArt art;
    // One slot per byte value, holding the character's palette index; -1 marks a character not yet
    // defined.
    std::array<int, 256> indexOf;
    indexOf.fill(-1);
    int colours = 0;
    int rows = 0;
    int lineNumber = 0;
    const auto fail = [&](const std::string &what) {
        return Fail{"line " + std::to_string(lineNumber) + ": " + what};
    };

    while (!source.empty()) {
        const size_t end = source.find('\n');
        // Without a newline, end is npos and substr takes the rest. Trimming also removes the
        // carriage return of CRLF files.
        const std::string_view line = TrimRight(source.substr(0, end));
        // The npos case is separate because npos + 1 wraps to 0, which would remove nothing and
        // loop forever.
        source.remove_prefix(end == std::string_view::npos ? source.size() : end + 1);
        ++lineNumber;

        // Skipped lines are still counted, so messages keep the source's numbering. A '#' cannot
        // serve as a palette character, since its line is taken as a comment.
        if (line.empty() || line[0] == '#') {
            continue;
        }
        if (line == "palette" || line == "pixels") {
            // Accepts "palette" only as the first section and "pixels" only right after it, so a
            // repeated heading fails too.
            if (line == "palette" ? section != Section::None : section != Section::Palette) {
                return fail("sections must be \"palette\" then \"pixels\"");
            }
            section = line == "palette" ? Section::Palette : Section::Pixels;
            continue;
        }
        if (section == Section::None) {
            return fail("expected \"palette\"");
        }
        if (section == Section::Palette) {
            const unsigned char key = static_cast<unsigned char>(line[0]);
            // Eight is the character, a space and six digits; the length test comes first so that
            // line[1] exists.
            if (line.size() < 8 || line[1] != ' ' || std::isspace(key)) {
                return fail("expected \"<char> RRGGBB\"");
            }
            const std::string_view rest = line.substr(2);
            // Text after the next space is a note: "k 1A2B3C dark" passes on "1A2B3C".
            const std::optional<Rgb> colour = ParseColour(rest.substr(0, rest.find(' ')));
            if (!colour) {
                return fail("colour is not RRGGBB");
            }
            if (indexOf[key] >= 0) {
                return fail(std::string("colour '") + line[0] + "' given twice");
            }
            // Tested before the store, as the palette has room for indices 0 to 15 only.
            if (colours == ICON_COLOURS) {
                return fail("more than 16 colours");
            }
            indexOf[key] = colours;
            art.palette[colours++] = *colour;
            continue;
        }
        if (rows == ICON_SIZE) {
            return fail("more than 32 rows");
        }
        if (line.size() != ICON_SIZE) {
            return fail("row is " + std::to_string(line.size()) + " characters, not 32");
        }
        for (int x = 0; x < ICON_SIZE; ++x) {
            const int index = indexOf[static_cast<unsigned char>(line[x])];
            if (index < 0) {
                return fail(std::string("'") + line[x] + "' is not in the palette");
            }
            art.pixels[rows][x] = static_cast<uint8_t>(index);
        }
        ++rows;
    }
    // Catches a source that ends early; the message then carries the number of the last line read,
    // or 0 for an empty source.
    if (rows != ICON_SIZE) {
        return fail(std::to_string(rows) + " pixel rows, not 32");
    }
    return art;
}

std::vector<uint8_t> EncodeIcon(const PixelArt &art) {
    std::vector<uint8_t> out;
    out.reserve(ICONDIR_SIZE + ICONDIRENTRY_SIZE + IMAGE_SIZE);

    // ICONDIR: reserved, type 1 (icon), one image.
    Put16(out, 0);
    Put16(out, 1);
    Put16(out, 1);

    // ICONDIRENTRY: width, height, colour count, reserved, planes, bits a pixel,
    // size of the image and where it starts.
    out.push_back(ICON_SIZE);
    out.push_back(ICON_SIZE);
    out.push_back(ICON_COLOURS);
    out.push_back(0);
    Put16(out, 1);
    Put16(out, 4);
    Put32(out, IMAGE_SIZE);
    Put32(out, ICONDIR_SIZE + ICONDIRENTRY_SIZE);

    // BITMAPINFOHEADER: the height counts the XOR bitmap and the AND mask.
    Put32(out, BITMAPINFOHEADER_SIZE);
    Put32(out, ICON_SIZE);
    Put32(out, ICON_SIZE * 2);
    Put16(out, 1);            // planes
    Put16(out, 4);            // bits a pixel
    Put32(out, 0);            // BI_RGB
    Put32(out, BITMAPS_SIZE); // image size
    Put32(out, 0);            // horizontal resolution
    Put32(out, 0);            // vertical resolution
    Put32(out, 0);            // colours used: all 16
    Put32(out, 0);            // important colours: all

    for (const Rgb &c : art.palette) { // RGBQUAD order
        out.push_back(c.b);
        out.push_back(c.g);
        out.push_back(c.r);
        out.push_back(0);
    }

    // XOR bitmap, bottom row first, the left pixel of a pair in the high nibble.
    for (int y = ICON_SIZE - 1; y >= 0; --y) {
        const auto &row = art.pixels[y];
        for (int x = 0; x < ICON_SIZE; x += 2) {
            // Indices 3 and 10 pack into 0x3A; a right-hand index above 15 would spill into the
            // left pixel's nibble.
            out.push_back(static_cast<uint8_t>(row[x] << 4 | row[x + 1]));
        }
        // Pads the row to a multiple of 4 bytes; at 32 pixels the 16 bytes already fit and nothing
        // is added.
        out.resize(out.size() + XOR_ROW_SIZE - ICON_SIZE / 2, 0);
    }
    // AND mask all clear: every pixel opaque.
    out.resize(out.size() + AND_ROW_SIZE * ICON_SIZE, 0);
    return out;
}

Result<std::vector<uint8_t>> IconFromSource(std::string_view source) {
    const Result<PixelArt> art = ParsePixelArt(source);
    if (!art)
        return Fail{art.Error()};
    return EncodeIcon(*art);
}
