#include "image/srecord.h"

#include "image/record_parser.h"
#include "image/record_text.h"
#include "image/record_writer.h"
#include "text/messages.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

namespace {

// The length byte counts address, data and checksum, and is one byte itself.
constexpr size_t MAX_AFTER_LENGTH = 255;

// Address bytes of each record type, 0 for S4 and anything not a digit.
size_t AddressBytes(char type) {
    switch (type) {
    case '0':
    case '1':
    case '5':
    case '9':
        return 2;
    case '2':
    case '6':
    case '8':
        return 3;
    case '3':
    case '7':
        return 4;
    default:
        return 0;
    }
}

bool IsData(char type) {
    return type >= '1' && type <= '3';
}
bool IsCount(char type) {
    return type == '5' || type == '6';
}
bool IsEnd(char type) {
    return type >= '7' && type <= '9';
}

std::string RecordName(char type) {
    return Say(Msg::SRecordName, std::string(1, type));
}

// The caller keeps addressBytes + count + 1 within MAX_AFTER_LENGTH, and may pass null data when
// count is 0.
void AppendRecord(std::string &out, char type, uint32_t address, const uint8_t *data, size_t count,
                  std::string_view eol) {
    const size_t addressBytes = AddressBytes(type);
    const size_t length = addressBytes + count + 1;
    // The checksum covers the length byte too, so the sum starts from it. For an S9 with address 0
    // the length is 3, the sum 03 and its complement FC: S9030000FC.
    auto sum = static_cast<uint8_t>(length);
    out += 'S';
    out += type;
    AppendHexDigits(out, static_cast<uint32_t>(length), 2);
    for (size_t i = addressBytes; i-- > 0;)
        sum = static_cast<uint8_t>(sum + (address >> (8 * i)));
    AppendHexDigits(out, address, static_cast<int>(2 * addressBytes));
    for (size_t i = 0; i < count; ++i) {
        AppendHexDigits(out, data[i], 2);
        sum = static_cast<uint8_t>(sum + data[i]);
    }
    AppendHexDigits(out, static_cast<uint8_t>(~sum), 2);
    out += eol;
}

class SRecordParser final : public RecordParser {
  public:
    Status Parse(std::string_view text, uint64_t line, bool cut,
                 std::vector<DataRun> &runs) override;
    // 'S', the type and the digits of the length byte and the 255 it counts.
    size_t LongestLine() const override { return 2 + 2 * (1 + MAX_AFTER_LENGTH) + LINE_END_ROOM; }

  private:
    uint32_t dataRecords_ = 0;
    char endType_ = 0;
};

Status SRecordParser::Parse(std::string_view record, uint64_t line, bool cut,
                            std::vector<DataRun> &runs) {
    runs.clear();
    if (endLine_)
        return Fail{Say(Msg::LineAfterSEnd, std::string(1, endType_), *endLine_)};
    if (record[0] != 'S')
        return Fail{Say(Msg::SNoS, DescribeChar(record[0]))};
    if (record.size() < 2)
        return Fail{Say(Msg::SNoType)};
    const char type = record[1];
    const size_t addressBytes = AddressBytes(type);
    if (addressBytes == 0) {
        const bool printable = type > 0x20 && type < 0x7F;
        return Fail{printable ? Say(Msg::SUnknownType, std::string(1, type))
                              : Say(Msg::SUnknownTypeByte, DescribeChar(type))};
    }
    if (cut)
        return Fail{CutLineMessage(record.substr(2), 3, LongestLine())};
    if (const Status decoded = DecodeHexBytes(record.substr(2), 3, bytes_); !decoded)
        return decoded;
    if (bytes_.empty())
        return Fail{Say(Msg::SNoLength)};
    const size_t length = bytes_[0];
    if (bytes_.size() - 1 != length)
        return Fail{Say(Msg::SLengthMismatch, length, bytes_.size() - 1)};
    uint8_t sum = 0;
    for (size_t i = 0; i + 1 < bytes_.size(); ++i)
        sum = static_cast<uint8_t>(sum + bytes_[i]);
    const auto needed = static_cast<uint8_t>(~sum);
    if (bytes_.back() != needed)
        return Fail{ChecksumMessage(bytes_.back(), needed)};

    const bool fixed = !IsData(type) && type != '0'; // counts and terminations
    if (fixed && length != addressBytes + 1)
        return Fail{Say(Msg::SFixedLength, RecordName(type), addressBytes + 1, length)};
    if (length < addressBytes + 1)
        return Fail{Say(Msg::SMinLength, RecordName(type), addressBytes + 1, length)};
    uint32_t address = 0;
    for (size_t i = 1; i <= addressBytes; ++i)
        address = address << 8 | bytes_[i];
    const uint8_t *data = bytes_.data() + 1 + addressBytes;
    const auto count = static_cast<uint32_t>(length - addressBytes - 1);

    if (IsData(type)) {
        if (count != 0 && uint64_t{address} + count - 1 > 0xFFFFFFFFu)
            return Fail{PastTheTopMessage(address, count)};
        if (count != 0)
            runs.push_back({address, data, count});
        ++dataRecords_;
    } else if (IsCount(type)) {
        if (address != dataRecords_)
            return Fail{Say(Msg::SCount, address, dataRecords_)};
    } else if (IsEnd(type)) {
        endLine_ = line;
        endType_ = type;
    }
    return {};
}

class SRecordWriter final : public RecordWriter {
  public:
    SRecordWriter(std::string_view header, std::string_view eol, uint32_t highest, TextOut out)
        : RecordWriter(std::move(out)), eol_(eol), type_(highest <= 0xFFFFu     ? '1'
                                                         : highest <= 0xFFFFFFu ? '2'
                                                                                : '3') {
        const size_t headerBytes = std::min(header.size(), MAX_AFTER_LENGTH - 3);
        AppendRecord(text_, '0', 0, reinterpret_cast<const uint8_t *>(header.data()), headerBytes,
                     eol_);
    }

  private:
    bool GoesOn(uint32_t) const override { return true; }
    void Record(uint32_t first, const uint8_t *data, size_t count) override {
        AppendRecord(text_, type_, first, data, count, eol_);
        ++records_;
    }
    void Close() override {
        // The count record is optional; past 24 bits (a 256 MiB image) there is none to write.
        if (records_ <= 0xFFFFu)
            AppendRecord(text_, '5', records_, nullptr, 0, eol_);
        else if (records_ <= 0xFFFFFFu)
            AppendRecord(text_, '6', records_, nullptr, 0, eol_);
        AppendRecord(text_, static_cast<char>('9' + '1' - type_), 0, nullptr, 0, eol_);
    }

    std::string eol_;
    char type_;
    uint32_t records_ = 0;
};

} // namespace

std::unique_ptr<RecordParser> MakeSRecordParser() {
    return std::make_unique<SRecordParser>();
}

std::unique_ptr<RecordWriter> MakeSRecordWriter(std::string_view header, std::string_view eol,
                                                uint32_t highest, TextOut out) {
    return std::make_unique<SRecordWriter>(header, eol, highest, std::move(out));
}

Result<void, ImageError> ReadSRecord(std::string_view text, SparseImage &out,
                                     ReadSummary *summary) {
    return ReadIntoImage(RecordFormat::SRecord, text, out, summary);
}

std::string WriteSRecord(const SparseImage &image, std::string_view header, std::string_view eol) {
    return WriteRecords(RecordFormat::SRecord, image, header, eol);
}
