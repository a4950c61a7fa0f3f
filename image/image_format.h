// The load-file formats, one row each: the name -f takes, the extensions that
// choose it, its record reader and writer, and how its end record reads.
// Everything that walks the formats (the option's parse, the choice by
// extension, the reader, the writer, the warning of a missing end record) is
// made from the rows; a new format is its codec and one row.
#pragma once

#include "image/record_writer.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class RecordParser;
class SparseImage;

// The rows of IMAGE_FORMATS, in order.
enum class ImageFormat { Raw, IntelHex, SRecord, Count_ };
// A format of records: any but Raw.
using RecordFormat = ImageFormat;

struct ImageCodec {
    ImageFormat format;
    std::string_view name; // as -f takes it
    // Lower case, without the dot; the empty ones are no extensions.
    std::array<std::string_view, 5> extensions;
    // How its record lines start, for a file given as raw (0 for raw): this
    // character, then a digit (a hexadecimal one where hexAfterStart).
    char lineStart;
    bool hexAfterStart;
    // The rest for a format of records only (null for raw).
    std::unique_ptr<RecordParser> (*makeParser)();
    // header: the file's name for the program that wrote it, where the format
    // has one; highest: the highest address to come (0 for none), where the
    // format sizes its addresses by it.
    std::unique_ptr<RecordWriter> (*makeWriter)(std::string_view header, std::string_view eol,
                                                uint32_t highest, TextOut out);
    // The end record as the warning of a file without one names it.
    std::string (*endRecord)();
    // The refusal of a file taken as raw that holds these records.
    std::string (*heldAsRaw)(const std::string &file);
};

extern const ImageCodec IMAGE_FORMATS[static_cast<size_t>(ImageFormat::Count_)];

const ImageCodec &CodecOf(ImageFormat format);

// A row's name, exactly; nullopt for anything else.
std::optional<ImageFormat> ParseImageFormat(std::string_view name);

// By the extension, in any case: .hex .ihx .ihex are Intel HEX; .s19 .s28 .s37
// .srec .mot are S-records; everything else, no extension included, is raw.
ImageFormat ImageFormatFromPath(std::string_view path);

// The whole image as the format's records, through its writer.
std::string WriteRecords(RecordFormat format, const SparseImage &image, std::string_view header,
                         std::string_view eol);

// The record format that the start of a file given as raw looks like, or
// nullopt: text of printable ASCII whose every line starts as a row's records
// do (':' and a hex digit: Intel HEX; 'S' and a digit: S-records), all of one kind. A
// UTF-8 byte-order mark is skipped, a ^Z ends the text, and the last line may
// be cut where the start ends. An image of chip bytes is hardly ever that.
std::optional<ImageFormat> RecordFormatOfText(std::string_view start);
