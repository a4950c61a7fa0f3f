// "Писать" confirmed with Yes: the file's block is programmed byte by byte,
// with the delay field's wait after each byte, then read back.
#include "tests/commands/command_run.h"
#include "ui/resource.h"

#include <cwchar>

namespace cmd_test {
namespace {

const Bytes CHIP = Pattern(CHIP_BYTES, 7, 0x11, 1);
const Bytes IMAGE = Pattern(0x1000, 7, 0x5A, 1);

// The chip as a Write of `block` from `image` should leave it.
Bytes Programmed(const Bytes &chip, const Bytes &image, const Block &b) {
    Bytes expected = chip;
    std::copy(image.begin() + b.fileOffset, image.begin() + b.fileOffset + b.length,
              expected.begin() + b.chipOffset);
    return expected;
}

struct WriteRow {
    const char *name;
    std::optional<Block> block;
    const wchar_t *delay;
    Environment board;
};

void PrintTo(const WriteRow &row, std::ostream *out) {
    *out << row.name;
}

const WriteRow WRITE_ROWS[] = {
    // The whole chip at the default 10 ms would take 21 s: no wait, and a chip
    // without a write cycle of its own.
    {"WholeChipWithoutWaits", std::nullopt, L"0", {{L"X2816SIM_WRITE_CYCLE_US", L"0"}}},
    {"BlockAtTheChipStart", Block{0, 0, 0x10}, L"10", {}},
    {"BlockAcrossA256ByteStep", Block{0x123, 0xF8, 0x10}, L"10", {}},
    {"BlockAtTheChipEnd", Block{0xFFF, 0x7FF, 1}, L"10", {}},
};

// A Write of a row's block of IMAGE (the whole chip when none) with a row's
// delay field, on CHIP with the row's board settings, answered Yes.
template <typename Row> class WriteTest : public CommandTestWithParam<Row> {
  protected:
    void Write(const Row &row, bool readIcons) {
        ASSERT_TRUE(this->Start(CHIP, row.board));
        path_ = this->File(L"образ.bin");
        ASSERT_TRUE(WriteBytes(path_, IMAGE));
        this->SetPath(path_);
        this->SetBlock(row.block);
        this->SetDelay(row.delay);
        outcome_ = this->Click(IDC_WRITE, YesToTheQuestion, readIcons);
    }

    std::wstring path_; // the image file
    Outcome outcome_;
};

class WriteCommand : public WriteTest<WriteRow> {};

// Nothing touches the board until the answer; then the block is programmed,
// and read back, before the result.
TEST_P(WriteCommand, ProgramsTheBlockThenVerifiesIt) {
    const WriteRow &row = GetParam();
    ASSERT_NO_FATAL_FAILURE(Write(row, /*readIcons=*/row.block == std::nullopt));
    const Block b = row.block.value_or(Block{0, 0, CHIP_BYTES});
    const Outcome &outcome = outcome_;
    const std::wstring &path = path_;
    ExpectBoxes(outcome, {&WRITE_QUESTION, &WRITE_DONE});
    ASSERT_EQ(outcome.traceAtBox.size(), 2u);
    EXPECT_EQ(outcome.traceAtBox[0], outcome.traceBefore)
        << "the board was touched before the answer";
    const std::vector<ChipAccess> done = outcome.AccessesBeforeBox(1);
    std::vector<ChipAccess> programmed, read;
    for (const ChipAccess &a : done)
        (a.kind == ChipAccess::Program ? programmed : read).push_back(a);
    EXPECT_EQ(AddressesOf(programmed, ChipAccess::Program), Addresses(b.chipOffset, b.length));
    EXPECT_EQ(AddressesOf(read, ChipAccess::Read), Addresses(b.chipOffset, b.length));
    ASSERT_FALSE(programmed.empty());
    ASSERT_FALSE(read.empty());
    EXPECT_LT(programmed.back().index, read.front().index) << "read back after the whole block";
    for (size_t i = 0; i < programmed.size(); ++i)
        EXPECT_EQ(programmed[i].value, IMAGE[b.fileOffset + i]) << "byte " << i;
    ExpectNoWaitShorterThanTheDelay(programmed,
                                    static_cast<uint32_t>(std::wcstoul(row.delay, nullptr, 10)));
    EXPECT_EQ(outcome.AccessesAfterBox(1), 0u);
    EXPECT_EQ(Chip(), Programmed(CHIP, IMAGE, b));
    EXPECT_EQ(ReadBytes(path), IMAGE);
}

INSTANTIATE_TEST_SUITE_P(Rows, WriteCommand, ::testing::ValuesIn(WRITE_ROWS),
                         [](const auto &info) { return std::string(info.param.name); });

// The delay field: the wait after each programmed byte, in milliseconds; an
// empty field or one that is not a number is no wait, and a wait is bounded
// to a second, however many digits it has.
struct DelayRow {
    const wchar_t *field;
    int64_t waitMs; // at least, after each byte; -1: none
    uint32_t length;
    const ExpectedBox *result;
};

const DelayRow DELAY_ROWS[] = {
    {L"20", 20, 4, &WRITE_DONE},
    // No wait: the chip's write cycle swallows the next byte.
    {L"", -1, 4, &WRITE_FAILED},
    {L"abc", -1, 4, &WRITE_FAILED},
    // All bits set would be the platform's endless wait.
    {L"4294967295", 1000, 2, &WRITE_DONE},
    // Beyond 32 bits the platform translates nothing: still a long wait, bounded.
    {L"4294967296", 1000, 2, &WRITE_DONE},
    {L"99999999999", 1000, 2, &WRITE_DONE},
};

class WriteDelay : public CommandTest {};

TEST_F(WriteDelay, WaitsAfterEachByteAndIsBoundedToASecond) {
    // A write cycle of 15 ms: below the shortest delay of the rows, and far
    // above the time a byte takes without a wait, on a busy machine too.
    ASSERT_TRUE(Start(CHIP, {{L"X2816SIM_WRITE_CYCLE_US", L"15000"}}));
    const std::wstring path = File(L"образ.bin");
    ASSERT_TRUE(WriteBytes(path, IMAGE));
    SetPath(path);
    uint32_t chipOffset = 0x100;
    bool iconRead = false;
    for (const DelayRow &row : DELAY_ROWS) {
        SCOPED_TRACE("delay field \"" + ui_test::Utf8(row.field) + "\"");
        const Block b{0, chipOffset, row.length};
        chipOffset += 0x10; // a fresh part of the chip for each row
        SetBlock(b);
        SetDelay(row.field);
        const Bytes before = Chip();
        const bool readIcons = row.result == &WRITE_FAILED && !iconRead;
        iconRead = iconRead || readIcons;
        const Outcome outcome = Click(IDC_WRITE, YesToTheQuestion, readIcons);
        ExpectBoxes(outcome, {&WRITE_QUESTION, row.result});
        ASSERT_EQ(outcome.traceAtBox.size(), 2u);
        std::vector<ChipAccess> programmed;
        for (const ChipAccess &a : outcome.AccessesBeforeBox(1))
            if (a.kind == ChipAccess::Program)
                programmed.push_back(a);
        // "Write failed" comes after the whole block was programmed all the same.
        EXPECT_EQ(AddressesOf(programmed, ChipAccess::Program), Addresses(b.chipOffset, b.length));
        for (const ChipAccess &a : programmed) {
            SCOPED_TRACE("address " + std::to_string(a.address));
            EXPECT_TRUE(a.nextIsAddressLoad) << "the wait is followed by the address advance";
            if (row.waitMs >= 0) {
                EXPECT_GE(a.waitUs, row.waitMs * 1000);
                // Bounded: well short of the next whole second.
                EXPECT_LT(a.waitUs, (row.waitMs + 500) * 1000);
            }
        }
        const Bytes chip = Chip();
        if (row.result == &WRITE_DONE) {
            EXPECT_EQ(chip, Programmed(before, IMAGE, b));
        } else {
            // The first byte went in; the chip was still busy with it for a later one.
            EXPECT_EQ(chip[b.chipOffset], IMAGE[0]);
            EXPECT_NE(chip, Programmed(before, IMAGE, b));
        }
    }
}

// How close the waits after each byte stay to the delay, from the trace: an
// upper bound on Wine's timer, so a suite that runs alone (label wallclock).
// The suites above hold that no wait is shorter.
struct TimedRow {
    const char *name;
    Block block;
    const wchar_t *delay;
    uint32_t waitMs; // the wait the field gives
    Environment board;
};

void PrintTo(const TimedRow &row, std::ostream *out) {
    *out << row.name;
}

const Environment CYCLE_15_MS = {{L"X2816SIM_WRITE_CYCLE_US", L"15000"}};
const TimedRow TIMED_ROWS[] = {
    {"SixteenBytesAt10Ms", Block{0, 0, 0x10}, L"10", 10, {}},
    {"OneByteAt10Ms", Block{0xFFF, 0x7FF, 1}, L"10", 10, {}},
    {"FourBytesAt20Ms", Block{0, 0x100, 4}, L"20", 20, CYCLE_15_MS},
    {"TwoBytesAtTheLongestDelay", Block{0, 0x110, 2}, L"4294967295", 1000, CYCLE_15_MS},
};

class WriteWallClock : public WriteTest<TimedRow> {};

TEST_P(WriteWallClock, WaitsStayCloseToTheDelay) {
    const TimedRow &row = GetParam();
    ASSERT_NO_FATAL_FAILURE(Write(row, /*readIcons=*/false));
    ExpectBoxes(outcome_, {&WRITE_QUESTION, &WRITE_DONE});
    ASSERT_EQ(outcome_.traceAtBox.size(), 2u);
    std::vector<ChipAccess> programmed;
    for (const ChipAccess &a : outcome_.AccessesBeforeBox(1))
        if (a.kind == ChipAccess::Program)
            programmed.push_back(a);
    ASSERT_EQ(programmed.size(), row.block.length);
    ExpectWaitsCloseToTheDelay(programmed, row.waitMs);
}

INSTANTIATE_TEST_SUITE_P(Rows, WriteWallClock, ::testing::ValuesIn(TIMED_ROWS),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace cmd_test
