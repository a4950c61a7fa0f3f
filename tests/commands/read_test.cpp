// "Читать": the chip's block goes into the image file at the file offset. A
// missing file is made with exactly the block; an existing one keeps its
// length and every byte outside the block.
#include "tests/commands/command_run.h"
#include "ui/resource.h"

namespace cmd_test {
namespace {

struct ReadRow {
    const char *name;
    std::optional<Bytes> before; // the file before the Read; none: missing
    std::optional<Block> block;  // none: the whole chip
};

void PrintTo(const ReadRow &row, std::ostream *out) {
    *out << row.name;
}

// The file as a Read of `block` from `chip` should leave it.
Bytes Expected(const ReadRow &row, const Bytes &chip) {
    const Block b = row.block.value_or(Block{0, 0, CHIP_BYTES});
    Bytes file = row.before.value_or(Bytes{});
    if (file.size() < b.fileOffset + b.length)
        file.resize(b.fileOffset + b.length, 0); // a gap before the block reads as zeros
    std::copy(chip.begin() + b.chipOffset, chip.begin() + b.chipOffset + b.length,
              file.begin() + b.fileOffset);
    return file;
}

const ReadRow READ_ROWS[] = {
    {"NewFileWholeChip", std::nullopt, std::nullopt},
    {"LongerFileWholeChip", Pattern(3000, 7, 0x90, 1), std::nullopt},
    {"OneByte", Pattern(0x10, 7, 0x90, 1), Block{0, 0, 1}},
    {"LastBytesOfTheChipInsideTheFile", Pattern(0x100, 7, 0x90, 1), Block{0x10, 0x7F0, 0x10}},
    {"AcrossA256ByteStepPastTheFileEnd", Pattern(0x20, 7, 0x90, 1), Block{0x18, 0xF8, 0x10}},
    {"NewFileAtAFileOffset", std::nullopt, Block{0x40, 0x123, 0x20}},
};

class ReadCommand : public CommandTestWithParam<ReadRow> {};

TEST_P(ReadCommand, StoresTheChipsBlockAtTheFileOffsetAndKeepsTheRest) {
    const ReadRow &row = GetParam();
    const Bytes chip = Pattern(CHIP_BYTES, 7, 0x11, 1);
    ASSERT_TRUE(Start(chip));
    const std::wstring path = File(L"образ.bin");
    if (row.before) {
        ASSERT_TRUE(WriteBytes(path, *row.before));
    }
    SetPath(path);
    SetBlock(row.block);
    const Block b = row.block.value_or(Block{0, 0, CHIP_BYTES});

    const Outcome outcome = Click(IDC_READ, {}, /*readIcons=*/true);
    ExpectBoxes(outcome, {&FILE_SAVED});
    ExpectChipReadBeforeBoxOnly(outcome, b);
    EXPECT_EQ(ReadBytes(path), Expected(row, chip));
    EXPECT_EQ(Chip(), chip);
}

INSTANTIATE_TEST_SUITE_P(Rows, ReadCommand, ::testing::ValuesIn(READ_ROWS),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace cmd_test
