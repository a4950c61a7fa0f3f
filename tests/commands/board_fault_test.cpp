// A board that does not do what it is told: no board on the port, a chip that
// takes no byte, a data line stuck high. Write ends with "write failed", Compare with
// "compare failed", and Read stores what the board shows.
#include "tests/commands/command_run.h"
#include "ui/resource.h"

namespace cmd_test {
namespace {

struct FaultRow {
    const char *name;
    const wchar_t *fault;
    // The chip's bytes as the board shows them after a Write of `image`.
    uint8_t (*shown)(uint8_t chip, uint8_t image);
};

void PrintTo(const FaultRow &row, std::ostream *out) {
    *out << row.name;
}

const FaultRow FAULT_ROWS[] = {
    {"NoBoard", L"noboard", [](uint8_t, uint8_t) -> uint8_t { return 0xFF; }},
    {"ChipIgnoresWrites", L"ignorewrites", [](uint8_t chip, uint8_t) { return chip; }},
    {"DataBit3StuckHigh", L"stuckbit:3:1",
     [](uint8_t, uint8_t image) -> uint8_t { return image | 0x08; }},
};

class BoardFault : public CommandTestWithParam<FaultRow> {};

TEST_P(BoardFault, WriteFailsCompareDiffersAndReadStoresWhatTheBoardShows) {
    const FaultRow &row = GetParam();
    const Bytes chip = Pattern(CHIP_BYTES, 7, 0x11, 1);
    ASSERT_TRUE(Start(chip, {{L"X2816SIM_FAULT", row.fault}}));
    // Bit 3 clear everywhere, so that the stuck line shows in every byte.
    Bytes image;
    for (const uint8_t byte : Pattern(0x10, 7, 0x5A, 1))
        image.push_back(byte & 0xF7);
    const std::wstring path = File(L"образ.bin");
    ASSERT_TRUE(WriteBytes(path, image));
    const Block b{0, 0x40, 8};
    SetPath(path);
    SetBlock(b);

    Bytes shown;
    for (uint32_t i = 0; i < b.length; ++i)
        shown.push_back(row.shown(chip[b.chipOffset + i], image[i]));
    ASSERT_NE(shown[0], image[0]) << "the rows rely on the first byte differing";
    {
        SCOPED_TRACE("Write");
        const Outcome outcome = Click(IDC_WRITE, YesToTheQuestion);
        ExpectBoxes(outcome, {&WRITE_QUESTION, &WRITE_FAILED});
        // The whole block programmed, then the read-back stops at the first byte.
        const std::vector<ChipAccess> done = outcome.AccessesBeforeBox(1);
        EXPECT_EQ(AddressesOf(done, ChipAccess::Program), Addresses(b.chipOffset, b.length));
        EXPECT_EQ(AddressesOf(done, ChipAccess::Read), Addresses(b.chipOffset, 1)) << Format(done);
        EXPECT_EQ(outcome.AccessesAfterBox(1), 0u);
    }
    {
        SCOPED_TRACE("Compare");
        const Outcome outcome = Click(IDC_COMPARE);
        ExpectBoxes(outcome, {&COMPARE_FAILED});
        const std::vector<ChipAccess> done = outcome.Accesses();
        EXPECT_EQ(AddressesOf(done, ChipAccess::Read), Addresses(b.chipOffset, 1)) << Format(done);
        EXPECT_EQ(AddressesOf(done, ChipAccess::Program), std::vector<uint16_t>{});
    }
    {
        SCOPED_TRACE("Read");
        const std::wstring copy = File(L"копия.bin");
        SetPath(copy);
        ExpectBoxes(Click(IDC_READ), {&FILE_SAVED});
        EXPECT_EQ(ReadBytes(copy), shown);
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, BoardFault, ::testing::ValuesIn(FAULT_ROWS),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace cmd_test
