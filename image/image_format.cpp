#include "image/image_format.h"

#include "image/record_parser.h"
#include "image/sparse_image.h"
#include "text/messages.h"

#include <iterator>

// clang-format off
constexpr ImageCodec IMAGE_FORMATS[] = {
{ImageFormat::Raw, "raw", {}, nullptr, nullptr, nullptr},
{ImageFormat::IntelHex, "ihex", {"hex", "ihx", "ihex"},
 MakeIntelHexParser,
 [](std::string_view, std::string_view eol, uint32_t, TextOut out) {
     return MakeIntelHexWriter(eol, std::move(out));
 },
 [] { return std::string(":00000001FF"); }},
{ImageFormat::SRecord, "srec", {"s19", "s28", "s37", "srec", "mot"},
 MakeSRecordParser, MakeSRecordWriter,
 [] { return Say(Msg::SRecordEnds); }},
};
// clang-format on

namespace {

constexpr bool InOrder() {
    for (size_t i = 0; i < std::size(IMAGE_FORMATS); ++i)
        if (static_cast<size_t>(IMAGE_FORMATS[i].format) != i)
            return false;
    return true;
}

} // namespace

static_assert(std::size(IMAGE_FORMATS) == static_cast<size_t>(ImageFormat::Count_),
              "a row a format");
static_assert(InOrder(), "the rows are in the order of ImageFormat");

const ImageCodec &CodecOf(ImageFormat format) {
    return IMAGE_FORMATS[static_cast<size_t>(format)];
}

std::optional<ImageFormat> ParseImageFormat(std::string_view name) {
    for (const ImageCodec &codec : IMAGE_FORMATS)
        if (name == codec.name)
            return codec.format;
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
    for (const ImageCodec &codec : IMAGE_FORMATS)
        for (const std::string_view known : codec.extensions)
            if (!known.empty() && extension == known)
                return codec.format;
    return ImageFormat::Raw;
}

std::string WriteRecords(RecordFormat format, const SparseImage &image, std::string_view header,
                         std::string_view eol) {
    std::string out;
    const uint32_t highest = image.Empty() ? 0 : std::prev(image.end())->first;
    const auto writer = CodecOf(format).makeWriter(header, eol, highest,
                                                   [&](std::string_view text) { out += text; });
    for (const auto &[address, byte] : image)
        writer->Add(address, &byte, 1);
    writer->Finish();
    return out;
}
