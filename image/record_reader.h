// Reading a load file as a stream: the bytes go to a sink as the records come,
// so a file of any size is read once, in the memory its lines and the sink
// need.
#pragma once

#include "base/result.h"
#include "image/image_error.h"
#include "image/image_format.h" // RecordFormat
#include "image/record_text.h"
#include "image/sparse_image.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

// A byte a sink already holds.
struct HeldByte {
    uint32_t address;
    uint8_t value;
};

// Takes a file's data bytes as they are read. A read that ends in a fault has
// already given some: the sink's owner drops what it got.
class DataSink {
  public:
    virtual ~DataSink() = default;
    // count is at least 1 and the bytes never pass address FFFFFFFF. A sink
    // keeps the first value given for an address; the first of these bytes
    // that gives another value for an address it keeps comes back, and the
    // read ends there with a fault on the record's line.
    virtual std::optional<HeldByte> Data(uint32_t address, const uint8_t *bytes, size_t count) = 0;
};

// Keeps every byte: a byte given twice with different values is a fault
// wherever it lies.
class ImageSink final : public DataSink {
  public:
    std::optional<HeldByte> Data(uint32_t address, const uint8_t *bytes, size_t count) override;
    SparseImage image;
};

// What a read found beside the bytes.
struct ReadSummary {
    bool endRecord = false;   // false: the file stopped without one, which is no fault
    uint64_t defined = 0;     // distinct addresses the file defines
    bool definedExact = true; // false: at least defined (see AddressRuns)
    uint32_t lowest = 0;      // the lowest and highest of them, when defined > 0
    uint32_t highest = 0;
    bool stopped = false; // the stop flag ended the read: the rest is not read
};

// Reads the whole source once, in time proportional to its size. A byte given
// twice with different values is a fault on the line of the second where the
// sink keeps that address (a block sink: only in the block, the bytes the tool
// uses). stop, when given and set, ends the read between two lines.
Result<void, ImageError> ReadRecords(RecordFormat format, TextSource &source, DataSink &sink,
                                     ReadSummary &summary, const std::atomic<int> *stop = nullptr);

// The file's bytes in ascending address order, however the file orders them,
// given to emit as runs, in bounded memory: a file in ascending order (the
// tool's and srec_cat's) is read twice, the first time to learn that; any
// other once, then once more for each window of addresses that holds data,
// the bytes of one window held at a time. Every fault the whole read finds is
// found, on its line with its words, a byte given twice with different values
// anywhere included; emit may have had runs before it. The source must rewind.
// Without emit, only the faults and the summary: a file in ascending order is
// then read once.
using RunOut = std::function<void(uint32_t address, const uint8_t *bytes, size_t count)>;
// stop, as for ReadRecords: the read ends with summary.stopped.
Result<void, ImageError> ReadInOrder(RecordFormat format, TextSource &source, ReadSummary &summary,
                                     const RunOut &emit, size_t window = size_t{4} << 20,
                                     const std::atomic<int> *stop = nullptr);
