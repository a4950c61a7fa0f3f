/*
 * Holds the table that ties each load-file format to its name, extensions, line start and codec
 * functions, and the lookups over it. A format is found by option name, by a path's extension or
 * by how a text's lines begin; CodecOf indexes the table by the enum value, which the static
 * assertions keep valid. WriteRecords takes a writer from the format's row and feeds it an image's
 * bytes.
 */
#include "image/image_format.h"

#include "base/table_order.h"
#include "image/record_parser.h"
#include "image/sparse_image.h"
#include "text/messages.h"

#include <algorithm>
#include <iterator>

// clang-format off
constexpr ImageCodec IMAGE_FORMATS[] = {
{ImageFormat::Raw, "raw", {}, 0, false, nullptr, nullptr, nullptr, nullptr},
{ImageFormat::IntelHex, "ihex", {"hex", "ihx", "ihex"}, ':', true,
 MakeIntelHexParser,
 [](std::string_view, std::string_view eol, uint32_t, TextOut out) {
     // The rows' common signature passes a header and a highest address; this format's writer
     // takes neither, so the lambda drops them.
     return MakeIntelHexWriter(eol, std::move(out));
 },
 [] { return std::string(":00000001FF"); },
 [](const std::string &file) { return Say(Msg::RawHoldsIntelHex, file); }},
{ImageFormat::SRecord, "srec", {"s19", "s28", "s37", "srec", "mot"}, 'S', false,
 MakeSRecordParser, MakeSRecordWriter,
 [] { return Say(Msg::SRecordEnds); },
 [](const std::string &file) { return Say(Msg::RawHoldsSRecords, file); }},
};
// clang-format on

static_assert(std::size(IMAGE_FORMATS) == static_cast<size_t>(ImageFormat::Count_),
              "a row a format");
static_assert(InEnumOrder(IMAGE_FORMATS, &ImageCodec::format),
              "the rows are in the order of ImageFormat");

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
    // A name ending in a dot gives an empty extension; the test of known.empty() keeps it from
    // matching the unused slots of a row.
    for (const ImageCodec &codec : IMAGE_FORMATS)
        for (const std::string_view known : codec.extensions)
            if (!known.empty() && extension == known)
                return codec.format;
    return ImageFormat::Raw;
}

std::string WriteRecords(RecordFormat format, const SparseImage &image, std::string_view header,
                         std::string_view eol) {
    std::string out;
    // The bytes come in address order, so the last one has the highest address; an empty image has
    // no last one to ask.
    const uint32_t highest = image.Empty() ? 0 : std::prev(image.end())->first;
    const auto writer = CodecOf(format).makeWriter(header, eol, highest,
                                                   [&](std::string_view text) { out += text; });
    for (const auto &[address, byte] : image)
        writer->Add(address, &byte, 1);
    writer->Finish();
    return out;
}

std::optional<ImageFormat> RecordFormatOfText(std::string_view text) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    // Without a ^Z, find gives npos and substr keeps the whole text.
    text = text.substr(0, text.find('\x1A'));
    auto digit = [](char c, bool hex) {
        return (c >= '0' && c <= '9') ||
               (hex && ((c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f')));
    };
    std::optional<ImageFormat> found;
    for (size_t at = 0; at < text.size();) {
        const size_t end = std::min(text.find_first_of("\r\n", at), text.size());
        const std::string_view line = text.substr(at, end - at);
        // Between the CR and LF of one line end lies an empty line, skipped below. After the last
        // line at passes the size, which ends the loop.
        at = end + 1;
        if (line.empty())
            continue;
        // A byte of 80 hex or more fails here whether char is signed (negative, so below 20) or
        // unsigned (above 7E).
        for (const char c : line)
            if ((c < 0x20 || c > 0x7E) && c != '\t')
                return std::nullopt;
        // A lone ':' or 'S' at the very end has no second character to test, so it counts as a
        // record's start; testing cut first keeps line[1] from being read past the end of the
        // text.
        const bool cut = end == text.size() && line.size() == 1; // where the start ends
        const ImageCodec *kind = nullptr;
        for (const ImageCodec &codec : IMAGE_FORMATS)
            if (codec.lineStart && line[0] == codec.lineStart &&
                (cut || digit(line[1], codec.hexAfterStart)))
                kind = &codec;
        if (!kind || (found && *found != kind->format)) // not records, or two kinds
            return std::nullopt;
        found = kind->format;
    }
    // A text of nothing but empty lines leaves found unset and so matches no format.
    return found;
}
