#include "image/record_text.h"

namespace {

int DigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace

std::optional<RecordLine> RecordLineReader::Next() {
    if (done_ || rest_.empty())
        return std::nullopt;
    std::string_view line = rest_;
    const size_t newline = rest_.find('\n');
    if (newline == std::string_view::npos) {
        done_ = true;
    } else {
        line = rest_.substr(0, newline);
        rest_.remove_prefix(newline + 1);
        done_ = rest_.empty(); // a final newline ends the last line, it starts none
    }
    const size_t kept = line.find_last_not_of(" \t\r");
    line = kept == std::string_view::npos ? std::string_view() : line.substr(0, kept + 1);
    return RecordLine{++number_, line};
}

std::optional<std::string> DecodeHexBytes(std::string_view digits, unsigned column,
                                          std::vector<uint8_t> &bytes) {
    bytes.clear();
    for (size_t i = 0; i < digits.size(); ++i) {
        if (DigitValue(digits[i]) < 0)
            return "bad hex digit " + DescribeChar(digits[i]) + " in column " +
                   std::to_string(column + i);
    }
    if (digits.size() % 2 != 0)
        return "odd number of hex digits (" + std::to_string(digits.size()) + ")";
    bytes.reserve(digits.size() / 2);
    for (size_t i = 0; i < digits.size(); i += 2)
        bytes.push_back(
            static_cast<uint8_t>(DigitValue(digits[i]) * 16 + DigitValue(digits[i + 1])));
    return std::nullopt;
}

std::string DescribeChar(char c) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte > 0x20 && byte < 0x7F)
        return std::string("'") + c + "'";
    return "(byte 0x" + HexDigits(byte, 2) + ")";
}

std::string ChecksumMessage(uint8_t inFile, uint8_t computed) {
    return "checksum is " + HexDigits(inFile, 2) + ", the record needs " + HexDigits(computed, 2);
}

std::string TwiceDefinedMessage(uint32_t address, uint8_t held, uint8_t given) {
    return "address " + HexDigits(address, 8) + " already holds " + HexDigits(held, 2) +
           ", this record gives " + HexDigits(given, 2);
}

std::string PastTheTopMessage(uint32_t first, size_t count) {
    return "the record's " + std::to_string(count) + " bytes from " + HexDigits(first, 8) +
           " run past address FFFFFFFF";
}
