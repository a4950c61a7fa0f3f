// The transfer policy both front-ends share: which blocks may move, how long a
// write may wait after each byte, programming with its read-back check, and
// what came of it as an outcome each front-end puts into its own words.
#pragma once

#include "driver/chip_cycles.h"

#include <cstdint>
#include <functional>
#include <vector>

enum class BlockCheck {
    Ok,
    EmptyBlock,  // length 0
    PastChipEnd, // chipOffset + length > CHIP_SIZE
};

// A block is at least one byte and ends within the chip.
BlockCheck CheckBlock(uint32_t chipOffset, uint32_t length);

// The delay can be any 32-bit number, and all bits set is the platform's
// endless wait. A second per byte is far above any x2816's write cycle and
// still ends a whole chip within 35 minutes.
constexpr uint32_t MAX_WRITE_DELAY_MS = 1000;
constexpr uint32_t BoundWriteDelay(uint32_t ms) {
    return ms < MAX_WRITE_DELAY_MS ? ms : MAX_WRITE_DELAY_MS;
}

enum class TransferOutcome {
    Match,      // the chip's block equals the data
    Differs,    // at least one byte differs
    Interrupted // stopped on request between two bytes
};

// The dialog's commands, on the cycles as they are: the read-back stops at the
// first difference and says nothing of where.
TransferOutcome WriteAndVerify(ChipCycles &cycles, const uint8_t *buffer, uint32_t chipOffset,
                               uint32_t length, uint32_t delayMs);
TransferOutcome CompareBlock(ChipCycles &cycles, const uint8_t *buffer, uint32_t chipOffset,
                             uint32_t length);

// A block of chip bytes of which only the defined ones take part: all of them
// for a raw file, those an image file gives for a sparse one.
struct BlockImage {
    uint32_t chipOffset = 0;
    std::vector<uint8_t> bytes; // one per chip address of the block
    std::vector<bool> defined;  // the same size as bytes

    uint32_t Length() const { return static_cast<uint32_t>(bytes.size()); }
    uint32_t DefinedCount() const;
    // Every byte defined, all equal to value: erase and blank.
    static BlockImage Filled(uint32_t chipOffset, uint32_t length, uint8_t value);
    // The defined bytes in address order: what a checksum of the file covers.
    std::vector<uint8_t> DefinedBytes() const;
};

struct Difference {
    uint32_t address; // chip address
    uint8_t expected; // the image's byte
    uint8_t chip;     // the chip's byte
};

struct Comparison {
    uint32_t compared = 0; // defined bytes compared
    std::vector<Difference> differences;
    TransferOutcome Result() const {
        return differences.empty() ? TransferOutcome::Match : TransferOutcome::Differs;
    }
};

// Compares the image's defined bytes with chip[0..Length()) of the same block.
Comparison CompareImage(const BlockImage &image, const uint8_t *chip);

// Where a long command is: told after every byte; answering false stops it.
enum class TransferPhase { ReadBefore, Program, ReadBack, Read };
using ProgressHook = std::function<bool(TransferPhase phase, uint32_t done, uint32_t total)>;

// Where a command ended: the phase it was in and the bytes that phase had
// done, all of them unless it was interrupted.
struct PhaseEnd {
    TransferPhase phase = TransferPhase::Read;
    uint32_t done = 0;
};

// A cycle stopped by its hook counts only the bytes whose port accesses all
// succeeded: the byte during which the port failed is not done.
struct BlockRead {
    std::vector<uint8_t> bytes; // fewer than asked when interrupted
    bool interrupted = false;
    PhaseEnd end; // done is bytes.size()
};

// Reads the whole block with the read cycle, so every difference can be found in memory.
BlockRead ReadBlock(ChipCycles &cycles, uint32_t chipOffset, uint32_t length, TransferPhase phase,
                    const ProgressHook &progress);

struct WriteOptions {
    uint32_t delayMs =
        DEFAULT_DELAY_MS;  // the fixed wait, or with poll the longest wait for one byte
    bool poll = false;     // DATA polling instead of the fixed wait
    bool skipSame = false; // read first and program only the bytes that differ
    uint32_t windowUs = 0; // a page part's byte-load window (0: none)
    uint32_t pageSize = 0; // page writes with pages of this size (0: byte by byte)
    // Read first all the same, to tell afterwards which bytes were meant to change.
    bool readFirst = false;
};

struct WriteReport {
    TransferOutcome outcome = TransferOutcome::Match;
    PhaseEnd end;                // ReadBack with the whole block unless interrupted earlier
    uint32_t toProgram = 0;      // bytes planned for programming
    uint32_t programmed = 0;     // bytes programmed
    uint32_t alreadyRight = 0;   // skipped: the chip held them already
    uint32_t lastProgrammed = 0; // chip address of the last byte programmed
    PollRecord polled;
    PageRecord pages;            // page writes only
    Comparison readBack;         // empty when interrupted
    std::vector<uint8_t> before; // the block as read first; empty when not read
};

// Programs the image's defined bytes (with skipSame only those the chip does
// not hold yet), byte by byte or page by page, then reads the block back and
// compares it.
WriteReport ProgramImage(ChipCycles &cycles, const BlockImage &image, const WriteOptions &options,
                         const ProgressHook &progress);
