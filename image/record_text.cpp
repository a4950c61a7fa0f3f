/*
 * Cuts a load file's text into numbered lines, decodes hex digits into bytes and words the faults
 * the codecs report. Next takes lines out of buffer_ and calls Fill for another piece while no
 * newline is in sight. Fill moves the unread bytes to the front, so offsets and views taken before
 * it no longer hold after it. DecodeHexBytes works on part of one line and names a bad digit by
 * its column there.
 */
#include "image/record_text.h"

#include "cli/messages.h"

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
    // The unread bytes move to the front; the buffer grows only for a line
    // longer than a piece.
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

std::optional<RecordLine> RecordLineReader::Next() {
    if (!started_) {
        started_ = true;
        // A source may give fewer than 3 bytes at a time, and the mark can be told only once 3 are
        // held or the text has ended.
        while (held_ < 3 && Fill()) {
        }
        if (std::string_view(buffer_.data(), held_).substr(0, 3) == "\xEF\xBB\xBF")
            start_ = 3;
    }
    size_t searched = start_;
    const char *newline = nullptr;
    while (true) {
        const char *from = buffer_.data() + searched;
        newline = static_cast<const char *>(std::memchr(from, '\n', held_ - searched));
        if (newline)
            break;
        const size_t pending = held_ - start_; // Fill moves them to the front
        if (!Fill())
            break;
        // The bytes held before have no newline, so the search goes on at the first new one, at
        // index pending now that start_ is 0. A long line is thus not scanned again for each
        // piece.
        searched = pending;
    }
    const size_t end = newline ? static_cast<size_t>(newline - buffer_.data()) : held_;
    if (start_ == end && !newline)
        return std::nullopt; // the end; a final newline ends the last line, it starts none
    std::string_view line(buffer_.data() + start_, end - start_);
    start_ = newline ? end + 1 : end;
    if (const size_t eof = line.find('\x1A'); eof != std::string_view::npos) {
        line = line.substr(0, eof);
        atEnd_ = true; // nothing after the ^Z is read
        start_ = held_;
    }
    const size_t kept = line.find_last_not_of(" \t\r");
    line = kept == std::string_view::npos ? std::string_view() : line.substr(0, kept + 1);
    return RecordLine{++number_, line};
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
