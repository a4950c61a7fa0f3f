#include "image/image_format.h"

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
