#include "image/sparse_image.h"

bool SparseImage::Set(uint32_t address, uint8_t value) {
    // Files list their bytes in ascending order, so the end is the usual place.
    const size_t before = bytes_.size();
    const auto it = bytes_.emplace_hint(bytes_.end(), address, value);
    return bytes_.size() != before || it->second == value;
}

std::optional<uint8_t> SparseImage::At(uint32_t address) const {
    const auto it = bytes_.find(address);
    if (it == bytes_.end())
        return std::nullopt;
    return it->second;
}

std::vector<AddressRange> SparseImage::Ranges() const {
    std::vector<AddressRange> ranges;
    for (const auto &entry : bytes_) {
        // A run ending at 0xFFFFFFFF makes the sum wrap to 0, but no address follows it.
        if (!ranges.empty() && ranges.back().first + ranges.back().count == entry.first)
            ++ranges.back().count;
        else
            ranges.push_back({entry.first, 1});
    }
    return ranges;
}
