// The command's image file and the chip block: loading what write, verify and
// checksum take from it, and storing what read got from the chip, raw or as
// Intel HEX or S-records. A record file is read as a stream into the block, so
// its size costs time, not memory.
#pragma once

#include "base/result.h"
#include "cli/options.h"
#include "core/transfer.h"
#include "image/sparse_image.h"

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

struct LoadedImage {
    BlockImage block;        // the chip block with the image's bytes defined
    uint64_t outside = 0;    // image bytes that fall outside the block, left out
    std::string warning;     // what the tool takes on trust, naming the file; empty if nothing
    bool endMissing = false; // a record file without its end record (warned of)
};

// The block of options.file, or of standardInput for "-". Raw: length bytes
// from the file offset, all of them defined; a file too short is an error.
// Intel HEX and S-records: image address A is chip address A - file offset +
// chip offset, and only the bytes the file defines inside the block count;
// none there is an error. An error names the file (and the line) and what is
// wrong.
Result<LoadedImage> LoadCommandFile(const ToolOptions &options, std::istream &standardInput);

// What read writes into, found out before the port is opened: a folder or a
// read-only file is refused, and for a record file with --file-offset the
// records already in it are read (a bad one is refused as well).
struct ReadTarget {
    std::optional<SparseImage> existing; // records with --file-offset, the file there
};
Result<ReadTarget> PrepareReadTarget(const ToolOptions &options);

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

// Where the line ends in the files the tool writes: the platform's own way.
#ifdef _WIN32
constexpr char RECORD_EOL[] = "\r\n";
#else
constexpr char RECORD_EOL[] = "\n";
#endif
