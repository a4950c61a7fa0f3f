// Reading a load file as a stream: the bytes go to a sink as the records come,
// so a file of any size is read in the memory its lines and the sink need.
#pragma once

#include "base/result.h"
#include "image/image_error.h"
#include "image/record_text.h"

#include <cstddef>
#include <cstdint>
#include <optional>

// Takes a file's data bytes as they are read. A read that ends in a fault has
// already given some: the sink's owner drops what it got.
class DataSink {
  public:
    virtual ~DataSink() = default;
    // count is at least 1 and the bytes never pass address FFFFFFFF.
    virtual void Data(uint32_t address, const uint8_t *bytes, size_t count) = 0;
};

// What a read found beside the bytes.
struct ReadSummary {
    bool endRecord = false; // false: the file stopped without one, which is no fault
    uint64_t defined = 0;   // distinct addresses the file defines
    uint32_t lowest = 0;    // the lowest and highest of them, when defined > 0
    uint32_t highest = 0;
};

enum class RecordFormat { IntelHex, SRecord };

// Reads the whole source. A byte given twice with different values is a fault
// on the line of the second, as in a reader that holds the image; to know it
// without holding the image, the reader keeps only the runs of defined
// addresses, and when a record repeats some, reads the source again for just
// those addresses, at most repeatWindow of them at a time.
Result<void, ImageError> ReadRecords(RecordFormat format, TextSource &source, DataSink &sink,
                                     ReadSummary &summary, size_t repeatWindow = 4u << 20);
