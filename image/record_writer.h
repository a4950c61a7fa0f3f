// Records written as the bytes come, in ascending address order: the same
// text WriteIntelHex and WriteSRecord make of an image holding those bytes,
// given to out in pieces, so a file of any size is written without holding
// its image or its text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

using TextOut = std::function<void(std::string_view text)>;

class RecordWriter {
  public:
    explicit RecordWriter(TextOut out) : out_(std::move(out)) {}
    virtual ~RecordWriter() = default;
    // Bytes above every address given before; count at least 1.
    void Add(uint32_t address, const uint8_t *bytes, size_t count);
    // The last data record and the closing records; all the text has gone to out.
    void Finish();

  protected:
    static constexpr size_t BYTES_PER_RECORD = 16;
    // Whether a record that has reached address may go on there.
    virtual bool GoesOn(uint32_t address) const = 0;
    virtual void Record(uint32_t first, const uint8_t *data, size_t count) = 0;
    virtual void Close() = 0;
    std::string text_; // records not yet given to out

  private:
    void Flush();
    TextOut out_;
    uint8_t data_[BYTES_PER_RECORD];
    uint32_t first_ = 0;
    size_t count_ = 0;
};

std::unique_ptr<RecordWriter> MakeIntelHexWriter(std::string_view eol, TextOut out);
// highest: the highest address to come (0 for none), which chooses S1, S2 or S3.
std::unique_ptr<RecordWriter> MakeSRecordWriter(std::string_view header, std::string_view eol,
                                                uint32_t highest, TextOut out);
