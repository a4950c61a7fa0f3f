// A memory image read from or written to a load file: bytes at 32-bit addresses,
// defined only where the file puts data. Files for the chip hold a 2 KiB block,
// but a file may also place a table at 0x700 and a patch at 0x10000000, so the
// image keeps only the defined bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

// A run of consecutive defined addresses. count is at least 1; a run of the whole
// 4 GiB space cannot be held in memory, so count never needs the 33rd bit.
struct AddressRange {
    uint32_t first;
    uint32_t count;
};

class SparseImage {
  public:
    using const_iterator = std::map<uint32_t, uint8_t>::const_iterator;

    // Defines the byte at address. False, and no change, when the address already
    // holds a different value; the same value again is accepted.
    bool Set(uint32_t address, uint8_t value);

    std::optional<uint8_t> At(uint32_t address) const;
    size_t Size() const { return bytes_.size(); }
    bool Empty() const { return bytes_.empty(); }

    // The (address, byte) pairs in ascending address order.
    const_iterator begin() const { return bytes_.begin(); }
    const_iterator end() const { return bytes_.end(); }

    // The maximal runs of defined addresses, in ascending order.
    std::vector<AddressRange> Ranges() const;

    bool operator==(const SparseImage &other) const { return bytes_ == other.bytes_; }
    bool operator!=(const SparseImage &other) const { return bytes_ != other.bytes_; }

  private:
    std::map<uint32_t, uint8_t> bytes_;
};
