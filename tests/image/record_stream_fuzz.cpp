// libFuzzer target for the readers as the tool runs them (cmake/fuzz-image-codecs.sh):
// the text in pieces of random sizes (1 to 65536 bytes) into a small window
// of addresses, as the block's sink keeps them, and in address order through
// small windows, each required to give exactly what the whole read gives.
// The first byte picks the format; the rest is the file.
#include "image/intel_hex.h"
#include "image/record_reader.h"
#include "image/srecord.h"
#include "tests/image/piece_source.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The addresses [first, first + size), as the tool's block sink keeps them.
class WindowSink final : public DataSink {
  public:
    WindowSink(uint32_t first, size_t size) : first_(first), bytes_(size), held_(size) {}
    std::optional<HeldByte> Data(uint32_t address, const uint8_t *bytes, size_t count) override {
        for (size_t i = 0; i < count; ++i) {
            const uint64_t at = uint64_t{address} + i;
            if (at < first_ || at - first_ >= bytes_.size())
                continue;
            const size_t k = static_cast<size_t>(at - first_);
            if (!held_[k]) {
                held_[k] = true;
                bytes_[k] = bytes[i];
            } else if (bytes_[k] != bytes[i]) {
                return HeldByte{static_cast<uint32_t>(at), bytes_[k]};
            }
        }
        return std::nullopt;
    }
    bool operator==(const WindowSink &o) const { return bytes_ == o.bytes_ && held_ == o.held_; }
    // The window of a whole image, as this sink would hold it.
    bool Matches(const SparseImage &image) const {
        for (size_t k = 0; k < bytes_.size(); ++k) {
            const uint64_t at = uint64_t{first_} + k;
            const std::optional<uint8_t> byte =
                at > 0xFFFFFFFFu ? std::nullopt : image.At(static_cast<uint32_t>(at));
            if (byte.has_value() != held_[k] || (byte && *byte != bytes_[k]))
                return false;
        }
        return true;
    }

  private:
    uint32_t first_;
    std::vector<uint8_t> bytes_;
    std::vector<bool> held_;
};

std::string Describe(const Result<void, ImageError> &read) {
    return read ? "" : std::to_string(read.Error().line) + ": " + read.Error().message;
}

bool SameSummary(const ReadSummary &a, const ReadSummary &b) {
    return a.endRecord == b.endRecord && a.defined == b.defined &&
           a.definedExact == b.definedExact && a.lowest == b.lowest && a.highest == b.highest;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    const RecordFormat format = data[0] & 1 ? RecordFormat::SRecord : RecordFormat::IntelHex;
    const std::string_view text(reinterpret_cast<const char *>(data + 1), size - 1);
    std::mt19937 random(static_cast<unsigned>(std::hash<std::string_view>()(text)));

    SparseImage image;
    ReadSummary imageSummary;
    const Result<void, ImageError> whole = format == RecordFormat::IntelHex
                                               ? ReadIntelHex(text, image, &imageSummary)
                                               : ReadSRecord(text, image, &imageSummary);

    // Into a window, whole and in pieces. A window at 0 or at a defined byte, mostly.
    uint32_t first = random() % 2 ? 0 : static_cast<uint32_t>(random());
    if (!image.Empty() && random() % 2)
        first = std::next(image.begin(), random() % image.Size())->first;
    const size_t windowSize = 1 + random() % 2048;
    WindowSink one(first, windowSize), pieces(first, windowSize);
    StringSource all(text);
    PieceSource parts(text, 65536, static_cast<unsigned>(random()));
    ReadSummary oneSummary, piecesSummary;
    const Result<void, ImageError> read = ReadRecords(format, all, one, oneSummary);
    const Result<void, ImageError> readInPieces = ReadRecords(format, parts, pieces, piecesSummary);
    if (Describe(read) != Describe(readInPieces) || !(one == pieces) ||
        (read && !SameSummary(oneSummary, piecesSummary)))
        std::abort();
    // The whole image finds every fault the window finds, there or before it.
    if (!read && (whole || whole.Error().line > read.Error().line))
        std::abort();
    if (whole && (!read || !one.Matches(image) || !SameSummary(imageSummary, oneSummary) ||
                  (oneSummary.definedExact && oneSummary.defined != image.Size())))
        std::abort();

    // In address order through small windows: the whole read's bytes and faults.
    PieceSource again(text, 65536, static_cast<unsigned>(random()));
    SparseImage ordered;
    uint64_t next = 0;
    bool ascending = true;
    ReadSummary orderedSummary;
    const Result<void, ImageError> inOrder = ReadInOrder(
        format, again, orderedSummary,
        [&](uint32_t address, const uint8_t *bytes, size_t count) {
            ascending = ascending && address >= next;
            next = uint64_t{address} + count;
            for (size_t i = 0; i < count; ++i)
                ordered.Set(address + static_cast<uint32_t>(i), bytes[i]);
        },
        // Each window reads the text again: small ones for short texts only.
        std::max<size_t>(1 + random() % 64, text.size() / 16));
    if (Describe(inOrder) != Describe(whole) ||
        (whole && (!ascending || ordered != image || !SameSummary(orderedSummary, imageSummary))))
        std::abort();
    return 0;
}
