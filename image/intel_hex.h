// Intel HEX load files: data (00), end (01), extended segment (02) and extended
// linear (04) address records; the start address records (03, 05) are checked
// and ignored, since the programmer has nothing to start.
#pragma once

#include "base/result.h"
#include "image/image_error.h"
#include "image/record_reader.h"
#include "image/sparse_image.h"

#include <optional>
#include <string>
#include <string_view>

// Reads a whole file held in memory (ReadRecords reads one as a stream). On
// success out is replaced by the file's bytes; on the first fault out is left as it was. A file
// that stops without its end record is read, and summary (when given) says so.
//
// A data record that runs past a 64 KiB boundary: after an 04 record (or with no
// address record at all) its bytes go on into the next 64 KiB, the address being
// base + offset + index; after an 02 record they wrap within the segment, the
// address being base + ((offset + index) mod 64 KiB), as on the 8086. srec_cat
// reads both cases the same way. A record whose bytes would pass 0xFFFFFFFF is a
// fault, not a wrap to 0.
Result<void, ImageError> ReadIntelHex(std::string_view text, SparseImage &out,
                                      ReadSummary *summary = nullptr);

// Data records of up to 16 bytes, each within one run of the image and one
// 64 KiB page, an 04 record before the first record of each page but page 0, and
// the end record. Every line ends with eol ("\n" or "\r\n").
std::string WriteIntelHex(const SparseImage &image, std::string_view eol);
