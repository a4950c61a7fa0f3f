/*
 * Converts between Intel HEX lines and bytes at absolute addresses. The parser decodes and checks
 * one line at a time and turns a data record into runs placed by the base address and mode that
 * earlier address records left, so lines must come in file order. The writer does the reverse,
 * putting out an address record when the upper 16 address bits change. ReadIntelHex and
 * WriteIntelHex reach the two through the format table.
 */
#include "image/intel_hex.h"

#include "image/record_parser.h"
#include "image/record_text.h"
#include "image/record_writer.h"
#include "text/messages.h"

#include <algorithm>

#include <cstdint>
#include <utility>
#include <vector>

namespace {

enum RecordType : uint8_t {
    RECORD_DATA = 0x00,
    RECORD_END = 0x01,
    RECORD_SEGMENT_ADDRESS = 0x02,
    RECORD_SEGMENT_START = 0x03,
    RECORD_LINEAR_ADDRESS = 0x04,
    RECORD_LINEAR_START = 0x05,
};

// Length byte, two address bytes, type and checksum.
constexpr size_t RECORD_OVERHEAD = 5;

// The data length each fixed record must have, or nullopt for data and unknown types.
std::optional<size_t> FixedLength(uint8_t type) {
    switch (type) {
    case RECORD_END:
        return 0;
    case RECORD_SEGMENT_ADDRESS:
    case RECORD_LINEAR_ADDRESS:
        return 2;
    case RECORD_SEGMENT_START:
    case RECORD_LINEAR_START:
        return 4;
    default:
        return std::nullopt;
    }
}

std::string RecordName(uint8_t type) {
    switch (type) {
    case RECORD_END:
        return Say(Msg::IhexEndRecord);
    case RECORD_SEGMENT_ADDRESS:
        return Say(Msg::IhexSegmentAddressRecord);
    case RECORD_SEGMENT_START:
        return Say(Msg::IhexSegmentStartRecord);
    case RECORD_LINEAR_ADDRESS:
        return Say(Msg::IhexLinearAddressRecord);
    // Stands for 05 only: Parse asks for the names of types with a fixed length, and the others
    // have their cases above.
    default:
        return Say(Msg::IhexLinearStartRecord);
    }
}

std::string DataBytes(size_t count) {
    return count == 0 ? Say(Msg::NoDataBytes) : Say(Msg::DataBytes, count);
}

void AppendRecord(std::string &out, uint16_t offset, uint8_t type, const uint8_t *data,
                  size_t count, std::string_view eol) {
    // count is written as two digits, so it must not pass 255. The cast keeps the low byte, so
    // adding offset whole adds just its low half.
    uint8_t sum = static_cast<uint8_t>(count + (offset >> 8) + offset + type);
    out += ':';
    AppendHexDigits(out, static_cast<uint32_t>(count), 2);
    AppendHexDigits(out, offset, 4);
    AppendHexDigits(out, type, 2);
    for (size_t i = 0; i < count; ++i) {
        AppendHexDigits(out, data[i], 2);
        sum = static_cast<uint8_t>(sum + data[i]);
    }
    // The two's complement makes all bytes of the record sum to 0 modulo 256. For the end record
    // the sum is 1, so FF is written.
    AppendHexDigits(out, static_cast<uint8_t>(-sum), 2);
    out += eol;
}

class IntelHexParser final : public RecordParser {
  public:
    Status Parse(std::string_view text, uint64_t line, bool cut,
                 std::vector<DataRun> &runs) override;
    // ':' and the digits of 255 data bytes, the length, address, type and checksum.
    size_t LongestLine() const override { return 1 + 2 * (255 + RECORD_OVERHEAD) + LINE_END_ROOM; }

