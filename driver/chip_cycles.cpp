#include "chip_cycles.h"

#include <algorithm>

namespace {

constexpr uint32_t CHIP_ADDRESS_MASK = CHIP_SIZE - 1;

// The sleep asked for between two polls near a byte's expected end; the
// platform's wake-up latency comes on top of it.
constexpr uint64_t POLL_GAP_US = 20;

} // namespace

// Every cycle sets the address itself, so no cycle depends on an earlier one.
void ChipCycles::StartCycle(uint32_t chipOffset) {
    registers_.LoadAddress(chipOffset & CHIP_ADDRESS_MASK);
}

// Loads the byte and pulses the chip's write strobe; the board is back at rest after it.
void ChipCycles::WriteByte(uint8_t b, LoadStamps *stamps) {
    const uint8_t high = registers_.Address().high;
    registers_.LatchWrite(REG_DATA, b);
    registers_.LatchWrite(REG_CONTROL, CTRL_WRITE);
    if (stamps)
        StampedPulse(high, *stamps);
    else
        PulseWriteStrobe(high);
    registers_.LatchWrite(REG_CONTROL, CTRL_IDLE);
}

void ChipCycles::PulseWriteStrobe(uint8_t high) {
    registers_.LatchWrite(REG_ADDR_HIGH, high);                    // write strobe low
    registers_.LatchWrite(REG_ADDR_HIGH, high | WRITE_STROBE_BIT); // and high again
}

// The clock is read before the fall of /WE and after its rise, so the time
// from the stamp before one fall to the one after the next rise bounds the
// time the chip saw between the two loads, whatever the scheduler did in
// between, and whether the chip times its window from the fall or the rise.
void ChipCycles::StampedPulse(uint8_t high, LoadStamps &stamps) {
    const uint64_t from = clock_.NowUs();
    PulseWriteStrobe(high);
    const uint64_t to = clock_.NowUs();
    if (stamps.pulses++ > 0)
        stamps.longest = std::max(stamps.longest, to - stamps.before);
    stamps.before = from;
}

// The chip's byte comes back as two halves on status bits 4-7.
uint8_t ChipCycles::ReadByte() {
    registers_.LatchWrite(REG_CONTROL, CTRL_READ);
    const uint8_t low = static_cast<uint8_t>(registers_.ReadHalf(NIBBLE_LOW_SELECT) >> 4);
    const uint8_t high = registers_.ReadHalf(NIBBLE_HIGH_SELECT);
    return static_cast<uint8_t>(high | low);
}

void ChipCycles::WriteChip(const uint8_t *buffer, uint32_t chipOffset, uint32_t length,
                           uint32_t delayMs) {
    StartCycle(chipOffset);
    for (uint32_t i = 0; i < length; ++i) {
        WriteByte(buffer[i]);
        // The chip is not polled: this wait is all the time its write cycle gets.
        clock_.WaitMilliseconds(delayMs);
        registers_.AdvanceAddress();
    }
}

uint32_t ChipCycles::ReadChip(uint8_t *buffer, uint32_t chipOffset, uint32_t length,
                              const ByteHook &hook) {
    StartCycle(chipOffset);
    for (uint32_t i = 0; i < length; ++i) {
        buffer[i] = ReadByte();
        registers_.LatchWrite(REG_CONTROL, CTRL_IDLE);
        registers_.AdvanceAddress();
        if (hook && !hook(i + 1))
            return i + 1;
    }
    return length;
}

bool ChipCycles::VerifyChip(const uint8_t *buffer, uint32_t chipOffset, uint32_t length) {
    StartCycle(chipOffset);
    for (uint32_t i = 0; i < length; ++i) {
        // On a difference the board stays as it is: the read value latched and
        // the address counter at the differing byte.
        if (ReadByte() != buffer[i])
            return false;
        registers_.LatchWrite(REG_CONTROL, CTRL_IDLE);
        registers_.AdvanceAddress();
    }
    return true;
}

