// The image the codecs fill: redefinition rules, order and runs.
#include "image/sparse_image.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

std::vector<std::pair<uint32_t, uint32_t>> RunsOf(const SparseImage &image) {
    std::vector<std::pair<uint32_t, uint32_t>> runs;
    for (const AddressRange &range : image.Ranges())
        runs.emplace_back(range.first, range.count);
    return runs;
}

TEST(SparseImageTest, SameValueAgainIsFineADifferentOneIsRefused) {
    SparseImage image;
    EXPECT_TRUE(image.Set(0x700, 0x5A));
    EXPECT_TRUE(image.Set(0x700, 0x5A));
    EXPECT_FALSE(image.Set(0x700, 0xA5));
    EXPECT_EQ(0x5A, image.At(0x700));
    EXPECT_EQ(1u, image.Size());
    EXPECT_FALSE(image.At(0x701).has_value());
    EXPECT_FALSE(image.At(0x6FF).has_value());
}

TEST(SparseImageTest, IteratesInAddressOrderWhateverTheOrderOfSetting) {
    SparseImage image;
    for (uint32_t address : {0xFFFFFFFFu, 0x10000000u, 0u, 0x700u, 0x701u})
        image.Set(address, static_cast<uint8_t>(address));
    std::vector<uint32_t> order;
    for (const auto &[address, value] : image) {
        order.push_back(address);
        EXPECT_EQ(static_cast<uint8_t>(address), value);
    }
    EXPECT_EQ((std::vector<uint32_t>{0, 0x700, 0x701, 0x10000000, 0xFFFFFFFF}), order);
}

TEST(SparseImageTest, RangesAreMaximalRunsUpToTheTopOfTheAddressSpace) {
    SparseImage image;
    EXPECT_TRUE(image.Ranges().empty());
    for (uint32_t a = 0x6FE; a < 0x702; ++a) // set out of order: the runs come from the map
        image.Set(a ^ 1, 0);
    image.Set(0x703, 0);
    image.Set(0xFFFF, 0);
    image.Set(0x10000, 0);
    for (uint32_t a = 0xFFFFFFFC; a != 0; ++a) // the last run ends at 0xFFFFFFFF
        image.Set(a, 0);
    using Runs = std::vector<std::pair<uint32_t, uint32_t>>;
    EXPECT_EQ((Runs{{0x6FE, 4}, {0x703, 1}, {0xFFFF, 2}, {0xFFFFFFFC, 4}}), RunsOf(image));

    SparseImage low;
    low.Set(0, 1);
    low.Set(0xFFFFFFFF, 2); // the top and the bottom of the space are no run
    EXPECT_EQ((Runs{{0, 1}, {0xFFFFFFFF, 1}}), RunsOf(low));
}

} // namespace
