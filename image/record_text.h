// The text layer both load-file codecs share: lines, hexadecimal bytes and the
// wording of the faults found in them.
#pragma once

#include "base/hex_digits.h"
#include "base/result.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A file's text, read a piece at a time, and once more from the start when a
// reader asks for it.
class TextSource {
  public:
    virtual ~TextSource() = default;
    // Up to size bytes into buffer; 0 at the end. A source that fails to read
    // ends there too and keeps the failure for its owner to report.
    virtual size_t Read(char *buffer, size_t size) = 0;
    // Back to the first byte; false when the source cannot go back.
    virtual bool Rewind() = 0;
};

class StringSource final : public TextSource {
  public:
    explicit StringSource(std::string_view text) : text_(text) {}
    size_t Read(char *buffer, size_t size) override;
    bool Rewind() override {
        at_ = 0;
        return true;
    }

  private:
    std::string_view text_;
    size_t at_ = 0;
};

struct RecordLine {
    uint64_t number;       // 1-based
    std::string_view text; // without its line end and trailing spaces, tabs and CRs
    bool cut = false;      // longer than any record: text holds only its first characters
};

// Splits at '\n', so LF and CRLF files read alike; a last line needs no newline.
// A UTF-8 byte-order mark before the first line is skipped, as Windows editors
// write one. A ^Z (0x1A) ends the text, as it does for DOS and the Windows C
// runtime's text mode: what follows it is not read. A line is held only up to
// longest characters: a longer one comes back cut, judged by what it starts
// with, and the rest of it is passed over unheld. So a file of any size, a
// device that never sends a newline included, reads in a piece and a line.
class RecordLineReader {
  public:
    RecordLineReader(TextSource &source, size_t longest) : source_(source), longest_(longest) {}
    // The line stays valid until the next call.
    std::optional<RecordLine> Next();

  private:
    bool Fill();     // reads one more piece; false at the end of the source
    void SkipRest(); // passes over the rest of a cut line, up to its newline

    TextSource &source_;
    size_t longest_;
    std::string buffer_;
    size_t held_ = 0;  // bytes of buffer_ read from the source
    size_t start_ = 0; // the first of them not yet returned
    bool atEnd_ = false;
    bool ended_ = false; // a ^Z was met: no more lines
    bool started_ = false;
    bool skipping_ = false; // the last line was cut and its rest not yet passed over
    uint64_t number_ = 0;
};

// Decodes pairs of hex digits (either case) into bytes; column is the 1-based
// column of digits[0] in the line, for the fault's message.
Status DecodeHexBytes(std::string_view digits, unsigned column, std::vector<uint8_t> &bytes);

// A character as a message shows it: 'G' when printable, else its byte value.
std::string DescribeChar(char c);

std::string ChecksumMessage(uint8_t inFile, uint8_t computed);
std::string TwiceDefinedMessage(uint32_t address, uint8_t held, uint8_t given);
std::string PastTheTopMessage(uint32_t first, size_t count);
// A line cut at longest characters: its first character that no record may
// hold there (a CR of a file with CR line ends, mostly), else its length.
// digits are the characters after the record's type, from column on.
std::string CutLineMessage(std::string_view digits, unsigned column, size_t longest);
