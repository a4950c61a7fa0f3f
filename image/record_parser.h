// One load-file format's records, a line at a time: what ReadRecords drives.
// Inside image/ only.
#pragma once

#include "image/image_error.h"
#include "image/record_reader.h"
#include "image/sparse_image.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct DataRun {
    uint32_t address;
    const uint8_t *bytes; // valid until the next line
    uint32_t count;       // at least 1, never past FFFFFFFF
};

// Room after the longest record for its line end and the spaces or tabs an
// editor may leave there.
constexpr size_t LINE_END_ROOM = 8;

class RecordParser {
  public:
    virtual ~RecordParser() = default;
    // A line that is not blank; cut: longer than LongestLine(), text its first
    // characters. A data record's bytes go to runs (emptied first), in the
    // record's order; a fault comes back as its message.
    virtual Status Parse(std::string_view text, uint64_t line, bool cut,
                         std::vector<DataRun> &runs) = 0;
    // The most characters a line of a valid record may have before its newline.
    virtual size_t LongestLine() const = 0;
    bool Ended() const { return endLine_.has_value(); }

  protected:
    std::vector<uint8_t> bytes_;      // the line's digits, decoded
    std::optional<uint64_t> endLine_; // the end record's line
};

std::unique_ptr<RecordParser> MakeIntelHexParser();
std::unique_ptr<RecordParser> MakeSRecordParser();

// The text-in-memory readers' common body: ReadRecords into a SparseImage,
// which holds every byte, so a byte given twice with different values is a
// fault wherever it lies.
Result<void, ImageError> ReadIntoImage(RecordFormat format, std::string_view text, SparseImage &out,
                                       ReadSummary *summary);
