#include "image/srecord.h"

#include "image/record_text.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

namespace {

constexpr size_t BYTES_PER_RECORD = 16;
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
    return std::string("an S") + type + " record";
}

std::string Bytes(size_t count) {
    return std::to_string(count) + (count == 1 ? " byte" : " bytes");
}

void AppendRecord(std::string &out, char type, uint32_t address, const uint8_t *data, size_t count,
                  std::string_view eol) {
    const size_t addressBytes = AddressBytes(type);
    const size_t length = addressBytes + count + 1;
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

} // namespace

std::optional<ImageError> ReadSRecord(std::string_view text, SparseImage &out) {
    SparseImage image;
    RecordLineReader lines(text);
    std::vector<uint8_t> bytes;
    uint32_t dataRecords = 0;
    unsigned endLine = 0;
    char endType = 0;
    while (const std::optional<RecordLine> line = lines.Next()) {
        const unsigned n = line->number;
        const std::string_view record = line->text;
        if (record.empty())
            continue;
        if (endLine != 0)
            return ImageError{n, std::string("a line after the S") + endType +
                                     " end record on line " + std::to_string(endLine)};
        if (record[0] != 'S')
            return ImageError{n, "the line does not start with 'S' (it starts with " +
                                     DescribeChar(record[0]) + ")"};
        if (record.size() < 2)
            return ImageError{n, "the record has no type after 'S'"};
        const char type = record[1];
        const size_t addressBytes = AddressBytes(type);
        if (addressBytes == 0) {
            const bool printable = type > 0x20 && type < 0x7F;
            return ImageError{n, printable ? std::string("unknown record type S") + type
                                           : "unknown record type: 'S' followed by " +
                                                 DescribeChar(type)};
        }
        if (auto fault = DecodeHexBytes(record.substr(2), 3, bytes))
            return ImageError{n, *fault};
        if (bytes.empty())
            return ImageError{n, "the record has no length byte"};
        const size_t length = bytes[0];
        if (bytes.size() - 1 != length)
            return ImageError{n, "the length byte says " + Bytes(length) +
                                     " follow, the line holds " + Bytes(bytes.size() - 1)};
        uint8_t sum = 0;
        for (size_t i = 0; i + 1 < bytes.size(); ++i)
            sum = static_cast<uint8_t>(sum + bytes[i]);
        const auto needed = static_cast<uint8_t>(~sum);
        if (bytes.back() != needed)
            return ImageError{n, ChecksumMessage(bytes.back(), needed)};

        const bool fixed = !IsData(type) && type != '0'; // counts and terminations
        if (fixed && length != addressBytes + 1)
            return ImageError{n, RecordName(type) + " has exactly " + Bytes(addressBytes + 1) +
                                     " after its length byte, this one has " + Bytes(length)};
        if (length < addressBytes + 1)
            return ImageError{n, RecordName(type) + " needs at least " + Bytes(addressBytes + 1) +
                                     " after its length byte, this one has " + Bytes(length)};
        uint32_t address = 0;
        for (size_t i = 1; i <= addressBytes; ++i)
            address = address << 8 | bytes[i];
        const uint8_t *data = bytes.data() + 1 + addressBytes;
        const size_t count = length - addressBytes - 1;

        if (IsData(type)) {
            if (count != 0 && uint64_t{address} + count - 1 > 0xFFFFFFFFu)
                return ImageError{n, PastTheTopMessage(address, count)};
            for (size_t i = 0; i < count; ++i) {
                const uint32_t at = address + static_cast<uint32_t>(i);
                if (!image.Set(at, data[i]))
                    return ImageError{n, TwiceDefinedMessage(at, *image.At(at), data[i])};
            }
            ++dataRecords;
        } else if (IsCount(type)) {
            if (address != dataRecords)
                return ImageError{n, "the record count is " + std::to_string(address) +
                                         ", the file has " + std::to_string(dataRecords) +
                                         (dataRecords == 1 ? " data record" : " data records") +
                                         " before it"};
        } else if (IsEnd(type)) {
            endLine = n;
            endType = type;
        }
    }
    if (endLine == 0)
        return ImageError{lines.LineAfterLast(), "no end record (S7, S8 or S9) in the file"};
    out = std::move(image);
    return std::nullopt;
}

std::string WriteSRecord(const SparseImage &image, std::string_view header, std::string_view eol) {
    std::string out;
    const size_t headerBytes = std::min(header.size(), MAX_AFTER_LENGTH - 3);
    AppendRecord(out, '0', 0, reinterpret_cast<const uint8_t *>(header.data()), headerBytes, eol);

    const uint32_t last = image.Empty() ? 0 : std::prev(image.end())->first;
    const char type = last <= 0xFFFFu ? '1' : last <= 0xFFFFFFu ? '2' : '3';
    uint32_t records = 0;
    uint8_t data[BYTES_PER_RECORD];
    for (auto it = image.begin(); it != image.end();) {
        const uint32_t first = it->first;
        size_t count = 0;
        do {
            data[count++] = it->second;
            ++it;
        } while (it != image.end() && count < BYTES_PER_RECORD && it->first == first + count);
        AppendRecord(out, type, first, data, count, eol);
        ++records;
    }
    // The count record is optional; past 24 bits (a 256 MiB image) there is none to write.
    if (records <= 0xFFFFu)
        AppendRecord(out, '5', records, nullptr, 0, eol);
    else if (records <= 0xFFFFFFu)
        AppendRecord(out, '6', records, nullptr, 0, eol);
    AppendRecord(out, static_cast<char>('9' + '1' - type), 0, nullptr, 0, eol);
    return out;
}
