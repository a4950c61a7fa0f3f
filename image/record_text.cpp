#include "image/record_text.h"

#include "text/messages.h"

#include <algorithm>
#include <cstring>

namespace {

// Gives -1 for a character that is no hex digit; DecodeHexBytes tests for it before it computes
// with the values.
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

size_t StringSource::Read(char *buffer, size_t size) {
    // at_ stays within the text, so the subtraction cannot wrap; at the end count is 0, which
    // tells the reader to stop.
    const size_t count = std::min(size, text_.size() - at_);
    std::memcpy(buffer, text_.data() + at_, count);
    at_ += count;
    return count;
}

bool RecordLineReader::Fill() {
    if (atEnd_)
        return false;
    constexpr size_t PIECE = 64 * 1024;
    // The unread bytes move to the front; they are never more than a line.
    std::memmove(&buffer_[0], buffer_.data() + start_, held_ - start_);
    held_ -= start_;
    start_ = 0;
    if (buffer_.size() < held_ + PIECE)
        buffer_.resize(held_ + PIECE);
    const size_t got = source_.Read(&buffer_[held_], PIECE);
    held_ += got;
    // A short read is not the end, an empty one is. The flag stays set, so the source is not asked
    // again.
    atEnd_ = got == 0;
    return got != 0;
}

void RecordLineReader::SkipRest() {
    skipping_ = false;
    while (true) {
        const char *from = buffer_.data() + start_;
        const size_t size = held_ - start_;
        const char *newline = static_cast<const char *>(std::memchr(from, '\n', size));
        const size_t length = newline ? static_cast<size_t>(newline - from) : size;
        if (std::memchr(from, '\x1A', length)) {
            ended_ = true;
            return;
        }
        if (newline) {
            start_ += length + 1;
            return;
        }
        start_ = held_;
        if (!Fill())
            return;
    }
}

std::optional<RecordLine> RecordLineReader::Next() {
    if (!started_) {
        started_ = true;
        while (held_ < 3 && Fill()) {
        }
        if (std::string_view(buffer_.data(), held_).substr(0, 3) == "\xEF\xBB\xBF")
            start_ = 3;
    }
    if (skipping_)
        SkipRest();
    if (ended_)
        return std::nullopt;
    while (held_ - start_ <= longest_ && Fill()) {
    }
    const size_t looked = std::min(held_ - start_, longest_ + 1);
    if (looked == 0)
        return std::nullopt; // the end; a final newline ends the last line, it starts none
    const char *from = buffer_.data() + start_;
    const char *newline = static_cast<const char *>(std::memchr(from, '\n', looked));
    size_t length = newline ? static_cast<size_t>(newline - from) : looked;
    bool cut = !newline && length > longest_;
    if (const void *eof = std::memchr(from, '\x1A', length)) {
        length = static_cast<size_t>(static_cast<const char *>(eof) - from);
        cut = false;
        ended_ = true; // nothing after the ^Z is read
    } else if (cut) {
        length = longest_;
        skipping_ = true;
    }
    std::string_view line(from, length);
    start_ += newline && !ended_ ? length + 1 : looked;
    const size_t kept = line.find_last_not_of(" \t\r");
    line = kept == std::string_view::npos ? std::string_view() : line.substr(0, kept + 1);
    return RecordLine{++number_, line, cut};
}

Status DecodeHexBytes(std::string_view digits, unsigned column, std::vector<uint8_t> &bytes) {
    bytes.clear();
    // The digits are checked before their number, so "12G" is reported for its G, not as an odd
    // count; with column 3 the G is in column 5.
    for (size_t i = 0; i < digits.size(); ++i) {
        if (DigitValue(digits[i]) < 0)
            return Fail{Say(Msg::BadHexDigit, DescribeChar(digits[i]), column + i)};
    }
    if (digits.size() % 2 != 0)
        return Fail{Say(Msg::OddHexDigits, digits.size())};
    bytes.reserve(digits.size() / 2);
    for (size_t i = 0; i < digits.size(); i += 2)
        bytes.push_back(
            static_cast<uint8_t>(DigitValue(digits[i]) * 16 + DigitValue(digits[i + 1])));
    return {};
}

std::string DescribeChar(char c) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte > 0x20 && byte < 0x7F)
        return Say(Msg::QuotedChar, std::string(1, c));
    return Say(Msg::ByteChar, HexDigits(byte, 2));
}

std::string ChecksumMessage(uint8_t inFile, uint8_t computed) {
    return Say(Msg::RecordChecksum, HexDigits(inFile, 2), HexDigits(computed, 2));
}

std::string TwiceDefinedMessage(uint32_t address, uint8_t held, uint8_t given) {
    return Say(Msg::TwiceDefined, HexDigits(address, 8), HexDigits(held, 2), HexDigits(given, 2));
}

std::string PastTheTopMessage(uint32_t first, size_t count) {
    return Say(Msg::PastTheTop, count, HexDigits(first, 8));
}

std::string CutLineMessage(std::string_view digits, unsigned column, size_t longest) {
    for (size_t i = 0; i < digits.size(); ++i) {
        if (DigitValue(digits[i]) < 0)
            return Say(Msg::BadHexDigit, DescribeChar(digits[i]), column + i);
    }
    return Say(Msg::LineTooLong, longest);
}
