// "Сравнить": the chip's block against the file's, byte by byte, stopping at
// the first difference.
#include "tests/commands/command_run.h"
#include "ui/resource.h"

namespace cmd_test {
namespace {

struct CompareRow {
    const char *name;
    std::optional<Block> block;
    std::optional<uint32_t> differsAt; // index in the block; none: the file holds the chip's block
};

const CompareRow COMPARE_ROWS[] = {
    {"whole chip, equal", std::nullopt, std::nullopt},
    {"whole chip, last byte differs", std::nullopt, 0x7FF},
    {"block, equal", Block{0x20, 0x100, 0x10}, std::nullopt},
    {"block, first byte differs", Block{0x20, 0x100, 0x10}, 0},
    {"block across a 256-byte step, differs inside", Block{0x31, 0xFC, 8}, 5},
    {"block at the chip end, last byte differs", Block{5, 0x7F0, 0x10}, 0xF},
};

class CompareCommand : public CommandTest {};

TEST_F(CompareCommand, ReadsUpToTheFirstDifference) {
    const Bytes chip = Pattern(CHIP_BYTES, 7, 0x11, 1);
    ASSERT_TRUE(Start(chip));
    int n = 0;
    bool readM7 = false, readM8 = false;
    for (const CompareRow &row : COMPARE_ROWS) {
        SCOPED_TRACE(row.name);
        const Block b = row.block.value_or(Block{0, 0, CHIP_BYTES});
        // The file: other bytes around the chip's block, one byte changed if asked.
        Bytes image = Pattern(b.fileOffset + b.length + 3, 7, 0x77, 1);
        std::copy(chip.begin() + b.chipOffset, chip.begin() + b.chipOffset + b.length,
                  image.begin() + b.fileOffset);
        if (row.differsAt)
            image[b.fileOffset + *row.differsAt] ^= 0x40;
        const std::wstring path = File(L"образ" + std::to_wstring(++n) + L".bin");
        ASSERT_TRUE(WriteBytes(path, image));
        SetPath(path);
        SetBlock(row.block);

        bool &iconRead = row.differsAt ? readM8 : readM7;
        const Outcome outcome = Click(IDC_COMPARE, {}, !iconRead);
        iconRead = true;
        ExpectBoxes(outcome, {row.differsAt ? &COMPARE_FAILED : &DATA_MATCH});
        const std::vector<ChipAccess> done = outcome.AccessesBeforeBox(0);
        EXPECT_EQ(AddressesOf(done, ChipAccess::Read),
                  Addresses(b.chipOffset, row.differsAt ? *row.differsAt + 1 : b.length));
        EXPECT_EQ(AddressesOf(done, ChipAccess::Program), std::vector<uint16_t>{});
        if (row.differsAt && !done.empty()) {
            // The read of the differing byte is the trace's last line.
            EXPECT_EQ(done.back().index + 1, outcome.traceAtBox[0]);
        }
        EXPECT_EQ(outcome.AccessesAfterBox(0), 0u);
        EXPECT_EQ(ReadBytes(path), image);
    }
    EXPECT_EQ(Chip(), chip);
}

} // namespace
} // namespace cmd_test
