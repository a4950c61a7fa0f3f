// The command's image file and the chip block: loading what write, verify and
// checksum take from it, and storing what read got from the chip, raw or as
// Intel HEX or S-records. A file is read once, as a stream, into the block, so
// its size costs time, not memory: stdin and pipes too.
#pragma once

#include "base/result.h"
#include "cli/options.h"
#include "core/transfer.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

struct LoadedImage {
    BlockImage block;            // the chip block with the image's bytes defined
    uint64_t outside = 0;        // image bytes that fall outside the block, left out
    std::string warning;         // what the tool takes on trust, naming the file; empty if nothing
    bool endMissing = false;     // a record file without its end record (warned of)
    bool outsideAtLeast = false; // outside is a lower bound (a file out of order, see AddressRuns)
    bool stopped = false;        // the stop flag ended the loading: the block is not all there
};

// The block of options.file, or of standardInput for "-". Raw: length bytes
// from the file offset, all of them defined; a file too short is an error.
// Intel HEX and S-records: image address A is chip address A - file offset +
// chip offset, and only the bytes the file defines inside the block count;
// none there is an error, and so is a byte of the block given twice with
// different values. An error names the file (and the line) and what is wrong;
// a failed allocation is said as such. A raw file that cannot seek (stdin, a
// pipe, <(...)) is read to its end. stop, when set, ends the loading early
// with LoadedImage::stopped.
Result<LoadedImage> LoadCommandFile(const ToolOptions &options, std::istream &standardInput,
                                    const std::atomic<int> *stop = nullptr);

// What read writes into, found out before the port is opened: a folder or a
// read-only file is refused, and for a record file with --file-offset the
// records already in it are read through (a bad one is refused as well); they
// are merged with the block as it is saved, never held.
// stop, when set, ends the reading early with ReadTarget::stopped.
struct ReadTarget {
    bool merge = false;   // records with --file-offset, the regular file there
    uint32_t highest = 0; // the highest address the file defines (0 for none)
    bool stopped = false;
};
Result<ReadTarget> PrepareReadTarget(const ToolOptions &options,
                                     const std::atomic<int> *stop = nullptr);

// Puts the chip block into options.file (through standardOutput for "-"). Raw without
// --file-offset, and the record formats always, make the file anew by way of a
// temporary file in the same folder renamed into place, so no failure leaves a
// truncated file behind (see ReplaceFileContent); raw with --file-offset puts
// the block in at that offset and the rest of the file stays. Records carry
// the image addresses (chip address - chip offset + file offset), 16 bytes
// each; with --file-offset the file's other records stay, all written back in
// address order.
using ByteWriter = std::function<Status(const std::string &bytes)>;
Status SaveCommandFile(const ToolOptions &options, const ReadTarget &target,
                       const std::vector<uint8_t> &block, const ByteWriter &standardOutput);

// A file taken as raw by its name whose start reads as records is refused:
// programming its text would put garbage into the chip, so it is refused
// rather than warned of; -f raw takes it all the same. Only a regular file
// is looked at: a pipe's bytes would be gone for the load.
Status CheckRawIsNoRecords(const ToolOptions &options);
