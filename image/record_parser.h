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

class RecordParser {
  public:
    virtual ~RecordParser() = default;
    // A line that is not blank. A data record's bytes go to runs (emptied
    // first), in the record's order; a fault comes back as its message.
    virtual Status Parse(std::string_view text, unsigned line, std::vector<DataRun> &runs) = 0;
    bool Ended() const { return endLine_ != 0; }

  protected:
    std::vector<uint8_t> bytes_; // the line's digits, decoded
    unsigned endLine_ = 0;       // the end record's line; 0 before it
};

std::unique_ptr<RecordParser> MakeIntelHexParser();
std::unique_ptr<RecordParser> MakeSRecordParser();

// The text-in-memory readers' common body: ReadRecords into a SparseImage.
Result<void, ImageError> ReadIntoImage(RecordFormat format, std::string_view text, SparseImage &out,
                                       ReadSummary *summary);