  private:
    // Added to each data record's offset; stays in force until the next 02 or 04 record and is 0
    // before the first.
    uint32_t base_ = 0;
    bool segmented_ = false; // the last address record was an 02
};

Status IntelHexParser::Parse(std::string_view text, uint64_t line, bool cut,
                             std::vector<DataRun> &runs) {
    runs.clear();
    if (endLine_)
        return Fail{Say(Msg::LineAfterEnd, *endLine_)};
    if (text[0] != ':')
        return Fail{Say(Msg::IhexNoColon, DescribeChar(text[0]))};
    if (cut)
        return Fail{CutLineMessage(text.substr(1), 2, LongestLine())};
    if (const Status decoded = DecodeHexBytes(text.substr(1), 2, bytes_); !decoded)
        return decoded;
    // Below this size the length, address, type and checksum positions read further down would not
    // all exist.
    if (bytes_.size() < RECORD_OVERHEAD)
        return Fail{Say(Msg::RecordTooShort, bytes_.size())};
    const size_t count = bytes_[0];
    // A length byte of 10 hex asks for 16 + 5 = 21 decoded bytes.
    if (bytes_.size() != count + RECORD_OVERHEAD)
        return Fail{Say(Msg::IhexLengthMismatch, DataBytes(count),
                        DataBytes(bytes_.size() - RECORD_OVERHEAD))};
    uint8_t sum = 0;
    for (size_t i = 0; i + 1 < bytes_.size(); ++i)
        sum = static_cast<uint8_t>(sum + bytes_[i]);
    const auto needed = static_cast<uint8_t>(-sum);
    if (bytes_.back() != needed)
        return Fail{ChecksumMessage(bytes_.back(), needed)};

    const uint32_t offset = static_cast<uint32_t>(bytes_[1]) << 8 | bytes_[2];
    const uint8_t type = bytes_[3];
    const uint8_t *data = bytes_.data() + 4;
    // Must come before FixedLength, which gives nullopt for an unknown type just as it does for
    // data. The test relies on the known types being 0 to 5 without a hole.
    if (type > RECORD_LINEAR_START)
        return Fail{Say(Msg::UnknownRecordType, HexDigits(type, 2))};
    if (const std::optional<size_t> fixed = FixedLength(type); fixed && count != *fixed)
        return Fail{
            Say(Msg::IhexFixedLength, RecordName(type), DataBytes(*fixed), DataBytes(count))};
    switch (type) {
    case RECORD_DATA: {
        if (count == 0)
            break;
        const auto n = static_cast<uint32_t>(count);
        if (!segmented_) {
            // The 64-bit sum keeps the carry. With base FFFF0000 and offset FFF0, 16 bytes end at
            // FFFFFFFF and pass, while 17 reach 100000000 and are refused; in 32 bits that would
            // wrap to 0 and pass.
            if (uint64_t{base_} + offset + n - 1 > 0xFFFFFFFFu)
                return Fail{PastTheTopMessage(base_ + offset, count)};
            runs.push_back({base_ + offset, data, n});
            break;
        }
        // Within the segment: the bytes past its 64 KiB go on at its start.
        const uint32_t beforeWrap = std::min(n, 0x10000u - offset);
        // With base 10000 and offset FFFE, 4 bytes give 2 at 1FFFE and 2 at 10000. A segmented
        // address is at most FFFF0 + FFFF = 10FFEF, so this branch needs no check against the
        // 32-bit top.
        runs.push_back({base_ + offset, data, beforeWrap});
        if (beforeWrap < n)
            runs.push_back({base_, data + beforeWrap, n - beforeWrap});
        break;
    }
    case RECORD_END:
        endLine_ = line;
        break;
    case RECORD_SEGMENT_ADDRESS:
        // A segment counts in steps of 16 bytes: 1000 hex gives base 10000.
        base_ = (static_cast<uint32_t>(data[0]) << 8 | data[1]) << 4;
        segmented_ = true;
        break;
    case RECORD_LINEAR_ADDRESS:
        base_ = (static_cast<uint32_t>(data[0]) << 8 | data[1]) << 16;
        segmented_ = false;
        break;
    default: // start addresses: nothing to start here
        break;
    }
    return {};
}

class IntelHexWriter final : public RecordWriter {
  public:
    IntelHexWriter(std::string_view eol, TextOut out) : RecordWriter(std::move(out)), eol_(eol) {}

  private:
    // False at a multiple of 64 KiB, such as 10000 hex, so that a record ends there: Record sets
    // one page for the whole record, taken from its first address.
    bool GoesOn(uint32_t address) const override { return (address & 0xFFFFu) != 0; }
    void Record(uint32_t first, const uint8_t *data, size_t count) override {
        // page_ must match the last 04 record written. For first = 12340 hex with page_ 0, an 04
        // record with data 0001 goes out, then the data record with offset 2340.
        if (first >> 16 != page_) {
            page_ = first >> 16;
            const uint8_t upper[2] = {static_cast<uint8_t>(page_ >> 8),
                                      static_cast<uint8_t>(page_)};
            AppendRecord(text_, 0, RECORD_LINEAR_ADDRESS, upper, 2, eol_);
        }
        AppendRecord(text_, static_cast<uint16_t>(first), RECORD_DATA, data, count, eol_);
    }
    void Close() override { AppendRecord(text_, 0, RECORD_END, nullptr, 0, eol_); }

    std::string eol_;
    uint32_t page_ = 0; // upper 16 address bits in force; 0 until an 04 says otherwise
};

} // namespace

std::unique_ptr<RecordParser> MakeIntelHexParser() {
    return std::make_unique<IntelHexParser>();
}

std::unique_ptr<RecordWriter> MakeIntelHexWriter(std::string_view eol, TextOut out) {
    return std::make_unique<IntelHexWriter>(eol, std::move(out));
}

Result<void, ImageError> ReadIntelHex(std::string_view text, SparseImage &out,
                                      ReadSummary *summary) {
    return ReadIntoImage(RecordFormat::IntelHex, text, out, summary);
}

std::string WriteIntelHex(const SparseImage &image, std::string_view eol) {
    return WriteRecords(RecordFormat::IntelHex, image, "", eol);
}