// DATA polling: while the chip programs a byte, a read at its address gives
// bit 7 of that byte inverted, and the byte itself once it is done. A byte not
// done within the limit is left to the read-back check.
//
// The chip takes about the same time for every byte, so once a byte has been
// timed the next ones sleep through most of the shortest busy time seen and
// poll only near its end, with a short sleep between polls. Sleeping too long
// only costs time, as the byte is done when the chip says so, and the first
// poll comes early enough (a sixteenth, or four polls) for the estimate to
// follow a faster chip. Before any byte is timed, polls follow at once, but on
// a page part.
//
// A page part starts its cycle only when the byte-load window has run out: no
// read comes sooner, so none can fall into the window of a load.
void ChipCycles::PollByte(uint8_t written, const ProgramPacing &pacing, PollPace &pace,
                          PollRecord *polled) {
    const uint64_t start = clock_.NowUs();
    const uint64_t limitUs = static_cast<uint64_t>(pacing.delayMs) * 1000;
    const uint64_t lead = std::max<uint64_t>(pace.busyUs / 16, 4 * pace.roundUs);
    uint64_t next =
        start + std::max<uint64_t>(pace.busyUs > lead ? pace.busyUs - lead : 0, pacing.windowUs);
    bool done = false;
    uint64_t busy = 0;
    for (;;) {
        const uint64_t before = clock_.NowUs();
        if (next > before)
            clock_.SleepUntilUs(std::min(next, start + limitUs)); // never past the limit
        const uint64_t polledAt = clock_.NowUs();
        // Only a read that starts at the limit or later may end the wait: a
        // chip that takes its longest write cycle is done by then.
        const bool last = polledAt - start >= limitUs;
        const uint8_t seen = ReadByte();
        registers_.LatchWrite(REG_CONTROL, CTRL_IDLE);
        const uint64_t now = clock_.NowUs();
        pace.roundUs = static_cast<uint32_t>(now - polledAt);
        busy = now - start;
        if ((seen & DATA_POLL_BIT) == (written & DATA_POLL_BIT)) {
            done = true;
            break;
        }
        if (last)
            break;
        // A page part's write cycle is long against a poll: its first one
        // sleeps between polls too.
        if (pace.busyUs > 0 || pacing.windowUs > 0)
            next = now + POLL_GAP_US;
    }
    if (done) {
        // Bit 7 may turn a moment before the others: one more read takes the whole byte.
        ReadByte();
        registers_.LatchWrite(REG_CONTROL, CTRL_IDLE);
    }
    if (pace.busyUs == 0 || busy < pace.busyUs)
        pace.busyUs = static_cast<uint32_t>(busy);
    if (polled) {
        polled->busyUs.push_back(static_cast<uint32_t>(busy));
        if (!done)
            ++polled->timedOut;
    }
}

void ChipCycles::MoveTo(uint32_t address) {
    address &= CHIP_ADDRESS_MASK;
    const uint32_t at = registers_.Address().Value();
    if (at == address)
        return;
    if (at + 1 == address)
        registers_.AdvanceAddress();
    else
        StartCycle(address);
}

void ChipCycles::WriteAt(uint32_t address, uint8_t value) {
    MoveTo(address);
    WriteByte(value);
}

uint64_t ChipCycles::WriteStampedAt(const ProgramStep *steps, size_t count) {
    LoadStamps stamps;
    for (size_t i = 0; i < count; ++i) {
        MoveTo(steps[i].address);
        WriteByte(steps[i].value, &stamps);
    }
    return stamps.longest;
}

uint8_t ChipCycles::ReadAt(uint32_t address) {
    MoveTo(address);
    const uint8_t b = ReadByte();
    registers_.LatchWrite(REG_CONTROL, CTRL_IDLE);
    return b;
}

uint32_t ChipCycles::ProgramSteps(const ProgramStep *steps, size_t count,
                                  const ProgramPacing &pacing, PollRecord *polled,
                                  const ByteHook &hook) {
    bool started = false;
    PollPace pace;
    for (size_t i = 0; i < count; ++i) {
        const uint32_t address = steps[i].address & CHIP_ADDRESS_MASK;
        if (!started || registers_.Address().Value() != address)
            StartCycle(address);
        started = true;
        WriteByte(steps[i].value);
        if (pacing.poll)
            PollByte(steps[i].value, pacing, pace, polled);
        else
            clock_.WaitMilliseconds(pacing.delayMs);
        registers_.AdvanceAddress();
        if (hook && !hook(static_cast<uint32_t>(i + 1)))
            return static_cast<uint32_t>(i + 1);
    }
    return static_cast<uint32_t>(count);
}
