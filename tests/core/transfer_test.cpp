// The transfer policy on the recording port and the simulated board: which
// blocks pass, what a write programs and what its read-back finds.
#include "core/checksum.h"
#include "core/transfer.h"
#include "tests/support/port_fixture.h"
#include "tests/support/wire_decoder.h"

#include <string>

namespace {

// The limit is 0x800 bytes: offset 0x7FF with length 1 is the last block that fits, and length 2
// from there is already past the end. The two rows with 0xFFFFFFFF add up to 1 in 32 bits, so a
// check that merely compares offset + length with the chip size would accept them. A zero length
// has a result of its own, not PastChipEnd.
TEST(CheckBlockTest, AcceptsOnlyBlocksOfAtLeastOneByteWithinTheChip) {
    struct Case {
        uint32_t chipOffset, length;
        BlockCheck want;
    } cases[] = {
        {0x000, 0x800, BlockCheck::Ok},           {0x7FF, 1, BlockCheck::Ok},
        {0x000, 0, BlockCheck::EmptyBlock},       {0x7FF, 2, BlockCheck::PastChipEnd},
        {0x800, 1, BlockCheck::PastChipEnd},      {0x000, 0x801, BlockCheck::PastChipEnd},
        {0xFFFFFFFF, 2, BlockCheck::PastChipEnd}, // would wrap to 1
        {2, 0xFFFFFFFF, BlockCheck::PastChipEnd},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.want, CheckBlock(c.chipOffset, c.length))
            << std::hex << c.chipOffset << " + " << c.length;
}

// The bound is inclusive: 1000 passes unchanged and 1001 becomes 1000. Zero stays zero, so a
// caller can still ask for no wait at all.
TEST(CheckBlockTest, DelayIsBoundedToASecond) {
    EXPECT_EQ(0u, BoundWriteDelay(0));
    EXPECT_EQ(1000u, BoundWriteDelay(1000));
    EXPECT_EQ(1000u, BoundWriteDelay(1001));
    EXPECT_EQ(1000u, BoundWriteDelay(0xFFFFFFFFu));
}

// The CRC constant is the well-known check value of the standard CRC-32 for these nine digits. The
// sum can be done by hand: the digits are 0x31 to 0x39, so 9 * 0x30 + 45 = 477 = 0x01DD. The
// erased-chip row makes the 16-bit sum overflow, and the last one fixes the result for no data,
// where the pointer may be null.
TEST(ChecksumTest, KnownValues) {
    const std::string check = "123456789";
    const auto *bytes = reinterpret_cast<const uint8_t *>(check.data());
    EXPECT_EQ(0xCBF43926u, Crc32(bytes, check.size()));
    EXPECT_EQ(0x01DDu, Sum16(bytes, check.size()));
    const std::vector<uint8_t> erased(2048, 0xFF);
    EXPECT_EQ(0xF800u, Sum16(erased.data(), erased.size())); // 2048 * 255 mod 65536
    EXPECT_EQ(0u, Crc32(nullptr, 0));
}

class ProgramImageTest : public PortTest {
  protected:
    // Fills the block with a pattern that the tests can work out by hand: byte i is i * 13 + seed,
    // cut to 8 bits. As 13 is odd, 256 bytes in a row are all different, and the pattern repeats
    // after that. With seed 3, byte 4 is 55.
    BlockImage Image(uint32_t chipOffset, uint32_t length, uint8_t seed) {
        BlockImage image = BlockImage::Filled(chipOffset, length, 0);
        for (uint32_t i = 0; i < length; ++i)
            image.bytes[i] = static_cast<uint8_t>(i * 13 + seed);
        return image;
    }
    // The chip addresses programmed, in order, as the wire decoder reads the trace.
    std::vector<uint32_t> Programmed(const std::vector<PortEvent> &events) const {
        // Waits are dropped because the decoder takes port accesses alone. Its 16-bit addresses
        // are widened on return so that the tests can compare them directly with lists of
        // uint32_t.
        std::vector<wire::PortAccess> accesses;
        for (const PortEvent &e : events)
            if (e.kind != PortEvent::Wait)
                accesses.push_back({0, e.kind == PortEvent::Write ? 'W' : 'R', e.port,
                                    static_cast<uint8_t>(e.value)});
        const std::vector<uint16_t> addresses =
            wire::AddressesOf(wire::ChipAccesses(accesses), wire::ChipAccess::Program);
        return {addresses.begin(), addresses.end()};
    }
};

// The chip starts out equal to the image except at five addresses, so the programmed addresses
// must be exactly those five. They cover both ends of the block, two neighbours, and both sides of
// the step from 0x1FF to 0x200, where the high address byte changes.
TEST_F(ProgramImageTest, SkipSameReadsFirstAndProgramsOnlyWhatDiffers) {
    BlockImage image = Image(0x100, 0x200, 7);
    for (uint32_t i = 0; i < image.Length(); ++i)
        board.Chip()[image.chipOffset + i] = image.bytes[i];
    const uint32_t changed[] = {0x100, 0x101, 0x1FF, 0x200, 0x2FF};
    // Flipping bits with a nonzero mask guarantees a difference whatever the image byte is;
    // storing a fixed value could happen to match it.
    for (uint32_t a : changed)
        board.Chip()[a] ^= 0x81;

    WriteOptions options;
    options.skipSame = true;
    std::vector<TransferPhase> phases;
    const WriteReport report =
        ProgramImage(cycles, image, options, [&](TransferPhase phase, uint32_t, uint32_t) {
            // The hook is called repeatedly within a phase, so only a change of phase is recorded.
            // Returning true lets the transfer go on.
            if (phases.empty() || phases.back() != phase)
                phases.push_back(phase);
            return true;
        });
    EXPECT_EQ(TransferOutcome::Match, report.outcome);
    EXPECT_EQ(5u, report.programmed);
    // 0x200 - 5 = 507 bytes were skipped, yet the read-back below still compares all 0x200: a
    // skipped byte is verified like a programmed one.
    EXPECT_EQ(0x200u - 5, report.alreadyRight);
    EXPECT_EQ(0x200u, report.readBack.compared);
    EXPECT_EQ((std::vector<TransferPhase>{TransferPhase::ReadBefore, TransferPhase::Program,
                                          TransferPhase::ReadBack}),
              phases);
    EXPECT_EQ(std::vector<uint32_t>(std::begin(changed), std::end(changed)),
              Programmed(port.events));
    for (uint32_t i = 0; i < image.Length(); ++i)
        ASSERT_EQ(image.bytes[i], board.Chip()[image.chipOffset + i]) << i;
}

TEST_F(ProgramImageTest, OnlyDefinedBytesAreProgrammedAndCompared) {
    BlockImage image = Image(0x000, 0x20, 1);
    // Every fourth byte is defined, which gives 8 of the 0x20. Image byte 1 is 13 + 1 = 0x0E while
    // the chip holds 0x42 there, so comparing undefined bytes would turn the outcome into Differs.
    for (uint32_t i = 0; i < image.Length(); ++i)
        image.defined[i] = i % 4 == 0;
    board.Chip()[0x01] = 0x42; // undefined: neither touched nor compared
    const WriteReport report = ProgramImage(cycles, image, WriteOptions{}, {});
    EXPECT_EQ(TransferOutcome::Match, report.outcome);
    EXPECT_EQ(8u, report.programmed);
    EXPECT_EQ(8u, report.readBack.compared);
    EXPECT_EQ((std::vector<uint32_t>{0, 4, 8, 12, 16, 20, 24, 28}), Programmed(port.events));
    EXPECT_EQ(0x42, board.Chip()[0x01]);
}

TEST_F(ProgramImageTest, ReadBackListsEveryDifferenceWithItsAddress) {
    UseBoard(BoardSettings{5000, BoardFault::StuckDataBit, 0, false});
    BlockImage image = BlockImage::Filled(0x7F0, 0x10, 0x00);
    for (uint32_t i = 0; i < 0x10; ++i)
        image.bytes[i] = static_cast<uint8_t>(i); // odd bytes need data line 0
    const WriteReport report = ProgramImage(cycles, image, WriteOptions{}, {});
    EXPECT_EQ(TransferOutcome::Differs, report.outcome);
    ASSERT_EQ(8u, report.readBack.differences.size());
    for (size_t k = 0; k < 8; ++k) {
        const Difference &d = report.readBack.differences[k];
        EXPECT_EQ(0x7F1u + 2 * k, d.address);
        EXPECT_EQ(d.expected & 0xFE, d.chip);
    }
}

// The hook refuses once five bytes are programmed, that is 0x010 to 0x014. lastProgrammed is a
// chip address, not a count. Image byte 5 would be 68, so 0xFF at 0x015 shows that the next byte
// was not started, and the control register must be back at idle even after a stop.
TEST_F(ProgramImageTest, AStopBetweenBytesSaysHowFarItGot) {
    const BlockImage image = Image(0x010, 0x40, 3);
    const WriteReport report = ProgramImage(cycles, image, WriteOptions{},
                                            [](TransferPhase phase, uint32_t done, uint32_t) {
                                                return phase != TransferPhase::Program || done < 5;
                                            });
    EXPECT_EQ(TransferOutcome::Interrupted, report.outcome);
    EXPECT_EQ(5u, report.programmed);
    EXPECT_EQ(0x014u, report.lastProgrammed);
    EXPECT_EQ(image.bytes[4], board.Chip()[0x014]);
    EXPECT_EQ(0xFF, board.Chip()[0x015]);
    EXPECT_EQ(CTRL_IDLE, board.Register(REG_CONTROL));
}

// For the programming phase, done counts only the bytes really programmed: the 0x10 skipped ones
// are left out, so its last byte is 0x30 and not 0x40.
TEST_F(ProgramImageTest, TheReportSaysWhichPhaseStoppedAndHowFar) {
    // A 0x40-byte write with --skip-same whose first 0x10 chip bytes already
    // hold the image, so the read first, the programming and the read-back
    // have different counts; a stop at each phase's first, middle and last byte.
    const struct {
        const char *what;
        TransferPhase stopIn; // the hook says stop here...
        uint32_t stopAt;      // ...after this many bytes of it
        TransferOutcome outcome;
        TransferPhase endPhase;
        uint32_t endDone;
        uint32_t programmed;
    } cases[] = {
        {"read first, first byte", TransferPhase::ReadBefore, 1, TransferOutcome::Interrupted,
         TransferPhase::ReadBefore, 1, 0},
        // A stop asked with a phase's last byte comes after the phase is done:
        // the command goes on.
        {"read first, last byte", TransferPhase::ReadBefore, 0x40, TransferOutcome::Match,
         TransferPhase::ReadBack, 0x40, 0x30},
        {"programming, first byte", TransferPhase::Program, 1, TransferOutcome::Interrupted,
         TransferPhase::Program, 1, 1},
        {"programming, middle", TransferPhase::Program, 0x17, TransferOutcome::Interrupted,
         TransferPhase::Program, 0x17, 0x17},
        {"programming, last byte", TransferPhase::Program, 0x30, TransferOutcome::Match,
         TransferPhase::ReadBack, 0x40, 0x30},
        {"read-back, middle", TransferPhase::ReadBack, 0x21, TransferOutcome::Interrupted,
         TransferPhase::ReadBack, 0x21, 0x30},
        {"read-back, last byte", TransferPhase::ReadBack, 0x40, TransferOutcome::Match,
         TransferPhase::ReadBack, 0x40, 0x30},
        {"no stop", TransferPhase::Read, 0, TransferOutcome::Match, TransferPhase::ReadBack, 0x40,
         0x30},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs a fresh board. A chip that still held the image from an earlier case
        // would leave nothing to program under skipSame, and the counts would be wrong.
        UseBoard(BoardSettings{0, BoardFault::None, 0, false});
        // With seed 5 none of the 0x40 bytes comes out as 0xFF, so on an erased chip all 0x30
        // bytes after the matching ones differ and have to be programmed.
        const BlockImage image = Image(0x100, 0x40, 5);
        for (uint32_t i = 0; i < 0x10; ++i)
            board.Chip()[0x100 + i] = image.bytes[i];
        WriteOptions options;
        options.skipSame = true;
        options.delayMs = 0;
        const WriteReport report =
            ProgramImage(cycles, image, options, [&](TransferPhase phase, uint32_t done, uint32_t) {
                // Refuses at one exact phase and count, so a stop that comes with a phase's last
                // byte does not also stop the phases after it. The "no stop" row names a phase
                // that ProgramImage does not report here, so its hook never refuses.
                return !(phase == c.stopIn && done == c.stopAt);
            });
        EXPECT_EQ(c.outcome, report.outcome);
        EXPECT_EQ(c.endPhase, report.end.phase);
        EXPECT_EQ(c.endDone, report.end.done);
        EXPECT_EQ(c.programmed, report.programmed);
    }
}

// The hook refuses when done reaches stopAt, and the bytes read so far are kept. At 0x800 the
// refusal comes with the last byte of the block, so the read counts as complete and interrupted
// stays false.
TEST_F(ProgramImageTest, AReadSaysHowManyBytesItGotBeforeTheStop) {
    for (uint32_t stopAt : {1u, 0x80u, 0x800u}) {
        const BlockRead read =
            ReadBlock(cycles, 0, 0x800, TransferPhase::Read,
                      [&](TransferPhase, uint32_t done, uint32_t) { return done < stopAt; });
        EXPECT_EQ(stopAt < 0x800, read.interrupted) << stopAt;
        EXPECT_EQ(TransferPhase::Read, read.end.phase) << stopAt;
        EXPECT_EQ(stopAt, read.end.done) << stopAt;
        EXPECT_EQ(stopAt, read.bytes.size()) << stopAt;
    }
}

} // namespace
