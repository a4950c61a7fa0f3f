// Read, program and compare cycles over a block of the x2816 chip, built on
// the register layer alone, and the wait after each programmed byte.
#pragma once

#include "driver/board_registers.h"
#include "driver/clock.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// The chip's capacity in bytes (2048 x 8, 11 address bits) and the default block length.
constexpr uint32_t CHIP_SIZE = 0x800;

// The wait after a programmed byte when neither a part nor -d sets one: the
// x2816's longest write cycle.
constexpr uint32_t DEFAULT_DELAY_MS = 10;

// DATA polling: while the chip programs a byte, a read gives this bit (DQ7)
// of it inverted.
constexpr uint8_t DATA_POLL_BIT = 0x80;

// Called after each byte a cycle completes, with the count done so far; false
// ends the cycle there, between two bytes and never inside one.
using ByteHook = std::function<bool(uint32_t done)>;

// One byte to program and its chip address.
struct ProgramStep {
    uint16_t address;
    uint8_t value;
};

// How a programmed byte (or page) is given its write cycle.
struct ProgramPacing {
    uint32_t delayMs =
        DEFAULT_DELAY_MS; // the fixed wait, or with poll the longest wait for one byte or page
    // Poll the chip (DATA polling: while it programs, a read gives bit 7 of the
    // byte inverted) instead of waiting the whole delay.
    bool poll = false;
    // A page part's byte-load window, fall to fall of /WE (0: no page mode). Its
    // cycle starts only when the window has run out, so no poll comes sooner.
    uint32_t windowUs = 0;
    // Page writes: the page size, a power of two up to 256 (0: byte by byte).
    uint32_t pageSize = 0;
};

// What page writes saw. A stall is two loads of one page further apart, by
// the clock, than a safe part of the window: the chip may have started its
// cycle early and dropped the loads after the stall.
struct PageRecord {
    uint32_t pages = 0;   // pages loaded, each counted once
    uint32_t stalled = 0; // pages with a stall, read back after their cycle
    uint32_t mended = 0;  // of them, the pages found cut short and loaded again until whole
    uint32_t givenUp = 0; // pages still cut short after the last try
};

// Loads of one page may lie this far apart, in percent of the window, and
// be trusted; the stamps around each load cost some of the rest.
constexpr uint32_t SAFE_WINDOW_PERCENT = 60;
// How many tries in a row that mend nothing of a page cut short are made
// before it is left to the read-back.
constexpr int PAGE_MEND_TRIES = 3;

// What polling saw: the chip's busy time of each polled byte, in order, and
// how many bytes were still busy when the delay ran out.
struct PollRecord {
    std::vector<uint32_t> busyUs;
    uint32_t timedOut = 0;
};

class ChipCycles {
  public:
    ChipCycles(BoardRegisters &registers, Clock &clock) : registers_(registers), clock_(clock) {}

    // The callers guarantee length >= 1 and chipOffset + length <= CHIP_SIZE.

    // Programs buffer[0..length) from chipOffset on, waiting delayMs after each byte.
    void WriteChip(const uint8_t *buffer, uint32_t chipOffset, uint32_t length, uint32_t delayMs);
    // Fills buffer[0..length) with the chip's bytes from chipOffset on; with a
    // hook that says stop, returns the count read so far.
    uint32_t ReadChip(uint8_t *buffer, uint32_t chipOffset, uint32_t length,
                      const ByteHook &hook = {});
    // True when the chip's block equals buffer[0..length); stops at the first byte that differs.
    bool VerifyChip(const uint8_t *buffer, uint32_t chipOffset, uint32_t length);

    // Programs each step at its address, in the given order. A step whose
    // address is not the counter's is reached by loading the address registers
    // as a cycle's start does; consecutive steps follow by advancing, so the
    // steps of a whole block make exactly WriteChip's trace. Returns the count
    // programmed (fewer than count when the hook stopped it).
    uint32_t ProgramSteps(const ProgramStep *steps, size_t count, const ProgramPacing &pacing,
                          PollRecord *polled = nullptr, const ByteHook &hook = {});
    // Programs the steps as page writes (pacing.pageSize > 0): the steps of one
    // page that follow each other in rising address order are one page load,
    // never one across a page boundary. The chip's write state is held through
    // the load; inside it the address is advanced (or its low byte loaded past
    // a gap), and /WE pulsed for each byte. Then the last byte is polled (or
    // the delay waited). A page with a stall waits the delay out, is read back
    // and only its bytes that differ are loaded again, until none differs or
    // PAGE_MEND_TRIES tries in a row mended none. The hook is told after each
    // page. Returns the count programmed.
    uint32_t ProgramPages(const ProgramStep *steps, size_t count, const ProgramPacing &pacing,
                          PollRecord *polled = nullptr, PageRecord *pages = nullptr,
                          const ByteHook &hook = {});

    // One byte at a time with no wait after a write: the SDP command bytes,
    // which must follow each other within the chip's byte-load time, and a RAM,
    // which needs none. The address registers are loaded only as far as the
    // address differs from the counter's.
    void WriteAt(uint32_t address, uint8_t value);
    // The steps written as WriteAt writes them, each pulse of /WE stamped as a
    // page load's are; returns the longest time two of them may have lain
    // apart by the clock, as LoadPage does.
    uint64_t WriteStampedAt(const ProgramStep *steps, size_t count);
    uint8_t ReadAt(uint32_t address);

    // Whether an access to the port has failed (Port::Failure).
    bool PortFailed() const { return registers_.PortFailed(); }

  private:
    // The clock around the pulses of /WE of one load so far.
    struct LoadStamps {
        uint32_t pulses = 0;
        uint64_t before = 0;  // read before the last fall
        uint64_t longest = 0; // from one fall to the next rise, the longest so far
    };
    void MoveTo(uint32_t address);
    void StartCycle(uint32_t chipOffset);
    // With stamps, the pulse of /WE is stamped into them.
    void WriteByte(uint8_t b, LoadStamps *stamps = nullptr);
    void PulseWriteStrobe(uint8_t high);
    void StampedPulse(uint8_t high, LoadStamps &stamps);
    uint8_t ReadByte();
    // What polling has learnt of the chip so far in a run: the shortest busy
    // time of a byte, and how long one poll takes (0 before the first).
    struct PollPace {
        uint32_t busyUs = 0;
        uint32_t roundUs = 0;
    };
    void PollByte(uint8_t written, const ProgramPacing &pacing, PollPace &pace, PollRecord *polled);
    // One page load, the board left at rest; returns the longest time two
    // loads may have lain apart by the clock, from the fall of /WE of one to
    // the rise of the next.
    uint64_t LoadPage(const ProgramStep *steps, size_t count);

    BoardRegisters &registers_;
    Clock &clock_;
};
