// The text layer both load-file codecs share: lines, hexadecimal bytes and the
// wording of the faults found in them.
#pragma once

#include "base/hex_digits.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct RecordLine {
    unsigned number;       // 1-based
    std::string_view text; // without its line end and trailing spaces, tabs and CRs
};

// Splits at '\n', so LF and CRLF files read alike; a last line needs no newline.
class RecordLineReader {
  public:
    explicit RecordLineReader(std::string_view text) : rest_(text) {}
    std::optional<RecordLine> Next();
    // Where a missing end record is reported: the line after the file's last one.
    unsigned LineAfterLast() const { return number_ + 1; }

  private:
    std::string_view rest_;
    unsigned number_ = 0;
    bool done_ = false;
};

// Decodes pairs of hex digits (either case) into bytes. On a fault, returns the
// message; column is the 1-based column of digits[0] in the line.
std::optional<std::string> DecodeHexBytes(std::string_view digits, unsigned column,
                                          std::vector<uint8_t> &bytes);

// A character as a message shows it: 'G' when printable, else its byte value.
std::string DescribeChar(char c);

std::string ChecksumMessage(uint8_t inFile, uint8_t computed);
std::string TwiceDefinedMessage(uint32_t address, uint8_t held, uint8_t given);
std::string PastTheTopMessage(uint32_t first, size_t count);
