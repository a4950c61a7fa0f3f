#include "image/record_writer.h"

void RecordWriter::Add(uint32_t address, const uint8_t *bytes, size_t count) {
    for (size_t i = 0; i < count; ++i, ++address) {
        if (count_ != 0 &&
            (count_ == BYTES_PER_RECORD || address != first_ + count_ || !GoesOn(address))) {
            Record(first_, data_, count_);
            count_ = 0;
            if (text_.size() >= 64 * 1024)
                Flush();
        }
        if (count_ == 0)
            first_ = address;
        data_[count_++] = bytes[i];
    }
}

void RecordWriter::Finish() {
    if (count_ != 0)
        Record(first_, data_, count_);
    count_ = 0;
    Close();
    Flush();
}

void RecordWriter::Flush() {
    out_(text_);
    text_.clear();
}
