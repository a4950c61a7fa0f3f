#include "image/image_format.h"

#include <algorithm>
#include <array>
#include <string>

namespace {

struct Extension {
    std::string_view name; // lower case, without the dot
    ImageFormat format;
};

constexpr std::array<Extension, 8> EXTENSIONS = {{
    {"hex", ImageFormat::IntelHex},
    {"ihx", ImageFormat::IntelHex},
    {"ihex", ImageFormat::IntelHex},
    {"s19", ImageFormat::SRecord},
    {"s28", ImageFormat::SRecord},
    {"s37", ImageFormat::SRecord},
    {"srec", ImageFormat::SRecord},
    {"mot", ImageFormat::SRecord},
}};

} // namespace

std::optional<ImageFormat> ParseImageFormat(std::string_view name) {
    if (name == "raw")
        return ImageFormat::Raw;
    if (name == "ihex")
        return ImageFormat::IntelHex;
    if (name == "srec")
        return ImageFormat::SRecord;
    return std::nullopt;
}

ImageFormat ImageFormatFromPath(std::string_view path) {
    // Both separators: the Windows tool gets either, and a dot in a folder name
    // is no extension.
    const size_t slash = path.find_last_of("/\\");
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return ImageFormat::Raw;
    std::string extension(name.substr(dot + 1));
    for (char &c : extension) // ASCII only: no locale decides what a file name means
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    for (const Extension &known : EXTENSIONS) {
        if (extension == known.name)
            return known.format;
    }
    return ImageFormat::Raw;
}

std::optional<ImageFormat> RecordFormatOfText(std::string_view text) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    text = text.substr(0, text.find('\x1A'));
    auto digit = [](char c, bool hex) {
        return (c >= '0' && c <= '9') ||
               (hex && ((c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f')));
    };
    bool hex = false, srec = false;
    for (size_t at = 0; at < text.size();) {
        const size_t end = std::min(text.find_first_of("\r\n", at), text.size());
        const std::string_view line = text.substr(at, end - at);
        at = end + 1;
        if (line.empty())
            continue;
        for (const char c : line)
            if ((c < 0x20 || c > 0x7E) && c != '\t')
                return std::nullopt;
        const bool cut = end == text.size() && line.size() == 1; // where the start ends
        if (line[0] == ':' && (cut || digit(line[1], true)))
            hex = true;
        else if (line[0] == 'S' && (cut || digit(line[1], false)))
            srec = true;
        else
            return std::nullopt;
    }
    if (hex == srec) // none, or both kinds
        return std::nullopt;
    return hex ? ImageFormat::IntelHex : ImageFormat::SRecord;
}
