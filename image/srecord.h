// Motorola S-record load files: S0 header, S1/S2/S3 data with 16/24/32-bit
// addresses, S5/S6 record counts and S7/S8/S9 termination. The start address
// of the termination record is checked and ignored.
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
// that stops without its end record is read, and summary (when given) says so. The S0 header is
// ignored; an S5/S6 must give the number of S1/S2/S3 records before it. Data records of different
// address sizes may be mixed, and the termination need not match them.
Result<void, ImageError> ReadSRecord(std::string_view text, SparseImage &out,
                                     ReadSummary *summary = nullptr);

// An S0 carrying header (cut to the 252 bytes a record holds), data records of up
// to 16 bytes, each within one run of the image, all S1 when every address fits
// 16 bits, else all S2 when every address fits 24 bits, else all S3; then an S5
// count (S6 above 0xFFFF records) and the matching S9/S8/S7 with start address 0.
// Every line ends with eol ("\n" or "\r\n").
std::string WriteSRecord(const SparseImage &image, std::string_view header, std::string_view eol);
