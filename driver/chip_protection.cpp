#include "driver/chip_protection.h"

#include <iterator>

namespace {

// The JEDEC command addresses 0x5555 and 0x2AAA of the larger parts, on the
// 11 address lines of a 2 KiB chip.
constexpr uint16_t SDP_FIRST = 0x555, SDP_SECOND = 0x2AA;
// Each command starts with the two key bytes; the third byte says which.
constexpr ProgramStep KEY_1 = {SDP_FIRST, 0xAA}, KEY_2 = {SDP_SECOND, 0x55};
constexpr uint8_t SDP_ON = 0xA0, SDP_OFF_1 = 0x80, SDP_OFF_2 = 0x20;

constexpr ProgramStep LOCK[] = {KEY_1, KEY_2, {SDP_FIRST, SDP_ON}};
constexpr ProgramStep UNLOCK[] = {KEY_1, KEY_2, {SDP_FIRST, SDP_OFF_1},
                                  KEY_1, KEY_2, {SDP_FIRST, SDP_OFF_2}};

// Back to back: the chip takes the bytes as one command only while each
// follows the last within its byte-load time (about 28 port accesses here).
// A page part that sees a longer gap starts its write cycle with the bytes
// it has, as for a page, and drops the rest while busy: the wait after the
// sequence is then that cycle's, and the whole sequence goes again.
template <size_t N>
SequenceReport Send(ChipCycles &cycles, Clock &clock, const ProgramStep (&steps)[N],
                    uint32_t waitMs, uint32_t windowUs) {
    SequenceReport report;
    if (windowUs == 0) {
        for (const ProgramStep &s : steps)
            cycles.WriteAt(s.address, s.value);
        clock.WaitMilliseconds(waitMs);
        return report;
    }
    for (;;) {
        // The stamps bound the gaps the chip saw from above, so a sequence
        // within the whole window was taken. Not the page writes' safe part:
        // the sequence's own pace, 28 port accesses a byte, passes 60 % of
        // 100 us from about 2 us an access on, and the simulated board's
        // trace alone makes it 70 us; a needless resend costs the cells.
        const uint64_t longest = cycles.WriteStampedAt(steps, N);
        clock.WaitMilliseconds(waitMs);
        if (longest <= windowUs)
            return report;
        if (++report.stalls == SEQUENCE_TRIES)
            return report;
    }
}

} // namespace

SequenceReport UnlockChip(ChipCycles &cycles, Clock &clock, uint32_t waitMs, uint32_t windowUs) {
    return Send(cycles, clock, UNLOCK, waitMs, windowUs);
}

SequenceReport LockChip(ChipCycles &cycles, Clock &clock, uint32_t waitMs, uint32_t windowUs) {
    return Send(cycles, clock, LOCK, waitMs, windowUs);
}
